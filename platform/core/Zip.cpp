/*
 * Builds zip archives with libzip in an in-memory buffer source, then copies the finished bytes
 * out and saves them atomically. Reads archives by opening the file in place. Every libzip failure
 * becomes an EArchiveError whose message names the archive path. isSafeEntryName screens entry
 * names both when writing and when reading. A ZipWriter takes addFile and setComment calls and
 * then a single commit. An archive without entries is assembled by hand, since libzip writes none.
 */
#include "platform/core/Zip.h"

#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"
#include "platform/core/SaveFile.h"

#include <QFileInfo>

#include <zip.h>

#include <cerrno>

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw EArchiveError(text.toStdString());
}

// libzip's message for a filled-in error record, decoded from the local 8-bit encoding.
QString errorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// zip_open reports only an integer code, so a temporary error record is built from it, its text
// taken and the record released.
QString errorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = errorText(&error);
    zip_error_fini(&error);
    return text;
}

// An archive without entries: only the end-of-central-directory record with the comment. libzip
// writes no file at all for it.
QByteArray emptyArchive(const QByteArray& comment)
{
    // The record is 22 bytes plus the comment: signature, 16 zero bytes, then the comment length
    // low byte first. A 300-byte comment (0x12C) gives the bytes 0x2C, 0x01.
    QByteArray bytes("PK\x05\x06", 4);
    bytes.append(16, '\0');   // disk numbers, entry counts, directory size and offset: all zero
    bytes.append(static_cast<char>(comment.size() & 0xFF));
    bytes.append(static_cast<char>((comment.size() >> 8) & 0xFF));
    bytes.append(comment);
    return bytes;
}

} // namespace

bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return false;   // "C:..." names a drive
    QString path = name;
    // Backslashes count as separators, so "a\..\b" is refused just as "a/../b" is.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only a part that is exactly ".." fails: "a..", "..." and empty parts from "a//b" pass.
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

// ---- Writing ------------------------------------------------------------------------------------

// The archive is built in memory by libzip and then saved atomically, so nothing half-made ever
// reaches the path.
struct ZipWriter::Impl {
    QString path;
    zip_source_t* buffer = nullptr;  // our own reference to the in-memory archive
    zip_t* archive = nullptr;
    int entries = 0;
    QByteArray comment;
    bool committed = false;

    [[noreturn]] void failWith(const QString& why) const
    {
        fail(qtr("No se pudo crear el archivo comprimido %1: %2").arg(path, why));
    }
};

ZipWriter::ZipWriter(const QString& path) : d(std::make_unique<Impl>())
{
    d->path = path;
    zip_error_t error;
    zip_error_init(&error);
    d->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!d->buffer) {
        const QString why = errorText(&error);
        zip_error_fini(&error);
        d->failWith(why);
    }
    // An extra reference keeps the buffer alive after zip_close releases the archive's own, so
    // commit can still read the bytes written into it.
    zip_source_keep(d->buffer);
    d->archive = zip_open_from_source(d->buffer, ZIP_TRUNCATE, &error);
    if (!d->archive) {
        const QString why = errorText(&error);
        zip_error_fini(&error);
        zip_source_free(d->buffer);   // the reference the archive did not take
        zip_source_free(d->buffer);
        d->buffer = nullptr;
        d->failWith(why);
    }
    zip_error_fini(&error);
}

ZipWriter::~ZipWriter()
{
    // The archive is still open here only if commit never ran or zip_close failed.
    if (d->archive)
        zip_discard(d->archive);
    if (d->buffer)
        zip_source_free(d->buffer);
}

void ZipWriter::addFile(const QString& entryName, const QString& sourcePath)
{
    if (d->committed)
        d->failWith(qtr("el archivo ya está cerrado"));
    if (!isSafeEntryName(entryName))
        d->failWith(qtr("nombre de entrada no válido: %1").arg(entryName));
    const QFileInfo info(sourcePath);
    // The source file is opened only at commit, so an unreadable one is caught here while the
    // caller still knows which call caused it.
    if (!info.isFile() || !info.isReadable())
        d->failWith(qtr("no se puede leer %1").arg(sourcePath));

    zip_error_t error;
    zip_error_init(&error);
    // Start 0 and length -1 take the whole file.
    zip_source_t* source = zip_source_file_create(QFile::encodeName(sourcePath).constData(), 0, -1, &error);
    if (!source) {
        const QString why = errorText(&error);
        zip_error_fini(&error);
        d->failWith(QStringLiteral("%1: %2").arg(sourcePath, why));
    }
    zip_error_fini(&error);
    const zip_int64_t index = zip_file_add(d->archive, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that zip_file_add refused stays ours to free.
        zip_source_free(source);
        d->failWith(QStringLiteral("%1: %2").arg(entryName, errorText(zip_get_error(d->archive))));
    }
    // libzip's default stores small files uncompressed; archives are always deflated.
    if (zip_set_file_compression(d->archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) < 0)
        d->failWith(QStringLiteral("%1: %2").arg(entryName, errorText(zip_get_error(d->archive))));
    // The count tells commit whether libzip will write anything at all.
    ++d->entries;
}

void ZipWriter::setComment(const QByteArray& comment)
{
    // Checking here keeps commit's cast to zip_uint16_t from truncating: at most 65535 bytes.
    if (comment.size() > kMaxArchiveComment)
        d->failWith(qtr("el comentario tiene %1 bytes (como mucho %2)")
                        .arg(comment.size())
                        .arg(kMaxArchiveComment));
    d->comment = comment;
}

void ZipWriter::commit()
{
    if (d->committed)
        d->failWith(qtr("el archivo ya está cerrado"));
    // Set before anything can fail, so a failed commit cannot be retried; a second call reports
    // the archive as closed.
    d->committed = true;

    QByteArray bytes;
    if (d->entries == 0) {
        // The libzip archive is dropped unused, and the bytes come from emptyArchive.
        zip_discard(d->archive);
        d->archive = nullptr;
        bytes = emptyArchive(d->comment);
    } else {
        if (!d->comment.isEmpty()
            && zip_set_archive_comment(d->archive, d->comment.constData(),
                                       static_cast<zip_uint16_t>(d->comment.size())) < 0)
            d->failWith(errorText(zip_get_error(d->archive)));
        // zip_close writes the archive into the buffer source and frees the archive only on
        // success, which is why the pointer is cleared only afterwards.
        if (zip_close(d->archive) < 0)
            d->failWith(errorText(zip_get_error(d->archive)));   // the destructor discards it
        d->archive = nullptr;

        zip_stat_t stat;
        zip_stat_init(&stat);
        // The size must be known to allocate the result, and the source must be opened before it
        // can be read back.
        if (zip_source_stat(d->buffer, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE)
            || zip_source_open(d->buffer) < 0)
            d->failWith(errorText(zip_source_error(d->buffer)));
        bytes.resize(static_cast<qsizetype>(stat.size));
        const zip_int64_t read = zip_source_read(d->buffer, bytes.data(), stat.size);
        zip_source_close(d->buffer);
        // A short read counts as a failure even when libzip reports no error.
        if (read != static_cast<zip_int64_t>(stat.size))
            d->failWith(errorText(zip_source_error(d->buffer)));
    }
    try {
        saveFileAtomically(d->path, bytes);
    } catch (const EFCreateError& e) {
        throw EArchiveError(e.message());
    }
}

// ---- Reading ------------------------------------------------------------------------------------

struct ZipReader::Impl {
    QString path;
    zip_t* archive = nullptr;

    [[noreturn]] void failWith(const QString& why) const
    {
        fail(qtr("No se pudo leer el archivo comprimido %1: %2").arg(path, why));
    }
};

ZipReader::ZipReader(const QString& path) : d(std::make_unique<Impl>())
{
    d->path = path;
    int code = 0;
    // Read-only: the archive on disk is never changed.
    d->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!d->archive)
        d->failWith(errorText(code));
}

ZipReader::~ZipReader()
{
    if (d->archive)
        zip_discard(d->archive);
}

QByteArray ZipReader::comment() const
{
    int length = 0;
    // ZIP_FL_ENC_RAW returns the stored bytes without any encoding conversion. A comment of length
    // zero gives an empty array.
    const char* text = zip_get_archive_comment(d->archive, &length, ZIP_FL_ENC_RAW);
    return text && length > 0 ? QByteArray(text, length) : QByteArray();
}

bool ZipReader::hasEntry(const QString& name) const
{
    // An unsafe name is reported absent without being looked up.
    return isSafeEntryName(name) && zip_name_locate(d->archive, name.toUtf8().constData(), 0) >= 0;
}

void ZipReader::extractTo(const QString& name, const QString& destinationPath, qint64 maxSize) const
{
    // The whole entry is read and checked in memory first, so a failed read or an exceeded limit
    // never touches the destination.
    const QByteArray bytes = read(name, maxSize);
    // What fails on the destination's side (a full disk, a read-only folder) is a failure to write
    // there, said with the system's reason; the archive was read.
    try {
        saveFileAtomically(destinationPath, bytes);
    } catch (const EFCreateError& e) {
        throw EArchiveError(e.message());
    }
}

QByteArray ZipReader::read(const QString& name, qint64 maxSize) const
{
    if (!isSafeEntryName(name))
        d->failWith(qtr("nombre de entrada no válido: %1").arg(name));
    // Flags 0 ask for an exact, case-sensitive match of the full stored name.
    const zip_int64_t index = zip_name_locate(d->archive, name.toUtf8().constData(), 0);
    if (index < 0)
        d->failWith(qtr("no contiene %1").arg(name));
    // failWith never returns, so calling this lambda always throws.
    const auto tooLarge = [&] {
        d->failWith(qtr("%1 ocupa más de %2 bytes").arg(name).arg(maxSize));
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    qint64 declared = 0;
    // When the central directory states a size, an entry declaring more than maxSize is refused
    // before any inflating. If stat fails, declared stays 0.
    if (zip_stat_index(d->archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        if (stat.size > static_cast<zip_uint64_t>(maxSize))
            tooLarge();
        declared = static_cast<qint64>(stat.size);
    }
    zip_file_t* entry = zip_fopen_index(d->archive, static_cast<zip_uint64_t>(index), 0);
    if (!entry)
        d->failWith(QStringLiteral("%1: %2").arg(name, errorText(zip_get_error(d->archive))));
    // Closes the entry on every exit, thrown exceptions included.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(entry, zip_fclose);

    // The declared size may lie: it only sizes the first allocation, and what really inflates counts.
    QByteArray bytes;
    bytes.reserve(declared + 1);
    char chunk[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(entry, chunk, sizeof chunk);
        if (n < 0)
            d->failWith(QStringLiteral("%1: %2").arg(name, errorText(zip_file_get_error(entry))));
        // zip_fread returns 0 at the end of the entry.
        if (n == 0)
            break;
        // Checked before appending, so the result never exceeds maxSize. With maxSize 100000, a
        // first 65536-byte chunk passes, and a second would make 131072 and is refused.
        if (bytes.size() + n > maxSize)
            tooLarge();
        bytes.append(chunk, n);
    }
    return bytes;
}
