/*
 * Sets up each file fault through Linux system calls and undoes it in the destructor.
 * FileSizeLimit, SmallFileSystem and ReadOnlyBind undo their fault only when m_ok shows the setup
 * took effect, so a failed setup has nothing to restore. Unprivileged goes back to root whenever
 * it started as root. Both mount classes call privateMounts() before mounting, so their mounts
 * stay inside the process's own namespace.
 */
#include "FileFault.h"

#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace FileFault {

namespace {
constexpr uid_t kNobody = 65534;
}

Unprivileged::Unprivileged()
    : m_wasRoot(::geteuid() == 0)
{
    // A non-root process changes nothing, and m_ok keeps its default of true.
    if (!m_wasRoot)
        return;
    // The group first: once the user is no longer root it cannot change it.
    m_ok = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
}

Unprivileged::~Unprivileged()
{
    if (!m_wasRoot)
        return;
    // This is the reverse of the constructor's order: the user goes back to root first, because
    // only an effective uid of 0 may set the group back to 0.
    if (::seteuid(0) != 0 || ::setegid(0) != 0)
        qFatal("cannot return to root");
}

bool setImmutable(const QString &path, bool on)
{
    // Opening read-only is enough for the flag ioctls. O_NONBLOCK keeps open from waiting when the
    // path is a FIFO or a device.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags are read, changed and written back, so every flag other than the immutable one
        // is kept.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // With the signal ignored, a write past the limit returns an error instead of ending the
    // process. The signal stays ignored after the destructor.
    std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
    // Only the soft limit changes and the hard limit is kept, so the destructor can raise the soft
    // limit back without privilege.
    rlimit limit = m_old;
    limit.rlim_cur = rlim_t(bytes);
    m_ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_ok)
        ::setrlimit(RLIMIT_FSIZE, &m_old);
}

bool privateMounts()
{
    // The static makes this run once per process, and the result is kept, so a failure is not
    // tried again. MS_REC | MS_PRIVATE on "/" stops later mounts from reaching the parent
    // namespace.
    static const bool done = ::unshare(CLONE_NEWNS) == 0
        && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
}

SmallFileSystem::SmallFileSystem(const QString &path, int kilobytes)
    : m_path(path)
{
    // For example, kilobytes 64 gives the option string "size=64k".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    m_ok = privateMounts()
        && ::mount("vorlan-test", QFile::encodeName(path).constData(), "tmpfs", 0,
                   options.constData())
            == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH unmounts even while files on the tmpfs are still open.
    if (m_ok)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool SmallFileSystem::fill(const QString &name) const
{
    QFile filler(m_path + QLatin1Char('/') + name);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    // A short write takes the last bytes; the next one fails for want of room.
    while (filler.write(block) > 0) { }
    // This is true only when the loop ended for lack of space, not when the open or a write failed
    // for another reason.
    return filler.error() == QFileDevice::ResourceError;
}

ReadOnlyBind::ReadOnlyBind(const QString &path)
    : m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    // A bind mount is made first and then remounted read-only, because the read-only flag takes
    // effect only on the remount of an existing bind.
    if (!privateMounts()
        || ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0)
        return;
    m_ok = ::mount(nullptr, native.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr)
        == 0;
    // The half-made bind is removed, so a failure leaves the path as it was.
    if (!m_ok)
        ::umount2(native.constData(), MNT_DETACH);
}

ReadOnlyBind::~ReadOnlyBind()
{
    if (m_ok)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

} // namespace FileFault
