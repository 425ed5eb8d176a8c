#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcInstance, "vorlan.app.instance")

namespace {

constexpr int kRetryMs = 100;
// A request is a few bytes; anything longer is not one of ours.
constexpr qint64 kMaxRequest = 64;

// Owned by this user and closed to everyone else.
bool isPrivateFolder(const QString &path)
{
#ifdef Q_OS_WIN
    return QFileInfo(path).isDir();
#else
    struct stat info;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0
        && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
#endif
}

// A socket of this user; anything else at the name is left alone.
bool isOurSocket(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true; // a pipe name, not a file; the pipe's ACL admits this user only
#else
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
        && info.st_uid == ::geteuid();
#endif
}

// Whether anything, even a dangling link, has the name.
bool exists(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
#endif
}

int msLeft(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
    , m_key(key)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::folder()
{
    // Qt gives the runtime folder only when it is this user's alone.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (isPrivateFolder(runtime))
        return runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString own = cache + QStringLiteral("/vorlan");
    QDir().mkpath(cache);
    QDir().mkdir(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return isPrivateFolder(own) ? own : QString();
}

QString SingleInstance::defaultKey()
{
    const QString key = QStringLiteral("TMainFormRemoteClient");
#ifdef Q_OS_WIN
    // Pipe names are machine-wide: the user's name keeps them apart.
    return key + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#else
    return key;
#endif
}

QString SingleInstance::endpoint() const
{
#ifdef Q_OS_WIN
    return m_key;
#else
    return m_folder + QLatin1Char('/') + m_key;
#endif
}

SingleInstance::Start SingleInstance::claim(int handOverMs)
{
    m_folder = folder();
    if (m_folder.isEmpty()) {
        qCWarning(lcInstance) << "no private folder for the instance lock; not checking";
        return Start::First;
    }
    m_lock = std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + m_key
                                         + QStringLiteral(".lock"));
    // Stale only when its process is gone: a running instance may be busy
    // for any length of time and keeps its lock.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(handOverMs);
    for (;;) {
        if (m_lock->tryLock(0)) {
            listen();
            return Start::First;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            qCWarning(lcInstance) << "cannot take the instance lock, error" << m_lock->error();
            return Start::First;
        }
        // The running instance may still be starting and not yet listening.
        if (handOver(deadline))
            return Start::BroughtForward;
        if (deadline.hasExpired()) {
            qCWarning(lcInstance) << "the running instance did not answer; ending";
            return Start::Unanswered;
        }
        QThread::msleep(qMin(kRetryMs, msLeft(deadline)));
    }
}

bool SingleInstance::handOver(const QDeadlineTimer &deadline) const
{
    const QString name = endpoint();
    if (!isOurSocket(name))
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(msLeft(deadline)))
        return false;
    socket.write("show\n");
    if (!socket.waitForBytesWritten(msLeft(deadline)))
        return false;
    // The answer comes when the running instance's event loop takes the
    // request, which may be a while when it is busy.
    QByteArray answer;
    while (!answer.contains("ok") && answer.size() < kMaxRequest
           && socket.waitForReadyRead(msLeft(deadline)))
        answer += socket.readAll();
    socket.abort();
    return answer.contains("ok");
}

bool SingleInstance::listen()
{
    const QString name = endpoint();
    // We hold the lock, so no running instance owns a socket of ours here:
    // it is left by a crash. Anything else keeps the name, and this instance
    // runs unreachable: Qt would rename its new socket over it.
    if (isOurSocket(name)) {
        QLocalServer::removeServer(name);
    } else if (exists(name)) {
        qCWarning(lcInstance) << "not listening for later starts:" << name
                              << "is not this user's socket";
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        qCWarning(lcInstance) << "cannot listen for later starts:" << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            auto take = [this, client] {
                const QByteArray request = client->read(kMaxRequest);
                if (request.contains("show")) {
                    client->write("ok\n");
                    client->flush();
                    Q_EMIT activationRequested();
                }
                client->disconnectFromServer();
            };
            connect(client, &QLocalSocket::readyRead, client, take);
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            if (client->bytesAvailable() > 0)
                take();
        }
    });
    return true;
}
