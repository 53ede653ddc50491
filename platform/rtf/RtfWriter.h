#pragma once

#include <QByteArray>

#include <string>

class QTextDocument;

// Writes a text document as RTF: pure ASCII (\'hh for Latin-1 characters, \uN? beyond), with font and
// colour tables and only the formatting that changes from run to run, so stored texts stay small. Every
// paragraph ends with \par, which the reader takes back without adding an empty paragraph: a round trip
// neither changes nor grows the document.
QByteArray writeRtf(const QTextDocument& document);

// The same as the single-byte text the study data core stores.
std::string writeRtfString(const QTextDocument& document);
