#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>

// The names of the entries of a folder, hidden ones included, without "." and "..", in no particular
// order; empty when the folder cannot be read. No file information is read, so a folder of tens of
// thousands of files is listed in a few milliseconds.
QStringList folderEntryNames(const QString& folder);

// The same entries as their raw bytes in the file-system encoding, valid only during the call: a
// caller that looks for ASCII names (digits, a dot) need not decode twenty thousand others.
void forEachFolderEntry(const QString& folder, const std::function<void(std::string_view name)>& f);
