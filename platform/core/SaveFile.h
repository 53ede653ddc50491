#pragma once

#include <QByteArray>
#include <QString>

// Writes the whole file through a temporary file renamed over the old one: a crash or a full disk
// never leaves half a file. Throws EFCreateError naming the file when anything fails; the old file
// then stays as it was.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

// Reads a whole file; throws EFOpenError naming the file when it cannot be opened or read.
QByteArray readWholeFile(const QString& path);
