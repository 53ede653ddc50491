#include "platform/core/Xml.h"

#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/SaveFile.h"

#include <QDomNamedNodeMap>
#include <QXmlStreamReader>

#include <cstring>

void throwXmlParseError(const QString& sourceName, int line, int column, const QString& message)
{
    throw EXmlParseError(qtr("%1 (línea %2, columna %3): %4")
                             .arg(sourceName)
                             .arg(line)
                             .arg(column)
                             .arg(message)
                             .toStdString(),
                         line, column);
}

namespace {

// The DOM takes time growing with the square of the depth (each new node finds its document through
// all its parents), its parser with the square of a tag's attributes (each compared with all before
// it), and the readers of trees walk it recursively: a damaged or hand-made file past either limit
// is refused before a parser sees it.

enum class Excess { None, Depth, Attributes };

const char* skipPast(const char* p, const char* end, const char* text, std::size_t length)
{
    for (; p + length <= end; ++p)
        if (std::memcmp(p, text, length) == 0)
            return p + length;
    return end;
}

// The start tag that goes past a limit, or nullptr. Counts as the parser would in a well-formed
// document: comments, CDATA sections, processing instructions and quoted attribute values hold no tags.
// A document type may declare entities, whose elements only a parser sees: hasDocumentType says so.
const char* pastTheLimitsAt(const QByteArray& bytes, Excess& excess, bool& hasDocumentType)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    int depth = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)))) != nullptr) {
        const char* const tag = p++;
        if (p == end)
            break;
        if (*p == '/') {
            --depth;
            p = skipPast(p, end, ">", 1);
        } else if (*p == '?') {
            p = skipPast(p, end, "?>", 2);
        } else if (end - p >= 3 && std::memcmp(p, "!--", 3) == 0) {
            p = skipPast(p + 3, end, "-->", 3);
        } else if (end - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0) {
            p = skipPast(p + 8, end, "]]>", 3);
        } else if (*p == '!') {
            hasDocumentType = true;
            p = skipPast(p, end, ">", 1);
        } else {
            int attributes = 0;
            while (p < end && *p != '>') {
                if (*p == '"' || *p == '\'') {
                    if (++attributes > kMaxXmlAttributes) {
                        excess = Excess::Attributes;
                        return tag;
                    }
                    const void* close = std::memchr(p + 1, *p, static_cast<std::size_t>(end - p - 1));
                    p = close ? static_cast<const char*>(close) : end;
                }
                if (p < end)
                    ++p;
            }
            if (p < end && p[-1] != '/' && ++depth > kMaxXmlDepth) {
                excess = Excess::Depth;
                return tag;
            }
        }
        if (p == end)
            break;
    }
    return nullptr;
}

QString depthText()
{
    return qtr("los elementos se anidan en más de %1 niveles").arg(kMaxXmlDepth);
}

} // namespace

void refuseXmlPastTheLimits(const QByteArray& bytes, const QString& sourceName)
{
    Excess excess = Excess::None;
    bool hasDocumentType = false;
    if (const char* tag = pastTheLimitsAt(bytes, excess, hasDocumentType)) {
        const QByteArrayView before(bytes.constData(), tag - bytes.constData());
        const qsizetype lineStart = before.lastIndexOf('\n') + 1;
        throwXmlParseError(sourceName, static_cast<int>(before.count('\n') + 1),
                           static_cast<int>(before.size() - lineStart + 1),
                           excess == Excess::Depth ? depthText()
                                                   : qtr("un elemento tiene más de %1 atributos").arg(kMaxXmlAttributes));
    }
    if (!hasDocumentType)
        return;
    // Entities expand to at most a few thousand characters each (the parser's own limit), too few
    // for attributes past the limit, but enough for depth: counted as the parser reads them.
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxXmlDepth)
            throwXmlParseError(sourceName, static_cast<int>(reader.lineNumber()), static_cast<int>(reader.columnNumber()),
                               depthText());
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
}

QDomDocument parseXml(const QByteArray& bytes, const QString& sourceName)
{
    refuseXmlPastTheLimits(bytes, sourceName);
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, false, &message, &line, &column))
        throwXmlParseError(sourceName, line, column, message);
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

// Appends one character: escaped where XML needs it, as a Latin-1 byte up to U+00FF and as "&#N;"
// beyond. CR (and in attributes LF and TAB) become references so that a parser gives them back
// unchanged instead of folding them. Characters that XML 1.0 does not allow are dropped, so the file
// always parses again.
void appendCharacter(QByteArray& out, char32_t c, bool inAttribute)
{
    switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '\r': out += "&#13;"; return;
    case '"': out += inAttribute ? "&quot;" : "\""; return;
    case '\n': out += inAttribute ? "&#10;" : "\n"; return;
    case '\t': out += inAttribute ? "&#9;" : "\t"; return;
    default: break;
    }
    if (!allowedInXml(c))
        return;
    if (c <= 0xFF)
        out += static_cast<char>(c);
    else
        out += "&#" + QByteArray::number(static_cast<qulonglong>(c)) + ';';
}

// Whether a character goes into the output as its own single byte.
bool isPlain(char32_t c, bool inAttribute)
{
    return c >= 0x20 && c <= 0xFF && c != '&' && c != '<' && c != '>' && !(inAttribute && c == '"');
}

void appendEscaped(QByteArray& out, QStringView value, bool inAttribute)
{
    // Most texts need no escaping at all: copy their run of plain characters in one go.
    qsizetype plain = 0;
    while (plain < value.size() && isPlain(value[plain].unicode(), inAttribute))
        ++plain;
    const qsizetype start = out.size();
    out.resize(start + plain);
    char* bytes = out.data() + start;
    for (qsizetype i = 0; i < plain; ++i)
        bytes[i] = static_cast<char>(value[i].unicode());
    for (qsizetype i = plain; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            appendCharacter(out, QChar::surrogateToUcs4(c, value[i + 1]), inAttribute);
            ++i;
        } else if (!c.isSurrogate()) {
            appendCharacter(out, c.unicode(), inAttribute);
        }
    }
}

void appendEscaped(QByteArray& out, const std::string& latin1Value, bool inAttribute)
{
    const char* data = latin1Value.data();
    const size_t size = latin1Value.size();
    size_t runStart = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (isPlain(c, inAttribute))
            continue;
        out.append(data + runStart, static_cast<qsizetype>(i - runStart));
        appendCharacter(out, c, inAttribute);
        runStart = i + 1;
    }
    out.append(data + runStart, static_cast<qsizetype>(size - runStart));
}

} // namespace

namespace {
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
}

// The declaration goes first into the body, so that the finished document is the body itself and a
// large one is never copied.
XmlWriter::XmlWriter() : m_body(kDeclaration), m_elementsStart(m_body.size()) {}

XmlWriter::XmlWriter(int depth) : m_depth(depth) {}

void XmlWriter::reserve(qsizetype bytes)
{
    m_body.reserve(m_body.size() + bytes);
}

void XmlWriter::closeStartTag()
{
    if (m_inStartTag) {
        m_body += '>';
        m_inStartTag = false;
    }
}

void XmlWriter::indent()
{
    m_body += '\n';
    m_body.append(2 * (m_depth + m_open.size()), ' ');
}

void XmlWriter::beginChild()
{
    closeStartTag();
    // Two blanks of indentation per level, as long as the parent holds no text of its own.
    if (!m_hasText && (!m_open.isEmpty() || m_body.size() > m_elementsStart))
        indent();
}

void XmlWriter::startElement(const QString& name)
{
    beginChild();
    m_body += '<';
    appendEscaped(m_body, name, false);
    m_open.append(name);
    m_inStartTag = true;
    m_hasChildElements = false;
    m_hasText = false;
}

void XmlWriter::attribute(const QString& name, const QString& value)
{
    Q_ASSERT(m_inStartTag);
    m_body += ' ';
    appendEscaped(m_body, name, false);
    m_body += "=\"";
    appendEscaped(m_body, value, true);
    m_body += '"';
}

void XmlWriter::attribute(const QString& name, const std::string& latin1Value)
{
    Q_ASSERT(m_inStartTag);
    m_body += ' ';
    appendEscaped(m_body, name, false);
    m_body += "=\"";
    appendEscaped(m_body, latin1Value, true);
    m_body += '"';
}

void XmlWriter::text(const QString& value)
{
    closeStartTag();
    appendEscaped(m_body, value, false);
    m_hasText = true;
}

void XmlWriter::text(const std::string& latin1Value)
{
    closeStartTag();
    appendEscaped(m_body, latin1Value, false);
    m_hasText = true;
}

void XmlWriter::endElement()
{
    if (m_open.isEmpty())
        return;
    const QString name = m_open.takeLast();
    if (m_inStartTag) {
        m_body += "/>";
        m_inStartTag = false;
    } else {
        if (m_hasChildElements && !m_hasText)
            indent();
        m_body += "</";
        appendEscaped(m_body, name, false);
        m_body += '>';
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
    startElement(name);
    if (!latin1Value.empty())
        text(latin1Value);
    endElement();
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

QByteArray XmlWriter::fragment()
{
    while (!m_open.isEmpty())
        endElement();
    return m_elementsStart == 0 ? m_body : m_body.mid(m_elementsStart);
}

void XmlWriter::insertFragment(const QByteArray& fragment)
{
    beginChild();
    m_body += fragment;
    m_hasChildElements = true;
    m_hasText = false;
}

QByteArray XmlWriter::toBytes()
{
    while (!m_open.isEmpty())
        endElement();
    if (!m_finished) {
        m_body += '\n';
        m_finished = true;
    }
    return m_body;
}

void XmlWriter::save(const QString& path)
{
    saveFileAtomically(path, toBytes());
}

QString childText(const QDomElement& parent, const QString& name)
{
    return parent.firstChildElement(name).text();
}
