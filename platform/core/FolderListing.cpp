#include "platform/core/FolderListing.h"

#include <QFile>

#include <dirent.h>
#include <cstring>
#include <memory>

void forEachFolderEntry(const QString& folder, const std::function<void(std::string_view name)>& f)
{
    // Closed also when f throws.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(QFile::encodeName(folder).constData()), closedir);
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            f(entry->d_name);
    }
}

QStringList folderEntryNames(const QString& folder)
{
    QStringList names;
    forEachFolderEntry(folder, [&](std::string_view name) {
        names.append(QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
    });
    return names;
}
