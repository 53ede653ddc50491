#pragma once

#include "platform/core/FileLock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The data folder of the study database, locked while this object lives: where its files are, the
// clean-up of what a copy that ended in the middle of a save or an import left there, and the files
// named by a study's id. Anything the next start must find of an interrupted operation belongs here.
class DataFolder {
public:
    // What the folder tells its user on its own, in the interface language: a ".zuvo-temp" that was
    // no folder, set aside; a change that had been left half done, finished or taken back, or one
    // that can be neither.
    using NoticeSink = std::function<void(const QString& text)>;

    // Creates the folder when it is missing, locks it and removes the leftovers of a copy that ended
    // half-way, telling notice what it did with a change left half done. Throws EFOpenError, with
    // nothing read or written, when another holder (of this process or another copy of the program)
    // has the lock.
    explicit DataFolder(NoticeSink notice = {});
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
    // The highest id a file named by eight digits and an extension carries, in the folder or in the
    // working folder "temp" of the imports; 0 when none.
    int highestFileId() const;
    // The names of the files "%08d.*" of the id.
    QStringList fileNamesOfId(int id) const;

    // ---- Changes of several files ----
    // A change that makes, replaces or removes more than one file (a save, a patient edit, a rebuild,
    // an import, a delete, a new study) keeps a record of them in the file "CHANGE" while it runs, so
    // that a copy killed on the way leaves all of it or none of it: the next start takes back a change
    // that was not committed and finishes one that was. Names are relative to the data folder
    // ("00000005.mapa", "temp/00000005.mapa"); a name that leads through a symbolic link, or is one, is
    // never removed or renamed, so a record acts on nothing outside the folder whatever it names. One
    // change at a time.

    // A file a change writes whole under the staged name, which it renames over the target when it
    // commits. write is given the staged file's path.
    struct StagedFile {
        QString name;
        QString target;
        std::function<void(const QString& path)> write;
    };

    // Starts a change that may make the files `made`, the staged files it will write among them, and
    // the folders `folders` (removed again only when empty). Until commitChange, the next start
    // removes them. Throws EFCreateError, with nothing made, when the record cannot be written, or
    // when a change left half done before can still be neither finished nor taken back.
    void beginChange(const QStringList& made, const QStringList& folders = {});
    bool changeBegun() const { return !m_changeRecord.isEmpty(); }
    // Takes back the change begun: removes what it may have made, then its record. What cannot be
    // put back stays named by the record, for the next change or start to take back.
    void abandonChange() noexcept;
    // Writes the staged files, then commits the change begun: records what is left to do, then does
    // it (each old target moved aside, each staged file renamed over its target, each listed file
    // removed, the folders removed when empty) and removes the record. A target that is a link has
    // the file it names replaced and stays a link; each staged file takes the rights of the file it
    // replaces. Beside that record it first writes the one that puts every target back, so that
    // putting back needs no room on the disk: only renames and removals. Before anything is written
    // it refuses a target the user may not write, one whose link leads out of the folder, and a
    // temporaries' subfolder that cannot be made a real folder, naming it. Throws EFCreateError when
    // a staged file or a record cannot be written, or when a target cannot be moved aside or replaced
    // (the folder changed under the program): the change then stays begun, and the folder is as it
    // was before the call, the files already replaced put back. A file that cannot be put back stays
    // named by the record, for the next change or start to put back. Once every staged file is in
    // place, a failure is left to the next start to finish.
    void commitChange(const std::vector<StagedFile>& files, const QStringList& removed);
    // What a copy killed in the middle of a change left: a committed change is finished, one that was
    // not is taken back, and so is a committed one whose files can no longer take their places. The
    // notice says which.
    void finishInterruptedChange();

private:
    // Makes the subfolder where saves keep their temporary files, and empties it of what a copy that
    // ended in the middle of a save left there; removes the working folder of an import that ended
    // half-way.
    void removeStaleTemporaries();
    // Makes the saves' subfolder a real folder of the data folder: anything else of its name (a file
    // made by hand or by a copy tool, a link to another folder) is set aside under another name,
    // kept as it is, and a notice names both. One made anew takes the data folder's rights. The
    // system's errno when it cannot be done, else 0.
    int prepareTemporariesFolder();
    // The staged files with each target where it leads inside the folder (a link followed), each
    // checked for being replaceable, and the saves' subfolder ready for the old files; throws
    // EFCreateError naming the first file or folder that is not.
    std::vector<StagedFile> placedFiles(const std::vector<StagedFile>& files);
    // Gives the staged file the rights of the file it replaces (FileRights).
    void giveRightsOfTarget(const StagedFile& file) const;

    // What carrying out a record's lines did.
    struct Replay {
        bool ours = false;   // the record is one this program wrote
        QString refused;     // the first rename refused, with the system's error; empty when none was
        int error = 0;
    };
    // Carries out a record's lines. A committed record stops at the first rename refused, before it
    // removes anything; a record that takes a change back goes on with the rest.
    Replay replayRecord(const QByteArray& record) const;
    // Carries out the record found in the folder, taking the change back through the record kept
    // beside it when a committed one can no longer be finished; the record stays, named in
    // m_leftRecord, when neither can be done. Tells the notice which it did (that it could do neither
    // only when tellLeft).
    void settleRecord(const QByteArray& record, bool tellLeft);
    // Keeps a record that could not be carried out, with the reason, telling the notice when asked.
    void leaveRecord(const QByteArray& record, const Replay& replay, bool tell) noexcept;
    // The record a commit keeps beside its own while it runs, that puts back what it replaced.
    QString undoRecordPath() const;
    // Where a commit keeps the file a target held until every staged file is in place.
    static QString asideName(const QString& target);
    void removeRecord();
    static QString refusalText(const QString& path, int error);
    void notice(const QString& text) const;

    QString m_rootPath;
    NoticeSink m_notice;
    // The record of the change begun, as saved; empty when none is.
    QByteArray m_changeRecord;
    // The record of a change left half done that could be neither finished nor taken back, as in the
    // folder; empty when none is. No change begins until it is settled.
    QByteArray m_leftRecord;
    // Why m_leftRecord could not be carried out, for the user.
    QString m_leftReason;
    // "LOCK" in the data folder, held while this object lives.
    FileLock m_folderLock;
};
