#pragma once

#include "platform/core/FileLock.h"

#include <QString>
#include <QStringList>

// The data folder of the study database, locked while this object lives: where its files are, the
// clean-up of what a copy that ended in the middle of a save or an import left there, and the files
// named by a study's id. Anything the next start must find of an interrupted operation belongs here.
class DataFolder {
public:
    // Creates the folder when it is missing, locks it and removes the leftovers of a copy that ended
    // half-way. Throws EFOpenError, with nothing read or written, when another holder (of this process
    // or another copy of the program) has the lock.
    DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // The folder, made when missing, without a final "/"; nothing is locked.
    static QString preparedPath();

    // The folder, without a final "/".
    const QString& rootPath() const { return m_rootPath; }
    // "<data folder>/<name>".
    QString filePath(const char* name) const;
    // "<data folder>/%08d.<extension>".
    QString studyFilePath(int id, const QString& extension) const;
    // The "*.mapa" files, sorted.
    QStringList studyFileNames() const;
    // Whether name is the study file that opening the study id reads.
    bool isFileOfId(const QString& name, int id) const;
    // The highest id a file named by eight digits and an extension carries; 0 when none.
    int highestFileId() const;
    // Deletes every file "%08d.*" of the id.
    void removeFilesOfId(int id) const;

private:
    // Makes the subfolder where saves keep their temporary files, and empties it of what a copy that
    // ended in the middle of a save left there; removes the working folder of an import that ended
    // half-way.
    void removeStaleTemporaries();

    QString m_rootPath;
    // "LOCK" in the data folder, held while this object lives.
    FileLock m_folderLock;
};
