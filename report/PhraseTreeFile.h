#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

class QDomElement;
class QDomNode;
class QTreeWidget;
class QTreeWidgetItem;
class XmlWriter;

// The tree of stock phrases kept in "SENTENCES.<lang>" in the data folder, beside the copy
// "SENTENCESBACKUP.<lang>" of the last file that loaded. The tree lives in a tree widget: top-level
// items are groups, items below them phrases, each phrase holding its RTF as the 8-bit bytes the
// rich-edit control reads and writes.
namespace phrasetree {

// Item data: the image index carried through the file, and the phrase bytes (no data on a group).
constexpr int ImageIndexRole = Qt::UserRole + 1;
constexpr int PhraseRole = Qt::UserRole + 2;

bool hasPhrase(const QTreeWidgetItem* item);
QByteArray phrase(const QTreeWidgetItem* item);
void setPhrase(QTreeWidgetItem* item, const QByteArray& rtf);
int imageIndex(const QTreeWidgetItem* item);

// A node as the editing commands make it: editable label, image index 0, no phrase.
QTreeWidgetItem* newNode(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& label);

QString mainFilePath(const QString& dataFolder, const QString& lang);
QString backupFilePath(const QString& dataFolder, const QString& lang);

// Adds one "item" element and its children below parent (a top-level item when parent is null);
// other nodes are skipped with everything inside them. Throws Exception for a missing attribute or an
// image index that is not a whole number; the items added before stay.
void readPhraseNode(const QDomNode& node, QTreeWidget& tree, QTreeWidgetItem* parent);

// Clears the tree and fills it from the file. Throws on the first error (file, XML or item); the items
// added before it stay in the tree.
void readPhraseFile(const QString& path, QTreeWidget& tree);

// Writes item and its children as "item" elements; answers how many were written.
int writePhraseNode(const QTreeWidgetItem* item, XmlWriter& writer);

// Writes the whole tree (every top-level item, in order) atomically over path and answers the number
// of items written. Throws EFCreateError when the file cannot be written; the old file then stays.
int writePhraseFile(const QString& path, const QTreeWidget& tree);

// A file with an empty tree.
void writeEmptyPhraseFile(const QString& path);

} // namespace phrasetree
