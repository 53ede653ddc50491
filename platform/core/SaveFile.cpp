#include "platform/core/SaveFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SavedFileHook savedFileHook = nullptr;

constexpr std::string_view kTemporaryMark = ".zuvo-";
constexpr int kTemporarySuffixLength = 6;

bool isLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString finalPathOf(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

void refuseIfNotWritable(const QString& path, const QString& shown)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat existing = {};
    if (::stat(name.constData(), &existing) != 0 || ::access(name.constData(), W_OK) == 0)
        return;
    const int error = errno;
    throw EFCreateError(
        qtr("No se pudo escribir el archivo %1: %2").arg(QDir::toNativeSeparators(shown), errnoText(error)).toStdString());
}

bool FileRights::read(const QString& path)
{
    struct stat existing = {};
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0)
        return false;
    m_mode = existing.st_mode & 07777;
    m_owner = existing.st_uid;
    m_group = existing.st_gid;
    return true;
}

int FileRights::giveTo(int fd) const
{
    // Owner and group first: a change of them may clear the set-id bits the mode then gives back.
    if (::fchown(fd, m_owner, m_group) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), m_group);
    return ::fchmod(fd, m_mode) == 0 ? 0 : errno;
}

int FileRights::giveTo(const QString& path) const
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = giveTo(fd);
    ::close(fd);
    return error;
}

bool isTemporaryFileName(std::string_view name)
{
    const size_t suffix = kTemporaryMark.size() + kTemporarySuffixLength;
    if (name.size() <= suffix || name.substr(name.size() - suffix, kTemporaryMark.size()) != kTemporaryMark)
        return false;
    for (size_t i = name.size() - kTemporarySuffixLength; i < name.size(); ++i)
        if (!isLetterOrDigit(name[i]))
            return false;
    return true;
}

void setSavedFileHook(SavedFileHook hook)
{
    savedFileHook = hook;
}

void notifyFileSaved(const QString& path)
{
    if (savedFileHook)
        savedFileHook(path);
}

QString systemErrorText(int error, const QFileDevice& file)
{
    return error != 0 ? errnoText(error) : file.errorString();
}

AtomicFileWriter::AtomicFileWriter(const QString& path) : m_path(path)
{
    const QString target = finalPathOf(path);
    m_target = QFile::encodeName(target);
    const QFileInfo targetInfo(target);

    refuseIfNotWritable(target, m_path);
    FileRights rights;
    const bool exists = rights.read(target);

    QString folder = targetInfo.absolutePath();
    struct stat apart = {};
    const QByteArray apartFolder = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kTemporariesFolderName));
    if (::lstat(apartFolder.constData(), &apart) == 0 && S_ISDIR(apart.st_mode))
        folder += QLatin1Char('/') + QLatin1String(kTemporariesFolderName);
    const QByteArray stem = QFile::encodeName(folder + QLatin1Char('/') + targetInfo.fileName())
                            + QByteArray(kTemporaryMark.data(), static_cast<qsizetype>(kTemporaryMark.size()));

    // Until it is in place the file is the writer's alone; an existing file's permissions are given
    // to it before that.
    const mode_t mode = exists ? 0600 : 0666;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        QByteArray name = stem;
        for (int i = 0; i < kTemporarySuffixLength; ++i)
            name.append(kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))]);
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_fd >= 0)
            m_temporary = name;
        else if (errno != EEXIST)
            break;
    }
    const int error = m_fd < 0 ? errno : exists ? rights.giveTo(m_fd) : 0;
    if (error != 0)
        fail(qtr("No se pudo crear el archivo %1: %2"), error);
}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

void AtomicFileWriter::cancel()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

void AtomicFileWriter::fail(const QString& text, int error)
{
    const QString why = errnoText(error);
    cancel();
    throw EFCreateError(text.arg(QDir::toNativeSeparators(m_path), why).toStdString());
}

void AtomicFileWriter::failWriting(int error)
{
    fail(qtr("No se pudo escribir el archivo %1: %2"), error);
}

void AtomicFileWriter::write(const char* data, qint64 size)
{
    // On a full disk a write stops part-way: every byte is checked, and the system's reason kept.
    while (size > 0) {
        if (m_fd < 0)
            failWriting(EBADF);
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failWriting(n < 0 ? errno : ENOSPC);
        data += n;
        size -= n;
    }
}

void AtomicFileWriter::commit()
{
    if (m_fd < 0)
        failWriting(EBADF);
    // On disk before it replaces the old file: a power cut then finds one or the other, whole.
    if (::fsync(m_fd) != 0)
        failWriting(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        failWriting(errno);
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        const int error = errno;
        fail(qtr("No se pudo guardar el archivo %1: %2"), error);
    }
    m_temporary.clear();
}

void saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    AtomicFileWriter file(path);
    file.write(bytes.constData(), bytes.size());
    file.commit();
    notifyFileSaved(path);
}

void writeWorkingFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    const auto fail = [&](int error) {
        throw EFCreateError(
            qtr("No se pudo crear el archivo %1: %2").arg(path, systemErrorText(error, file)).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(0);
    errno = 0;
    if (file.write(bytes) != bytes.size())
        fail(errno);
    errno = 0;
    if (!file.flush())
        fail(errno);
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail(0);
    notifyFileSaved(path);
}

void syncFileSystem(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const int error = fd < 0 || ::syncfs(fd) != 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    if (error != 0)
        throw EFCreateError(qtr("No se pudo crear el archivo %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                                .toStdString());
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(qtr("No se pudo abrir el archivo %1: %2").arg(path, file.errorString()).toStdString());
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(
            qtr("No se pudo leer el archivo %1: %2").arg(path, systemErrorText(errno, file)).toStdString());
    return bytes;
}

namespace {

// 0 when the folder is there or made, with the folders above it; otherwise the system's reason.
int makeFolderPath(const QString& absolute)
{
    const QFileInfo info(absolute);
    if (info.isDir())
        return 0;
    const QString parent = info.path();
    if (!info.exists() && parent != absolute && !QFileInfo::exists(parent))
        if (const int error = makeFolderPath(parent))
            return error;
    if (::mkdir(QFile::encodeName(absolute).constData(), 0777) == 0)
        return 0;
    const int error = errno;
    return error == EEXIST && QFileInfo(absolute).isDir() ? 0 : error;   // made meanwhile
}

} // namespace

void createFolderPath(const QString& path)
{
    if (const int error = makeFolderPath(QFileInfo(path).absoluteFilePath()))
        throw EFCreateError(
            qtr("No se pudo crear la carpeta %1: %2").arg(QDir::toNativeSeparators(path), errnoText(error)).toStdString());
}
