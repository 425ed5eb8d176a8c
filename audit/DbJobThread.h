#pragma once

#include <QObject>
#include <QThread>
#include <QVariant>
#include <functional>
#include <memory>

class RecordingsDb;

// A connection of its own on a thread of its own, for statements the window
// must never wait for: each job runs there on the connection, and its done
// call comes back on the thread of the context object (dropped when the
// context is gone). A job's VorlanError (or other exception) becomes the
// error text.
class DbJobThread final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DbJobThread)

public:
    using ShortJob = std::function<QVariant(RecordingsDb &db)>;
    using ShortDone = std::function<void(const QVariant &result, const QString &error)>;
    // Sets the connection up like the archive's; runs on the job thread.
    using Configure = std::function<void(RecordingsDb &db)>;

    DbJobThread(const QString &connectionName, Configure configure, QObject *parent = nullptr);
    // Lets the job under way end (its statements are bounded), then stops.
    ~DbJobThread() override;

    void runShort(QObject *context, ShortJob job, ShortDone done);

private:
    QString m_connectionName;
    Configure m_configure;
    QThread m_thread;
    QObject *m_worker;
    std::shared_ptr<std::unique_ptr<RecordingsDb>> m_db;
};
