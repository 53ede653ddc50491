#include "platform/core/Xml.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SaveFile.h"
#include "platform/core/Text.h"

#include <QDomNamedNodeMap>

QDomDocument parseXml(const QByteArray& bytes, const QString& sourceName)
{
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, false, &message, &line, &column)) {
        throw EXmlParseError(QStringLiteral("%1 (línea %2, columna %3): %4")
                                 .arg(sourceName)
                                 .arg(line)
                                 .arg(column)
                                 .arg(message)
                                 .toStdString(),
                             line, column);
    }
    return doc;
}

QDomDocument readXmlFile(const QString& path)
{
    return parseXml(readWholeFile(path), path);
}

namespace {

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

QString cleanForXml(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            out += c;
            out += value[++i];
            continue;
        }
        if (c.isSurrogate() || !allowedInXml(c.unicode()))
            continue;
        out += c;
    }
    return out;
}

// Escapes a value; CR (and in attributes LF and TAB) become references so that a parser gives them
// back unchanged instead of folding them.
QString escaped(const QString& value, bool inAttribute)
{
    const QString clean = cleanForXml(value);
    QString out;
    out.reserve(clean.size() + 8);
    for (const QChar c : clean) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '"': out += inAttribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        case '\n': out += inAttribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
        case '\t': out += inAttribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
        default: out += c;
        }
    }
    return out;
}

QByteArray toLatin1WithReferences(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 64);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i]);
        if (code <= 0xFF)
            out += static_cast<char>(code);
        else
            out += "&#" + QByteArray::number(static_cast<qulonglong>(code)) + ';';
    }
    return out;
}

} // namespace

XmlWriter::XmlWriter() = default;

void XmlWriter::closeStartTag()
{
    if (m_inStartTag) {
        m_body += QLatin1Char('>');
        m_inStartTag = false;
    }
}

void XmlWriter::startElement(const QString& name)
{
    closeStartTag();
    // Two blanks of indentation per level, as long as the parent holds no text of its own.
    if (!m_hasText && (!m_open.isEmpty() || !m_body.isEmpty()))
        m_body += QLatin1Char('\n') + QString(2 * m_open.size(), QLatin1Char(' '));
    m_body += QLatin1Char('<') + name;
    m_open.append(name);
    m_inStartTag = true;
    m_hasChildElements = false;
    m_hasText = false;
}

void XmlWriter::attribute(const QString& name, const QString& value)
{
    Q_ASSERT(m_inStartTag);
    m_body += QLatin1Char(' ') + name + QStringLiteral("=\"") + escaped(value, true) + QLatin1Char('"');
}

void XmlWriter::attribute(const QString& name, const std::string& latin1Value)
{
    attribute(name, fromLatin1(latin1Value));
}

void XmlWriter::text(const QString& value)
{
    closeStartTag();
    m_body += escaped(value, false);
    m_hasText = true;
}

void XmlWriter::text(const std::string& latin1Value)
{
    text(fromLatin1(latin1Value));
}

void XmlWriter::endElement()
{
    if (m_open.isEmpty())
        return;
    const QString name = m_open.takeLast();
    if (m_inStartTag) {
        m_body += QStringLiteral("/>");
        m_inStartTag = false;
    } else {
        if (m_hasChildElements && !m_hasText)
            m_body += QLatin1Char('\n') + QString(2 * m_open.size(), QLatin1Char(' '));
        m_body += QStringLiteral("</") + name + QLatin1Char('>');
    }
    m_hasChildElements = true; // seen from the parent
    m_hasText = false;
}

void XmlWriter::textElement(const QString& name, const QString& value)
{
    startElement(name);
    if (!value.isEmpty())
        text(value);
    endElement();
}

void XmlWriter::textElement(const QString& name, const std::string& latin1Value)
{
    textElement(name, fromLatin1(latin1Value));
}

void XmlWriter::element(const QDomElement& element)
{
    startElement(element.tagName());
    const QDomNamedNodeMap attrs = element.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        attribute(a.name(), a.value());
    }
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            this->element(n.toElement());
        else if (n.isText() || n.isCDATASection())
            text(n.nodeValue());
    }
    endElement();
}

QByteArray XmlWriter::toBytes()
{
    while (!m_open.isEmpty())
        endElement();
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + toLatin1WithReferences(m_body) + '\n';
}

void XmlWriter::save(const QString& path)
{
    saveFileAtomically(path, toBytes());
}

QString childText(const QDomElement& parent, const QString& name)
{
    return parent.firstChildElement(name).text();
}
