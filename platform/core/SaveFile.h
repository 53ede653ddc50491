#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// Writes the whole file through a temporary file renamed over the old one: a crash or a full disk
// never leaves half a file. Throws EFCreateError naming the file and the system's reason (translated
// words of ours, then the system's text, "No space left on device") when anything fails; the old file
// then stays as it was.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

// Writes a working file that nothing reads until syncFileSystem() has run and a rename has put it in
// place: no temporary of its own and no flush to the disk per file, which costs a clinic's import of
// thousands of files more than all the rest. Throws EFCreateError like saveFileAtomically; a file cut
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

// Called with each file's path once a save (this one or an archive's extraction) has put it in place,
// and once a change of several files in the data folder has renamed a file into place or removed one.
// A test seam: it lets a test end the process between the files of one change. None by default.
using SavedFileHook = void (*)(const QString& path);
void setSavedFileHook(SavedFileHook hook);
void notifyFileSaved(const QString& path);
