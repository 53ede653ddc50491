#pragma once

#include <QByteArray>
#include <QString>

#include <string>

class QTextCursor;
class QTextDocument;

// Reading of the rich text the system stores as RTF (conclusions, stock phrases): single-byte text as the
// Windows rich-edit control and word processors write it.
//
// The reader is tolerant. Unknown control words and "{\*\...}" destinations are skipped; an index into a
// font or colour table that does not exist is ignored. A fault it cannot read past (an invalid \'hh, a
// number too large for its field, groups nested beyond reason, a text cut short) ends the reading: the
// document keeps everything read up to the fault and the result says what went wrong and where. Nothing is
// ever allocated or looped by a number read from the text.
//
// Input that does not start with "{\rtf" is taken as plain text in code page 1252, one paragraph a line,
// as the rich-edit control shows it.

struct RtfReadResult {
    bool complete = true;     // false when the text ended at a fault
    QString error;            // what the fault was (empty when complete)
    qsizetype offset = -1;    // byte offset of the fault in the input
};

// Replaces the whole content of the document.
RtfReadResult readRtf(const QByteArray& rtf, QTextDocument& into);
RtfReadResult readRtf(const std::string& rtf, QTextDocument& into);

// Inserts at the cursor, replacing its selection, as one undo step. A final paragraph mark is not inserted,
// so a one-paragraph phrase goes in inline.
RtfReadResult insertRtf(const QByteArray& rtf, QTextCursor& cursor);
RtfReadResult insertRtf(const std::string& rtf, QTextCursor& cursor);

// The text only, paragraphs separated by "\n".
QString rtfToPlainText(const QByteArray& rtf);
QString rtfToPlainText(const std::string& rtf);
