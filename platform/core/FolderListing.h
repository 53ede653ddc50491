#pragma once

#include <QString>
#include <QStringList>

// The names of the entries of a folder, hidden ones included, without "." and "..", in no particular
// order; empty when the folder cannot be read. No file information is read, so a folder of tens of
// thousands of files is listed in a few milliseconds.
QStringList folderEntryNames(const QString& folder);
