/*
 * Moves a DailyTally's figures to and from one file. Load reads the file through readRegularFile,
 * which refuses links, FIFOs and anything over kMaxBytes, and hands the bytes to the tally's
 * restore. Save writes the tally's JSON through QSaveFile only while the tally is dirty, then
 * marks it saved. Nothing here starts the timer, which timer() exposes; each timeout runs tick,
 * which lets the tally roll over to a new day before saving. Load reports failures by logMessage,
 * save by warnings in lcTally.
 */
#include "monitor/DailyTallyFile.h"

#include "monitor/DailyTally.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <optional>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcTally, "vorlan.monitor.tally")

namespace {
const QString kFileName = QStringLiteral("contagem-do-dia.json");

// Missing is a path with no entry and goes unreported; Foreign covers links, entries that are not
// regular files, oversize files and files that fail to open.
enum class Read { Ok, Missing, Foreign };

// The file's bytes, without following a link or blocking on a FIFO.
Read readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    // QFileInfo says a dangling link does not exist, so isSymLink is checked too, making such a
    // link Foreign rather than Missing.
    if (!info.exists() && !info.isSymLink())
        return Read::Missing;
    if (info.isSymLink() || !info.isFile() || info.size() > maxBytes)
        return Read::Foreign;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Read::Foreign;
    *out = file.read(maxBytes + 1);
    return out->size() > maxBytes ? Read::Foreign : Read::Ok;
#else
    // O_NOFOLLOW makes the open fail on a link instead of opening its target, and O_NONBLOCK keeps
    // a FIFO from holding the open until a writer appears.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Read::Missing : Read::Foreign;
    struct stat st
    {
    };
    // fstat looks at the descriptor already open, so the type and size checked are those of the
    // file that is then read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return Read::Foreign;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Read::Foreign;
    }
    *out = file.read(maxBytes + 1);
    return out->size() > maxBytes ? Read::Foreign : Read::Ok;
#endif
}
} // namespace

DailyTallyFile::DailyTallyFile(DailyTally *tally, const QString &path, QObject *parent)
    : QObject(parent)
    , m_tally(tally)
    , m_path(path)
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("tContagemDoDia"));
    m_timer->setInterval(kSaveIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &DailyTallyFile::tick);
}

// A registry key has no folder, so on Windows the file goes under VorlanNH in the per-user
// configuration folder; otherwise it sits in the settings file's directory.
QString DailyTallyFile::pathBeside(const QString &settingsLocation)
{
#ifdef Q_OS_WIN
    if (settingsLocation.startsWith(QLatin1String("HKEY_"), Qt::CaseInsensitive))
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/VorlanNH/") + kFileName;
#endif
    return QFileInfo(settingsLocation).absolutePath() + QLatin1Char('/') + kFileName;
}

void DailyTallyFile::load()
{
    QByteArray bytes;
    QString why;
    switch (readRegularFile(m_path, kMaxBytes, &bytes)) {
    case Read::Missing:
        return;
    case Read::Foreign:
        why = QStringLiteral("não é um arquivo comum");
        break;
    case Read::Ok:
        // A failed restore leaves its reason in why and falls through to the one log line.
        if (m_tally->restore(bytes, &why))
            return;
        break;
    }
    Q_EMIT logMessage(QStringLiteral("Contagem do dia ignorada (%1): %2.")
                          .arg(QDir::toNativeSeparators(m_path), why));
}

bool DailyTallyFile::save()
{
    if (!m_tally->isDirty())
        return true;
    // Creates the folder so the first save into a fresh configuration folder can succeed.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile would write through a link to its target: a link or another
    // odd entry in our place goes, and a file of our own takes its place.
    const QFileInfo existing(m_path);
    if (existing.isSymLink() || (existing.exists() && !existing.isFile() && !existing.isDir()))
        QFile::remove(m_path);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcTally) << "cannot write" << m_path << file.errorString();
        return false;
    }
    // Owner-only read and write is set on the file being written, which commit puts in place.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(m_tally->save());
    if (!file.commit()) {
        qCWarning(lcTally) << "cannot write" << m_path << file.errorString();
        return false;
    }
    // Marked saved only after commit, so a failed write leaves the tally dirty and the next tick
    // writes again.
    m_tally->markSaved();
    return true;
}

void DailyTallyFile::tick()
{
    // When the day has turned, rollOver zeroes the figures and marks them dirty, so the zeros
    // reach the file even with no call change.
    m_tally->rollOver();
    save();
}
