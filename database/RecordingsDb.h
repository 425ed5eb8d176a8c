#pragma once

#include "database/ConnectionSettings.h"
#include "database/ResultStream.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

// One connection to the recorder's database (the first is ZConnection1).
// Every statement goes through exec() or stream(), which reopen a closed
// connection first and retry once after the server dropped it (a restart
// leaves isOpen() true). A connection is made and used on one thread only,
// the one that created it (see DatabaseWorker).
class RecordingsDb final
{
    Q_DISABLE_COPY_MOVE(RecordingsDb)

public:
    explicit RecordingsDb(const QString &connectionName = QStringLiteral("ZConnection1"));
    ~RecordingsDb();

    void setHost(const QString &host);
    void setPort(int port);
    void setUser(const QString &user);
    void setPassword(const QString &password);
    void setDatabaseName(const QString &name);
    // Seconds a connect, read or write may take before it fails.
    void setTimeoutSeconds(int seconds);
    // TLS on every connect, never falling back to plain text. The server's
    // certificate and host name are checked against caFile, or against the
    // system's trusted authorities when it is empty.
    void setTls(bool enabled, const QString &caFile = {});
    bool tlsEnabled() const;
    // All of the above at once.
    void setSettings(const ConnectionSettings &settings);
    const ConnectionSettings &settings() const { return m_settings; }

    // The event log's line for a failed connection.
    static QString connectErrorText();

    // Throws VorlanError with the driver's text on failure; with TLS on, the
    // text is connectErrorText() followed by the reason.
    void connect();
    bool isConnected() const;
    void disconnect();
    // Runs after every successful connect, reconnects included; a hook that
    // throws VorlanError fails the statement that connected.
    void setConnectedHook(std::function<void()> hook);
    // The server's number for this connection (what KILL names); 0 when closed.
    quint64 serverThreadId() const;

    // Prepares text, binds the values by name (":pInicial" -> key "pInicial")
    // and runs it. Throws VorlanError on failure.
    QSqlQuery exec(const QString &text, const QVariantMap &values = {});
    // The same for a result read row by row as it arrives (see ResultStream).
    std::unique_ptr<ResultStream> stream(const QString &text, const QVariantMap &values = {});
    // Runs text as it is, unprepared (for statements such as KILL that the
    // server will not prepare), without the retry. Throws VorlanError.
    void execDirect(const QString &text);

    // Runs before every statement: a result still streaming must be read to
    // its end (or dropped) before the connection can serve another one.
    void setBeforeStatement(std::function<void()> hook);

    QSqlDatabase database() const;

private:
    // Throws VorlanError; *connectionLost tells that the server dropped it.
    QSqlQuery tryExec(const QString &text, const QVariantMap &values, bool *connectionLost) const;
    // The host name with the TLS demands, as the client library reads it;
    // throws VorlanError when the settings cannot be passed safely.
    QString tlsHostName() const;

    QString m_connectionName;
    ConnectionSettings m_settings;
    std::function<void()> m_beforeStatement;
    std::function<void()> m_connectedHook;
};
