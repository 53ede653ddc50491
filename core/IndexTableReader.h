#pragma once

#include <QByteArray>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A streaming reader for the index files and the study files: the rows are elements (by default the
// root's children of one name; see XmlTable for the other shapes), and each row's fields
// are the texts of the first elements of the asked names at any depth below it, as the DOM gives
// them (the text of every descendant, CDATA included, blank-only texts left out). It reads 10 000
// rows in a few milliseconds where a DOM takes hundreds, whatever the well-formed shape: the
// declaration in any case and quoting or none, ISO-8859-1 or UTF-8, comments, processing
// instructions, CDATA, blank texts and deeper nesting.
//
// It answers nothing for what it leaves to the DOM, which gives the same rows or the parser's error:
// any error, a document type declaration, another encoding or a byte-order mark, names outside ASCII
// or with a prefix. So it never accepts a document that the DOM would refuse.
struct IndexTableRow {
    bool hasId = false;
    std::string id;                  // the "id" attribute, normalised as XML does
    std::vector<std::string> fields; // per asked name: the text of its first element, "" when none
    std::vector<std::string> attributes; // per asked attribute: its value, "" when none
    // Where the row's element lies in the input, from its "<" to the end of its end tag. When
    // verbatim, that piece of XML placed in an ISO-8859-1 document reads back as this same row.
    qsizetype begin = 0;
    qsizetype end = 0;
    bool verbatim = false;
};

// Rows are the root's child elements named rowName, in document order. Texts are Latin-1; a
// character beyond Latin-1 reads as "?".
std::optional<std::vector<IndexTableRow>> readIndexTable(const QByteArray& bytes, const char* rowName,
                                                         const std::vector<const char*>& fieldNames);
// The same, each row handed over as it is read (one row object, reused: nothing is allocated per
// row). False when the reader leaves the document to the DOM: the rows handed over until then do
// not count.
bool readIndexTable(const QByteArray& bytes, const char* rowName, const std::vector<const char*>& fieldNames,
                    const std::function<void(IndexTableRow&)>& onRow);

// Which elements of a document make a table's rows, as a DOM walk would pick them, and what is read
// of each row.
struct XmlTable {
    // The rows are children of the root's first child element of this name; without one, of the
    // root. A name is either a container or a row name, never both.
    const char* container = nullptr;
    const char* rowName = nullptr;
    enum class Rows {
        Named,     // every child element named rowName
        FirstNamed, // only the first of them (firstChildElement)
        FromFirstNamed, // the first of them and every element after it, whatever its name
                        // (firstChildElement, then nextSiblingElement())
        Root,      // the root element itself, whatever its name: one row of its attributes, no fields
    } rows = Rows::Named;
    std::vector<const char*> fieldNames;
    std::vector<const char*> attributeNames;
};

enum class XmlTexts { Latin1, Utf8 };

// Several tables of one document in one pass, each row handed over with its table's place in
// tables, in document order. Texts in Latin-1 as above or in UTF-8 (every character kept). When it
// answers true, containersFound tells per table whether its container is there (always so without
// one). False when the reader leaves the document to the DOM.
bool readXmlTables(const QByteArray& bytes, const std::vector<XmlTable>& tables, XmlTexts texts,
                   const std::function<void(size_t table, IndexTableRow&)>& onRow,
                   std::vector<char>* containersFound = nullptr);
