#include "platform/core/SaveFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/I18n.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {
SavedFileHook savedFileHook = nullptr;
} // namespace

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
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
}

void saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    const auto fail = [&](int error) {
        const QString why = systemErrorText(error, file);
        file.cancelWriting();
        throw EFCreateError(qtr("No se pudo crear el archivo %1: %2").arg(path, why).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(0);
    // Qt can write part of the data on a full disk and still commit: check every step. When a write
    // stops part-way Qt keeps no reason ("Unknown error"): the system's is taken from errno at once.
    errno = 0;
    if (file.write(bytes) != bytes.size())
        fail(errno);
    errno = 0;
    if (!file.flush())
        fail(errno);
    if (file.error() != QFileDevice::NoError)
        fail(0);
    if (!file.commit())
        throw EFCreateError(qtr("No se pudo crear el archivo %1: %2").arg(path, file.errorString()).toStdString());
    notifyFileSaved(path);
}

void writeWorkingFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    const auto fail = [&](int error) {
        throw EFCreateError(
            qtr("No se pudo crear el archivo %1: %2").arg(path, systemErrorText(error, file)).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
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
