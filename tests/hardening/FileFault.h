#pragma once

#include <QString>
#include <sys/resource.h>

// Real file faults for tests that may run as root, where permission bits do
// not bite: an unprivileged effective user for a scope, the immutable flag,
// a file size limit that makes a write fail part-way, and mounts that bind
// root too: a small tmpfs that fills up and a read-only bind mount.
namespace FileFault {

// While alive, a root process acts as the user "nobody" (uid/gid 65534), so
// that read-only and unreadable files refuse it; does nothing otherwise.
// Files it must reach need permissions for others.
class Unprivileged final
{
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_wasRoot = false;
    bool m_ok = true;
};

// Sets or clears the immutable flag (root only, and the file system must
// support it); false when that is not possible here.
bool setImmutable(const QString &path, bool on);

// While alive, no file of this process may grow beyond bytes: a write past
// the limit fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_old {};
    bool m_ok = false;
};

// Gives the calling thread, and the threads it starts from then on, a mount
// namespace of its own with private propagation, once per process, so that
// a test's mounts are seen by nobody else and vanish with the process.
// False where that is not allowed (no root, or a container that forbids it).
bool privateMounts();

// While alive, a tmpfs of kilobytes over the folder path (in the private
// mount namespace); fill() then takes every page left on it.
class SmallFileSystem final
{
public:
    SmallFileSystem(const QString &path, int kilobytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    bool ok() const { return m_ok; }
    // Writes a file named name in the folder until the file system is full.
    bool fill(const QString &name = QStringLiteral("enchimento")) const;

private:
    QString m_path;
    bool m_ok = false;
};

// While alive, path (a file or a folder) is bind-mounted read-only over
// itself (in the private mount namespace): writes fail with EROFS, for root
// as for anyone.
class ReadOnlyBind final
{
public:
    explicit ReadOnlyBind(const QString &path);
    ~ReadOnlyBind();
    ReadOnlyBind(const ReadOnlyBind &) = delete;
    ReadOnlyBind &operator=(const ReadOnlyBind &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
};

} // namespace FileFault
