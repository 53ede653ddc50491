#include "core/MountChangeNotifier.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

TMountChangeNotifier::TMountChangeNotifier(QObject* parent) : QObject(parent)
{
    // The kernel flags the mount table with POLLPRI/POLLERR at each change; polling clears the flag,
    // so each wake-up is one change. A read notifier would fire all the time on a regular file.
    m_fd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TMountChangeNotifier::mountsChanged);
}

TMountChangeNotifier::~TMountChangeNotifier()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}
