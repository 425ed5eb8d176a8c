/*
 * Runs the access log's worker thread: enqueue() pushes entries under a mutex, and run() takes
 * them one at a time and calls write() outside the lock, so callers never wait on the disk. On its
 * first write the thread picks up the chain from the line lastLine() finds. Each line then carries
 * the previous line's hash in "anterior", is appended and synced, and only then becomes the new
 * previous hash. openFile() keeps one descriptor open for the current month's file. A failed item
 * stays at the front of the queue and is retried after a pause, so lines reach the disk in queue
 * order.
 */
#include "core/AccessLogWriter.h"

#include "core/AccessLog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace {

// How long the destructor waits for the queue to empty before it asks the thread to stop; after
// that the thread still writes what is left and quits early only when a write fails.
constexpr int kFinishOnExitMs = 2000;

QString systemError(const QString &what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(error));
}

// The folder is the user's alone; one created wider is narrowed.
QString ensureFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (!QDir().mkpath(folder))
        return QStringLiteral("não foi possível criar a pasta ") + folder;
#ifndef Q_OS_WIN
    struct stat st;
    // lstat does not follow a symbolic link, so a link standing where the folder should be fails
    // the S_ISDIR check.
    if (::lstat(path.constData(), &st) != 0)
        return systemError(folder, errno);
    if (!S_ISDIR(st.st_mode))
        return folder + QStringLiteral(" não é uma pasta");
    // Permissions are changed only when they differ; for example, a folder at 0755 is narrowed to
    // 0700.
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return systemError(folder, errno);
#endif
    return {};
}

bool syncData(int fd)
{
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#elif defined(Q_OS_MACOS)
    return ::fsync(fd) == 0;
#else
    // fdatasync flushes the data and the file size without other metadata; macOS falls back to
    // fsync.
    return ::fdatasync(fd) == 0;
#endif
}

} // namespace

// m_thread is declared last, so every other member is initialised before run() starts.
AccessLogWriter::AccessLogWriter(const QString &folder, Callbacks callbacks)
    : m_folder(folder)
    , m_callbacks(std::move(callbacks))
    , m_thread([this] { run(); })
{
}

AccessLogWriter::~AccessLogWriter()
{
    // The wait comes before stopping, so a write that is being retried can still succeed within
    // the two seconds.
    waitUntilWritten(kFinishOnExitMs);
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag under the mutex means run() cannot check its predicate and then miss
        // this notify.
        m_stopping = true;
    }
    m_wake.notify_all();
    // The join must come before closeFile(), because the descriptor belongs to the worker thread.
    m_thread.join();
    closeFile();
}

void AccessLogWriter::enqueue(const QJsonObject &entry, const QString &fileName)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({ entry, fileName });
    }
    m_wake.notify_one();
}

void AccessLogWriter::setRetryInterval(int milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_retryMs = milliseconds;
}

bool AccessLogWriter::waitUntilWritten(int timeoutMilliseconds)
{
    std::unique_lock lock(m_mutex);
    // Returns true at once when already idle, and false when the timeout passes with work still
    // pending.
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                           [this] { return m_queue.empty() && !m_busy; });
}

void AccessLogWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, nothing left
        // The item is copied, not popped, so a failed item stays first in line and waiters still
        // see it as pending.
        const Item item = m_queue.front();
        m_busy = true;
        // The lock is released during the disk write so that enqueue() never blocks on it.
        lock.unlock();
        const QString error = write(item);
        if (error.isEmpty()) {
            // m_failing is touched only by this thread. failed() is reported once per run of
            // failures, appended() after each success, and both are called without the lock.
            if (m_failing)
                m_failing = false;
            if (m_callbacks.appended)
                m_callbacks.appended();
        } else if (!m_failing) {
            m_failing = true;
            if (m_callbacks.failed)
                m_callbacks.failed(error);
        }
        lock.lock();
        m_busy = false;
        if (error.isEmpty()) {
            m_queue.pop_front();
        } else {
            // The entry stays first in line; the pause ends early only to stop.
            m_wake.wait_for(lock, std::chrono::milliseconds(m_retryMs),
                            [this] { return m_stopping; });
            // A stop during a failing stretch leaves the queue unwritten; waiters are woken so
            // they re-check instead of sleeping on.
            if (m_stopping) {
                m_idle.notify_all();
                return;
            }
        }
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

QString AccessLogWriter::write(const Item &item)
{
    // The chain is loaded once, on this thread. With no line on disk the previous hash is empty,
    // so the first line's "anterior" is an empty string.
    if (!m_chainLoaded) {
        // The chain goes on from the newest line on disk, whichever month.
        m_previousHash = [&] {
            const QByteArray last = lastLine(m_folder);
            return last.isEmpty() ? QByteArray() : AccessLog::lineHash(last);
        }();
        m_chainLoaded = true;
    }
    if (const QString error = openFile(item.fileName); !error.isEmpty())
        return error;

    QJsonObject entry = item.entry;
    entry.insert(QStringLiteral("anterior"), QString::fromLatin1(m_previousHash));
    QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    // The hash covers the compact JSON without its line break, which is exactly the text
    // lastLine() returns later, so a restart continues the same chain.
    const QByteArray hash = AccessLog::lineHash(line);
    line.append('\n');

    const QString path = m_folder + QLatin1Char('/') + item.fileName;
    // The offset before the write is kept so the line can be cut back; O_APPEND places the write
    // at the end regardless.
    const off_t before = ::lseek(m_fd, 0, SEEK_END);
    const ssize_t written = ::write(m_fd, line.constData(), size_t(line.size()));
    // errno is saved at once, because syncData() may overwrite it.
    const int writeError = errno;
    if (written != ssize_t(line.size()) || !syncData(m_fd)) {
        // Half a line would break the chain for good: it is cut off again, and
        // the file reopened at the next try.
        const int error = written < 0 ? writeError : (written == line.size() ? errno : ENOSPC);
        // The file is cut back only when some bytes landed and the old size is known.
        // m_previousHash is left unchanged, so the retry chains from the same line.
        if (before >= 0 && written > 0)
            (void)::ftruncate(m_fd, before);
        // Closing forces the next try to reopen the file, which re-checks the folder and ends any
        // stray partial line.
        closeFile();
        return systemError(path, error);
    }
    m_previousHash = hash;
    return {};
}

QString AccessLogWriter::openFile(const QString &fileName)
{
    if (m_fd >= 0 && m_openName == fileName)
        return {};
    closeFile();
    if (const QString error = ensureFolder(m_folder); !error.isEmpty())
        return error;
    const QString path = m_folder + QLatin1Char('/') + fileName;
    // The mode 0600 applies only when the file is created; the fchmod below narrows an existing
    // file.
    int flags = O_RDWR | O_APPEND | O_CREAT;
#ifndef Q_OS_WIN
    // O_NOFOLLOW refuses a symbolic link as the last part of the path; O_CLOEXEC keeps the
    // descriptor out of child processes.
    flags |= O_CLOEXEC | O_NOFOLLOW;
#endif
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0)
        return systemError(path, errno);
#ifndef Q_OS_WIN
    struct stat st;
    // fstat looks at the file actually opened, so a FIFO or a device in that place is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return path + QStringLiteral(" não é um arquivo comum");
    }
    if ((st.st_mode & 07777) != 0600)
        (void)::fchmod(fd, 0600);
#endif
    // A line cut short by a crash is ended, so that the next one starts on a
    // line of its own (and chains on from the cut one).
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // The default is '\n', so an empty file needs no break. If the file ends in "}", a '\n' is
    // written and synced first, and any failure closes the descriptor.
    char last = '\n';
    if (size > 0 && (::pread(fd, &last, 1, size - 1) != 1 || last != '\n')
        && (::write(fd, "\n", 1) != 1 || !syncData(fd))) {
        const int error = errno;
        ::close(fd);
        return systemError(path, error);
    }
    // The state is set only after every check has passed, so a failed open leaves m_fd at -1.
    m_fd = fd;
    m_openName = fileName;
    return {};
}

void AccessLogWriter::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_openName.clear();
}

QByteArray AccessLogWriter::lastLine(const QString &folder)
{
    // takeLast() tries the last file in name order first; empty or unreadable files are skipped in
    // favour of the one before.
    QStringList files
        = QDir(folder).entryList({ QStringLiteral("acessos-*.jsonl") }, QDir::Files, QDir::Name);
    while (!files.isEmpty()) {
        QFile file(folder + QLatin1Char('/') + files.takeLast());
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
            continue;
        // Back from the end in blocks until the line before the last break.
        const qint64 size = file.size();
        QByteArray tail;
        qint64 from = size;
        for (;;) {
            const qint64 step = std::min<qint64>(from, 64 * 1024);
            from -= step;
            file.seek(from);
            tail.prepend(file.read(step));
            // A file cut in the middle of a line (a crash) still chains on
            // from its last bytes: the viewer shows that line as incomplete.
            qsizetype end = tail.size();
            // Worked example: tail "a\nb\n" gives end 3 and lastIndexOf returns 1, so mid(2, 1)
            // returns "b".
            if (tail.endsWith('\n'))
                --end;
            // The tail so far is only a line break, so more bytes are needed; at the start of the
            // file, the search moves to the previous file.
            if (end <= 0) {
                if (from == 0)
                    break;
                continue;
            }
            const qsizetype start = tail.lastIndexOf('\n', end - 1);
            // When no break is found at the start of the file, start is -1 and the whole tail up
            // to end is the line.
            if (start >= 0 || from == 0)
                return tail.mid(start + 1, end - start - 1);
        }
    }
    // No file has content, so the chain starts fresh.
    return {};
}
