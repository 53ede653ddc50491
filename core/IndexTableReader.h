#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

// A fast reader for the index files as the system writes them: an ISO-8859-1 document whose root
// holds one element per row, each row holding elements with plain text. It reads 10 000 rows in a
// few milliseconds where a DOM takes hundreds.
//
// It understands only that shape: a declaration naming ISO-8859-1, elements, attributes, text with
// the five named and the numeric character references. On anything else (comments, processing
// instructions, CDATA, a document type, deeper nesting, a text of blanks only) and on any error it
// answers nothing, and the caller reads the file with the DOM, which gives the same rows or the
// parser's error. So it never accepts a document that the DOM would refuse.
struct IndexTableRow {
    bool hasId = false;
    std::string id;                  // the "id" attribute, normalised as XML does
    std::vector<std::string> fields; // per asked name: the text of its first element, "" when none
    // Where the row's element lies in the input, from its "<" to the end of its end tag: a piece of
    // XML that reads back as this same row.
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Rows are the root's child elements named rowName, in document order. Texts are Latin-1; a
// character beyond Latin-1 reads as "?".
std::optional<std::vector<IndexTableRow>> readIndexTable(const QByteArray& bytes, const char* rowName,
                                                         const std::vector<const char*>& fieldNames);
