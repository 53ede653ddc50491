#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// Reads the rows of the data folder's XML files: the index files ("STUDIES", "PATIENTS") and a study
// file's protocol and readings. A row is an element; its fields are the texts of the first elements
// of the asked names at any depth below it, as the DOM gives them (the text of every descendant,
// CDATA included, blank-only texts left out).
//
// The files as the program writes them (ISO-8859-1, the rows in their places), also with the
// comments, instructions, blanks and other declarations of a hand edit, are read by a reader of
// their own: 10 000 index rows in a few milliseconds. Anything else (another encoding, CDATA, a
// document type with its entities, rows out of their places, any damage) is read by
// QXmlStreamReader, which gives the same rows as the DOM walks of the program's other readers, or
// the same error as the DOM's parser. No tree is built either way.
struct DataFileRow {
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

// Which elements of a file make a table's rows, as the program's DOM readers pick them, and what
// is read of each row.
struct DataFileTable {
    // The rows are children of the root's first child element of this name; without one, of the
    // root. A name is either a container or a row name, never both.
    const char* container = nullptr;
    const char* rowName = nullptr;
    enum class Rows {
        Named,      // every child element named rowName (the index rows)
        FirstNamed, // only the first of them (the study file's protocol)
        FromFirstNamed, // the first of them and every element after it, whatever its name (the
                        // study file's readings, as a walk of next siblings takes them)
    } rows = Rows::Named;
    std::vector<const char*> fieldNames;
    std::vector<const char*> attributeNames;
};

// Texts in Latin-1 (a character beyond it reads as "?") or in UTF-8 (every character kept).
enum class DataFileTexts { Latin1, Utf8 };

// How a read went; tests ask for the general reader alone.
enum class DataFileReading { Any, GeneralOnly };

// Several tables of one file in one pass, each row handed over with its table's place in tables, in
// document order (one row object per table, reused: nothing is allocated per row). When the fast
// reader meets something it leaves to the general one, startOver is called and the rows come again
// from the first: the rows handed over before it do not count. containersFound tells per table
// whether its container is there (always so without one). Throws EXmlParseError naming sourceName,
// line and column when the file is not well formed or nests past kMaxXmlDepth or a tag holds more
// than kMaxXmlAttributes attributes, before any row of the general reader is handed over. Answers
// whether the fast reader read it.
bool readDataFileTables(const QByteArray& bytes, const QString& sourceName, const std::vector<DataFileTable>& tables,
                        DataFileTexts texts, const std::function<void(size_t table, DataFileRow&)>& onRow,
                        const std::function<void()>& startOver, std::vector<char>* containersFound = nullptr,
                        DataFileReading reading = DataFileReading::Any);

// An index file's rows: the root's children named rowName, texts in Latin-1.
std::vector<DataFileRow> readIndexFileRows(const QByteArray& bytes, const QString& sourceName, const char* rowName,
                                           const std::vector<const char*>& fieldNames,
                                           DataFileReading reading = DataFileReading::Any);

// A text the reader gave in UTF-8, with every character kept: QString::fromUtf8 would drop a
// U+FEFF at its start, which the DOM keeps.
QString dataFileText(const std::string& utf8);
