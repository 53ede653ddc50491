#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Zip archives over libzip. Entry names are relative paths with "/" separators: an absolute name or
// one with a ".." part is refused (EArchiveError), so an archive never names a place outside the folder
// it is unpacked into. Every failure raises EArchiveError naming the archive.

// What one entry may inflate to: a study file is a few hundred kB, so anything near this is a zip
// bomb, not a study.
constexpr qint64 kMaxInflatedEntrySize = 256LL * 1024 * 1024;

// The largest archive comment the zip format can carry (its length is a 16-bit field).
constexpr qsizetype kMaxArchiveComment = 0xFFFF;

// Whether name may be an entry name: not empty, not absolute, no ".." part.
bool isSafeEntryName(const QString& name);

// Builds a new archive. Nothing is written to the path until commit(), which writes the whole archive
// through a temporary file renamed over the old one: a failed or abandoned archive leaves whatever was
// at the path untouched.
class ZipWriter {
public:
    explicit ZipWriter(const QString& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds the file's contents under entryName, compressed with deflate. The file is read on commit().
    void addFile(const QString& entryName, const QString& sourcePath);
    // The archive comment, as bytes; at most kMaxArchiveComment of them.
    void setComment(const QByteArray& comment);
    // Writes the archive; the writer can take no more entries afterwards.
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Reads an existing archive.
class ZipReader {
public:
    explicit ZipReader(const QString& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The archive comment as stored (empty when there is none).
    QByteArray comment() const;
    // Whether an entry has exactly this name.
    bool hasEntry(const QString& name) const;
    // Writes the entry named exactly name to destinationPath (atomically). Raises EArchiveError when
    // there is no such entry, when it inflates to more than maxSize bytes or fails its check; the
    // destination is then left as it was.
    void extractTo(const QString& name, const QString& destinationPath, qint64 maxSize = kMaxInflatedEntrySize) const;
    // The entry named exactly name, inflated into memory; the same errors as extractTo.
    QByteArray read(const QString& name, qint64 maxSize = kMaxInflatedEntrySize) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
