/*
 * Builds access-log entries as JSON objects and hands them to an AccessLogWriter, which writes
 * them on a worker into a file named for the entry's month. A process-wide instance is reached
 * through install and record: record does nothing while none is installed, and the destructor
 * uninstalls its own instance. Each entry carries a fresh id, the local time with its UTC offset,
 * the system login, the name given by the user source, the machine name, and the caller's action,
 * target, detail and result.
 */
#include "core/AccessLog.h"

#include "core/AccessLogWriter.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>
#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
QPointer<AccessLog> &installedLog()
{
    // Because this is a QPointer, an installed log that is destroyed reads as null here instead of
    // dangling.
    static QPointer<AccessLog> log;
    return log;
}
} // namespace

QString AccessLog::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/acessos");
}

QString AccessLog::fileNameFor(const QDate &day)
{
    return QStringLiteral("acessos-%1.jsonl").arg(day.toString(QStringLiteral("yyyy-MM")));
}

QByteArray AccessLog::lineHash(QByteArrayView line)
{
    return QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex();
}

QString AccessLog::loginName()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME");
#else
    // getpwuid gives the account name of the real user id; when it finds no entry, the USER
    // environment variable is used instead.
    if (const passwd *pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
#endif
}

QString AccessLog::ok()
{
    return QStringLiteral("ok");
}

QString AccessLog::failed(const QString &message)
{
    return QStringLiteral("erro: ") + message;
}

void AccessLog::record(const QString &acao, const QString &alvo, const QJsonObject &detalhe,
                       const QString &resultado)
{
    // Entries recorded while no log is installed are lost, not queued.
    if (AccessLog *log = installedLog())
        log->append(acao, alvo, detalhe, resultado);
}

void AccessLog::install(AccessLog *log)
{
    installedLog() = log;
}

AccessLog *AccessLog::installed()
{
    return installedLog();
}

AccessLog::AccessLog(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_login(loginName())
    , m_machine(QSysInfo::machineHostName())
{
    // The worker reports through queued calls: a report that arrives after
    // this object is gone is dropped with it.
    AccessLogWriter::Callbacks callbacks;
    callbacks.appended = [this] {
        QMetaObject::invokeMethod(this, &AccessLog::appended, Qt::QueuedConnection);
    };
    callbacks.failed = [this](const QString &message) {
        QMetaObject::invokeMethod(
            this, [this, message] { Q_EMIT writeFailed(message); }, Qt::QueuedConnection);
    };
    m_writer = std::make_shared<AccessLogWriter>(folder, std::move(callbacks));
    m_folder = folder;
}

AccessLog::~AccessLog()
{
    if (installedLog() == this)
        installedLog() = nullptr;
    // Drops this object's share of the writer before the remaining members are destroyed.
    m_writer.reset();
}

QString AccessLog::folder() const
{
    return m_folder;
}

void AccessLog::setUserSource(std::function<QString()> source)
{
    m_user = std::move(source);
}

void AccessLog::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

void AccessLog::setRetryInterval(int milliseconds)
{
    m_writer->setRetryInterval(milliseconds);
}

void AccessLog::append(const QString &acao, const QString &alvo, const QJsonObject &detalhe,
                       const QString &resultado)
{
    // A clock set by setClock replaces the system time, so both the stamp and the month file can
    // be fixed.
    const QDateTime local = m_clock ? m_clock() : QDateTime::currentDateTime();
    // Stamped with its offset, so that the text alone says the instant.
    const QDateTime stamped = local.toOffsetFromUtc(local.offsetFromUtc());
    QJsonObject entry;
    entry.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    entry.insert(QStringLiteral("quando"), stamped.toString(Qt::ISODateWithMs));
    entry.insert(QStringLiteral("usuario_so"), m_login);
    entry.insert(QStringLiteral("usuario"), m_user ? m_user() : QString());
    entry.insert(QStringLiteral("maquina"), m_machine);
    entry.insert(QStringLiteral("acao"), acao);
    entry.insert(QStringLiteral("alvo"), alvo);
    entry.insert(QStringLiteral("detalhe"), detalhe);
    entry.insert(QStringLiteral("resultado"), resultado);
    // The file name comes from the stamped local date, so each entry is filed under its local
    // month.
    m_writer->enqueue(entry, fileNameFor(stamped.date()));
}

bool AccessLog::flush(int timeoutMilliseconds)
{
    return m_writer->waitUntilWritten(timeoutMilliseconds);
}
