#include "report/PhraseTreeFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"

#include <QDomDocument>
#include <QDomElement>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <string>

namespace phrasetree {
namespace {

const QString ItemTag = QStringLiteral("item");
const QString LabelAttribute = QStringLiteral("label");
const QString ImageIndexAttribute = QStringLiteral("imageIndex");
const QString PhraseAttribute = QStringLiteral("phrase");

QString requiredAttribute(const QDomElement& element, const QString& name)
{
    if (!element.hasAttribute(name))
        throw Exception(QStringLiteral("Falta el atributo \"%1\" en la línea %2 del árbol de frases.")
                            .arg(name)
                            .arg(element.lineNumber())
                            .toStdString());
    return element.attribute(name);
}

// The phrase as the rich-edit control holds it: one byte per character. The files this program writes
// hold Latin-1 only; a character beyond it (a hand-edited file) is kept as an RTF Unicode escape inside
// rich text, so it still shows, and becomes "?" in plain text.
QByteArray phraseBytes(const QString& value)
{
    const bool rtf = value.startsWith(QLatin1String("{\\rtf"));
    QByteArray bytes;
    bytes.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u <= 0xFF)
            bytes += static_cast<char>(u);
        else if (rtf)
            bytes += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + '?';
        else
            bytes += '?';
    }
    return bytes;
}

} // namespace

bool hasPhrase(const QTreeWidgetItem* item)
{
    return item && item->data(0, PhraseRole).isValid();
}

QByteArray phrase(const QTreeWidgetItem* item)
{
    return item ? item->data(0, PhraseRole).toByteArray() : QByteArray();
}

void setPhrase(QTreeWidgetItem* item, const QByteArray& rtf)
{
    item->setData(0, PhraseRole, rtf);
}

int imageIndex(const QTreeWidgetItem* item)
{
    return item->data(0, ImageIndexRole).toInt();
}

QTreeWidgetItem* newNode(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& label)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, label);
    item->setData(0, ImageIndexRole, 0);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QString mainFilePath(const QString& dataFolder, const QString& lang)
{
    return dataFolder + QStringLiteral("/SENTENCES.") + lang;
}

QString backupFilePath(const QString& dataFolder, const QString& lang)
{
    return dataFolder + QStringLiteral("/SENTENCESBACKUP.") + lang;
}

void readPhraseNode(const QDomNode& node, QTreeWidget& tree, QTreeWidgetItem* parent)
{
    if (!node.isElement())
        return;
    const QDomElement element = node.toElement();
    if (element.tagName() != ItemTag)
        return;
    QTreeWidgetItem* item = newNode(parent, &tree, requiredAttribute(element, LabelAttribute));
    item->setData(0, ImageIndexRole, StrToInt(requiredAttribute(element, ImageIndexAttribute)));
    // A group never carries a phrase, even when its element has one.
    if (parent)
        setPhrase(item, phraseBytes(requiredAttribute(element, PhraseAttribute)));
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        readPhraseNode(child, tree, item);
}

void readPhraseFile(const QString& path, QTreeWidget& tree)
{
    tree.clear();
    const QDomDocument document = readXmlFile(path);
    const QDomElement root = document.documentElement();
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling())
        readPhraseNode(child, tree, nullptr);
}

int writePhraseNode(const QTreeWidgetItem* item, XmlWriter& writer)
{
    writer.startElement(ItemTag);
    writer.attribute(LabelAttribute, item->text(0));
    writer.attribute(ImageIndexAttribute, QString::number(imageIndex(item)));
    if (hasPhrase(item)) {
        const QByteArray bytes = phrase(item);
        writer.attribute(PhraseAttribute, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    int written = 1;
    for (int i = 0; i < item->childCount(); ++i)
        written += writePhraseNode(item->child(i), writer);
    writer.endElement();
    return written;
}

int writePhraseFile(const QString& path, const QTreeWidget& tree)
{
    XmlWriter writer;
    writer.startElement(QStringLiteral("sentences"));
    writer.attribute(QStringLiteral("version"), QStringLiteral("1"));
    int written = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        written += writePhraseNode(tree.topLevelItem(i), writer);
    writer.endElement();
    writer.save(path);
    return written;
}

void writeEmptyPhraseFile(const QString& path)
{
    XmlWriter writer;
    writer.startElement(QStringLiteral("sentences"));
    writer.attribute(QStringLiteral("version"), QStringLiteral("1"));
    writer.endElement();
    writer.save(path);
}

} // namespace phrasetree
