#pragma once

#include "database/ConnectionSettings.h"

#include <QAtomicInteger>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class DatabaseLane;
class RecordingsDb;
class ResultFeed;
class QThread;
struct StatementControl;

// Every statement of the archive runs here, never on the window's thread:
// - a streaming connection (ZConnection1) reads result lists and hands their
//   rows over in slices through a ResultFeed;
// - a short-statement connection runs comment updates, report figures,
//   access-log inserts and first pages, so that a long list never holds
//   them up;
// - a short-lived third connection sends KILL QUERY to end a statement.
// Each connection is made and used on a thread of its own. The callbacks
// and the feed's signals arrive on the thread of the object that asked.
class DatabaseWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatabaseWorker)

public:
    using ShortJob = std::function<QVariant(RecordingsDb &db)>; // runs on the worker thread
    using ShortDone = std::function<void(const QVariant &result,
                                         const QString &error)>; // runs on context's thread
    using ConnectDone = std::function<void(const QString &error)>;

    explicit DatabaseWorker(QObject *parent = nullptr);
    // Ends what still runs (KILL QUERY) and waits for the threads, within
    // the connection's timeouts.
    ~DatabaseWorker() override;

    // The values every later connect uses; a connection already open keeps
    // its own until it connects again.
    void setSettings(const ConnectionSettings &settings);
    ConnectionSettings settings() const;

    // Opens the streaming connection (ZConnection1), as at start-up; done
    // gets an empty text on success, else the failure's text. Not called if
    // context is gone. Never blocks the caller.
    void connectStreaming(QObject *context, ConnectDone done);
    // Whether the streaming connection was open when it was last used.
    bool isStreamingConnected() const;

    // Runs job on the short-statement connection (connecting first, with the
    // design's reconnect-and-retry); done gets the job's result, or the error
    // text when the job threw VorlanError or the connection failed. Not
    // called if context is gone. Never blocks the caller.
    void runShort(QObject *context, ShortJob job, ShortDone done);

    // Runs a SELECT on the streaming connection (":name" parameters bound
    // from values) and returns its feed, owned by parent; statements run one
    // after another in the order they were asked for. Deleting the feed, or
    // its cancel(), ends the statement.
    ResultFeed *stream(const QString &statement, const QVariantMap &values, QObject *parent);
    // The same on the short-statement connection, for a bounded list (a
    // first page) that must not wait behind a long one.
    ResultFeed *streamShort(const QString &statement, const QVariantMap &values, QObject *parent);

    // Closes both connections (at shutdown); later statements connect again.
    void disconnectAll();

    // The name the first streaming connection has in Qt's registry.
    static QString streamingConnectionName();

private:
    friend class ResultFeed;
    ResultFeed *startFeed(DatabaseLane *lane, const QString &statement, const QVariantMap &values,
                          QObject *parent);
    // Marks the statement cancelled and, while it is on the server, sends
    // KILL QUERY for it on a short-lived connection of its own.
    void cancel(const std::shared_ptr<StatementControl> &control);
    // Posts job to the lane's thread.
    static void post(QObject *lane, std::function<void()> job);
    // Calls f on context's thread unless context is gone by then; callable
    // from any thread while the worker lives.
    void deliver(const QPointer<QObject> &context, std::function<void()> f);

    ConnectionSettings m_settings;
    QThread *m_streamThread;
    QThread *m_shortThread;
    QThread *m_killThread;
    DatabaseLane *m_streamLane;
    DatabaseLane *m_shortLane;
    QObject *m_killLane;
    std::shared_ptr<QAtomicInteger<int>> m_streamConnected;
    // Statements not yet ended, to be cancelled at shutdown.
    std::vector<std::weak_ptr<StatementControl>> m_statements;
    int m_kills = 0;
};
