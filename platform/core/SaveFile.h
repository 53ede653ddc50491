#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

class QFileDevice;

// Where the saves into a folder keep their temporary files: a folder that holds a subfolder of this
// name (made by its owner, the data folder) gets them there, and they are renamed into place from
// it (one file system, so the rename stays atomic). The folder itself then never holds a temporary
// file, and what a crash left is found by listing this subfolder alone, where only saves write.
// Anywhere else (a report saved where the user chose) the temporary goes beside the file.
inline constexpr char kTemporariesFolderName[] = ".zuvo-temp";

// Whether name is one a save gives its temporary file: "<file name>.zuvo-" and six letters or digits.
bool isTemporaryFileName(std::string_view name);

// The file a path names in the end: symbolic links followed as far as they go (the file need not
// exist yet), as a save of the link's name must replace the file it names and keep the link. The
// path itself when a link leads nowhere in 40 steps.
QString finalPathOf(const QString& path);

// Throws EFCreateError "No se pudo escribir el archivo <shown>: <reason>" when the file at path is
// there and this user may not write it (read-only to the user, on a read-only mount): a file the user
// or the system keeps from being written is not replaced behind its back. The system decides, as it
// would for writing the file in place (root passes over the mode, not over a read-only mount).
void refuseIfNotWritable(const QString& path, const QString& shown);

// What a file written anew in place of another keeps of it, so that a folder shared by a clinic's
// users through a group stays theirs whoever saves: its mode, its group where the user may set it
// (a member of the group, or root) and its owner where the user may (root).
class FileRights {
public:
    // The rights of the file at path, a link followed; false when there is none.
    bool read(const QString& path);
    // Gives them to the open file fd. The system's errno when the mode cannot be set, else 0: an
    // owner or group the user may not give is no failure.
    int giveTo(int fd) const;
    // The same for the file or folder at path (never through a link).
    int giveTo(const QString& path) const;

private:
    unsigned m_mode = 0;
    unsigned m_owner = 0;
    unsigned m_group = 0;
};

// Writes a whole file through a temporary file renamed over the old one: a crash or a full disk
// never leaves half a file, and a failure leaves the old file as it was. Every failure throws
// EFCreateError naming the file, the step that failed and the system's reason (translated words of
// ours, then the system's text, "No space left on device"). An existing file that may not be
// written is refused, not replaced (refuseIfNotWritable); the new file keeps its rights (FileRights).
// A symbolic link is followed: the file it names is replaced and the link stays.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    // Removes the temporary file unless committed.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(const char* data, qint64 size);
    // Puts the file in place; nothing may be written afterwards.
    void commit();
    // Gives up: the temporary file goes, the old file stays.
    void cancel();

private:
    [[noreturn]] void fail(const QString& text, int error);
    [[noreturn]] void failWriting(int error);

    QString m_path;       // as asked for, in messages
    QByteArray m_target;  // the file replaced in the end (a link followed)
    QByteArray m_temporary;
    int m_fd = -1;
};

// Writes the whole file through AtomicFileWriter.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

// Writes a working file that nothing reads until syncFileSystem() has run and a rename has put it in
// place: no temporary of its own and no flush to the disk per file, which costs a clinic's import of
// thousands of files more than all the rest. Never over a file that is there already: what the caller
// did not make is not the caller's to replace. Throws EFCreateError like saveFileAtomically; a file cut
// short may then stay, for the caller to remove.
void writeWorkingFile(const QString& path, const QByteArray& bytes);
// Flushes to the disk everything written so far on the file system that holds path (syncfs), once for
// many working files. Throws EFCreateError naming path and the system's reason.
void syncFileSystem(const QString& path);

// The system's text of an errno value read right after a failed call; the file's own error text when
// there is none.
QString systemErrorText(int error, const QFileDevice& file);

// Reads a whole file; throws EFOpenError naming the file when it cannot be opened or read.
QByteArray readWholeFile(const QString& path);

// Makes the folder and any missing folder above it; throws EFCreateError naming the folder and the
// system's reason when one cannot be made.
void createFolderPath(const QString& path);

// Called with each file's path once a save (this one or an archive's extraction) has put it in place,
// and once a change of several files in the data folder has renamed a file into place or removed one.
// A test seam: it lets a test end the process between the files of one change. None by default.
using SavedFileHook = void (*)(const QString& path);
void setSavedFileHook(SavedFileHook hook);
void notifyFileSaved(const QString& path);
