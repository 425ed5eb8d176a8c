/*
 * Opens a recording for header repair only after confirming it is a regular file under 4 GiB. On
 * POSIX the name is lstat'ed, opened with O_NOFOLLOW, and the descriptor matched by device and
 * inode; on Windows QFileInfo rejects links, junctions and folders. writeHeader rechecks the size,
 * keeps the old head, writes and syncs the new one, and puts the old head back if the write fails.
 * The read, write and sync helpers report failures through m_error.
 */
#include "archive/HeaderRepair.h"

#include "archive/WaveRepair.h"
#include "core/VorlanError.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

VorlanError cannotOpen(const QString &path, const QString &reason)
{
    return VorlanError(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, reason));
}

VorlanError cannotWrite(const QString &path, const QString &reason)
{
    return VorlanError(
        QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, reason));
}

// what: "um link simbólico", "uma pasta", ...
VorlanError notARecording(const QString &path, const QString &what)
{
    return VorlanError(
        QStringLiteral("O caminho %1 é %2, não um arquivo de gravação. Nada foi alterado.")
            .arg(path, what));
}

VorlanError tooLarge(const QString &path)
{
    return VorlanError(QStringLiteral("O arquivo %1 tem 4 GB ou mais, tamanho que o cabeçalho "
                                      "não comporta. Nada foi alterado.")
                           .arg(path));
}

VorlanError stillRecording(const QString &path)
{
    return VorlanError(QStringLiteral("O arquivo %1 mudou durante a verificação e "
                                      "ainda deve estar sendo gravado. Nada foi alterado; tente "
                                      "novamente quando a gravação terminar.")
                           .arg(path));
}

const QString kLink = QStringLiteral("um link simbólico");

#ifndef Q_OS_WIN
// Only reached for modes that are not regular files, so anything left over after these checks is
// reported as a socket.
QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return kLink;
    if (S_ISDIR(mode))
        return QStringLiteral("uma pasta");
    if (S_ISFIFO(mode))
        return QStringLiteral("um pipe (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("um dispositivo");
    return QStringLiteral("um socket");
}
#endif

} // namespace

HeaderRepair::HeaderRepair(const QString &path)
    : m_path(path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        throw notARecording(path, kLink);
    if (info.isDir())
        throw notARecording(path, QStringLiteral("uma pasta"));
    m_file.setFileName(path);
    // ExistingOnly stops the open from creating a missing file; Unbuffered sends writes straight
    // to the handle.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        throw cannotOpen(path, m_file.errorString());
    if (!info.isFile())
        throw notARecording(path, QStringLiteral("um dispositivo"));
    m_size = m_file.size();
    if (m_size >= kTooLarge)
        throw tooLarge(path);
#else
    // The name is looked at, not what it points to; the open below refuses
    // a link that appears meanwhile and never waits on a pipe.
    const QByteArray name = QFile::encodeName(path);
    struct stat checked;
    if (::lstat(name.constData(), &checked) != 0)
        throw cannotOpen(path, qt_error_string(errno));
    // A symbolic link fails here, because lstat describes the link itself.
    if (!S_ISREG(checked.st_mode))
        throw notARecording(path, kindOf(checked.st_mode));
    if (checked.st_size >= kTooLarge)
        throw tooLarge(path);
    const int fd
        = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW fails with ELOOP when the name has meanwhile become a link.
        if (errno == ELOOP)
            throw notARecording(path, kLink);
        throw cannotOpen(path, qt_error_string(errno));
    }
    struct stat opened;
    // A different device or inode means the name now points at a file other than the one checked.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != checked.st_dev
        || opened.st_ino != checked.st_ino) {
        ::close(fd);
        throw stillRecording(path);
    }
    // Once the QFile owns the descriptor it closes it; until then each error path closes it by
    // hand.
    if (!m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw cannotOpen(path, m_file.errorString());
    }
    m_size = checked.st_size;
    if (opened.st_size != m_size)
        throw stillRecording(path);
#endif
}

HeaderRepair::~HeaderRepair() = default;

void HeaderRepair::writeHeader()
{
    // Compared with the constructor's size, so growth since the check stops the repair before
    // anything is written.
    if (currentSize() != m_size)
        throw stillRecording(m_path);
    // Kept to put back should the write fail or the file grow meanwhile.
    m_error.clear();
    // A short head with no error recorded means the file shrank in between.
    const QByteArray head = readHead();
    if (head.size() != qMin(m_size, kHeaderSize))
        throw m_error.isEmpty() ? stillRecording(m_path) : cannotOpen(m_path, m_error);

    // Sized for at least 44 bytes: a 10-byte file gets a 44-byte length and grows to it.
    const qint64 length = qMax(m_size, kHeaderSize);
    const QByteArray header = WaveRepair::header(length);
    if (!writeHead(header) || !flushToDisk()) {
        // Copied first, since restore() may overwrite m_error with its own failures.
        const QString reason = m_error;
        restore(head);
        throw cannotWrite(m_path, reason);
    }
    if (currentSize() != length) {
        // Grown while the header went out: put the old one back unless the
        // recorder has already written its own.
        if (readHead() == header)
            restore(head);
        throw stillRecording(m_path);
    }
}

void HeaderRepair::restore(const QByteArray &head)
{
    writeHead(head);
    // A file shorter than the header grew when written, so it is cut back to its checked length.
    if (m_size < kHeaderSize)
        m_file.resize(m_size);
    flushToDisk();
}

#ifdef Q_OS_WIN

QByteArray HeaderRepair::readHead()
{
    const QByteArray head = m_file.seek(0) ? m_file.read(kHeaderSize) : QByteArray();
    m_error = m_file.errorString();
    return head;
}

bool HeaderRepair::writeHead(const QByteArray &bytes)
{
    if (m_file.seek(0) && m_file.write(bytes) == bytes.size())
        return true;
    m_error = m_file.errorString();
    return false;
}

bool HeaderRepair::flushToDisk()
{
    // QFile::flush empties Qt's side, and FlushFileBuffers then pushes the file's data to disk.
    if (m_file.flush()
        && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(m_file.handle()))))
        return true;
    m_error = m_file.errorString();
    return false;
}

qint64 HeaderRepair::currentSize()
{
    return QFileInfo(m_path).size();
}

#else

QByteArray HeaderRepair::readHead()
{
    QByteArray head(kHeaderSize, Qt::Uninitialized);
    // pread reads at offset 0 without moving the file position; a short read is kept as is.
    const ssize_t got = ::pread(m_file.handle(), head.data(), size_t(kHeaderSize), 0);
    if (got < 0) {
        m_error = qt_error_string(errno);
        return {};
    }
    head.truncate(got);
    return head;
}

bool HeaderRepair::writeHead(const QByteArray &bytes)
{
    // Any write that is not complete counts as a failure.
    const ssize_t done = ::pwrite(m_file.handle(), bytes.constData(), size_t(bytes.size()), 0);
    if (done == bytes.size())
        return true;
    // A short write sets no errno; a size limit or a full disk is the cause.
    m_error = qt_error_string(done < 0 ? errno : ENOSPC);
    return false;
}

bool HeaderRepair::flushToDisk()
{
    if (::fdatasync(m_file.handle()) == 0)
        return true;
    m_error = qt_error_string(errno);
    return false;
}

qint64 HeaderRepair::currentSize()
{
    struct stat now;
    // Returns -1 when fstat fails. That never equals a checked size, so writeHeader treats it as a
    // change.
    return ::fstat(m_file.handle(), &now) == 0 ? qint64(now.st_size) : -1;
}

#endif
