#include "platform/core/FileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    m_busy = false;
    m_error.clear();
    // flock() belongs to the open file, not to the process: a second open of the same file in this
    // process is refused like another process. Not inherited by programs this one starts. Opened for
    // writing: on NFS an exclusive flock() is taken as a write lock, which a file opened only for
    // reading cannot hold. Only where writing is refused (a LOCK left read-only by another user of a
    // shared folder, a read-only mount, a LOCK that is a folder) is it opened for reading, which is
    // all a local flock() needs.
    const QByteArray path = QFile::encodeName(m_path);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == EISDIR)) {
        const int refused = errno;
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            errno = refused;   // not there, and cannot be made: the first reason is the one to give
    }
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        m_busy = error == EWOULDBLOCK;
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    m_fd = fd;
    return true;
}
