#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QList>

#include <string>

// Data files are XML in ISO-8859-1.

// No file of ours nests more than a few elements deep nor gives an element more than a few dozen
// attributes; the readers refuse a document past either limit.
constexpr int kMaxXmlDepth = 256;
constexpr int kMaxXmlAttributes = 1024;

// Throws EXmlParseError: "<sourceName> (línea L, columna C): <message>".
[[noreturn]] void throwXmlParseError(const QString& sourceName, int line, int column, const QString& message);
// Throws EXmlParseError for a document that nests past kMaxXmlDepth (entities of a document type
// included) or holds a tag of more than kMaxXmlAttributes attributes, at the first such start tag.
void refuseXmlPastTheLimits(const QByteArray& bytes, const QString& sourceName);

// Parses bytes or a file into a DOM. Throws EXmlParseError with the file name, line and column, or
// EFOpenError when the file cannot be read.
QDomDocument parseXml(const QByteArray& bytes, const QString& sourceName);
QDomDocument readXmlFile(const QString& path);

// The one XML writer of the system. Attributes keep the order they are written in; the output is
// ISO-8859-1 with every character above U+00FF as "&#N;", characters that XML 1.0 does not allow are
// dropped (so the file always parses again) and CR is kept as "&#13;".
class XmlWriter {
public:
    XmlWriter();
    // A writer of a piece of a larger document, placed at that element depth of it (see fragment()).
    explicit XmlWriter(int depth);

    void startElement(const QString& name);
    void attribute(const QString& name, const QString& value);
    void attribute(const QString& name, const std::string& latin1Value);
    void text(const QString& value);
    void text(const std::string& latin1Value);
    void endElement();
    // <name>value</name>
    void textElement(const QString& name, const QString& value);
    void textElement(const QString& name, const std::string& latin1Value);
    // Writes a DOM element with its children (attributes in the DOM's order for that element).
    void element(const QDomElement& element);

    // The elements written so far, without a declaration, as Latin-1 bytes.
    QByteArray fragment();
    // Room for a document of about this many more bytes.
    void reserve(qsizetype bytes);
    // Places a fragment made by a writer of the current depth here, exactly as if its elements had
    // been written here: a large document can reuse the pieces that did not change.
    void insertFragment(const QByteArray& fragment);

    // The document: declaration line and the elements, as Latin-1 bytes. It is complete: nothing
    // may be written after.
    QByteArray toBytes();
    // Writes the document atomically (see saveFileAtomically).
    void save(const QString& path);

private:
    void closeStartTag();
    void indent();
    void beginChild();

    QByteArray m_body;          // Latin-1 with references: the declaration (not in a fragment), the elements
    qsizetype m_elementsStart = 0; // where the elements begin in m_body
    int m_depth = 0;            // depth of this writer's elements in the whole document
    bool m_finished = false;    // the closing line end is written
    QList<QString> m_open;      // names of the open elements
    bool m_inStartTag = false;  // "<name attr=..." written, ">" not yet
    bool m_hasChildElements = false;
    bool m_hasText = false;
};

// Text of the first child element called name, or an empty text.
QString childText(const QDomElement& parent, const QString& name);
