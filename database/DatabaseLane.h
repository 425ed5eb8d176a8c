#pragma once

#include "database/ConnectionSettings.h"

#include <QAtomicInteger>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class RecordingsDb;
struct ResultHeader;
class RowSlice;
struct StatementControl;

// One connection and the thread it lives on (DatabaseWorker's inside). Its
// methods run on that thread only, as posted jobs, one after another.
class DatabaseLane final : public QObject
{
    Q_DISABLE_COPY_MOVE(DatabaseLane)

public:
    // Where a statement's results go: called on the lane's thread, they post
    // to the thread that asked.
    struct Sink
    {
        std::function<void(const ResultHeader &)> started;
        std::function<void(const RowSlice &)> rows;
        std::function<void(bool ok, const QString &error)> end;
    };

    DatabaseLane(const QString &connectionName,
                 std::shared_ptr<QAtomicInteger<int>> connected = {});
    ~DatabaseLane() override;

    void setSettings(const ConnectionSettings &settings);
    // The connection, made on first use.
    RecordingsDb &db();
    // Connects now (closing first when open); throws VorlanError.
    void connectNow();
    // Runs statement and hands its rows to sink in slices, until the end,
    // a failure or the control's cancel.
    void runStream(const std::shared_ptr<StatementControl> &control, const QString &statement,
                   const QVariantMap &values, const Sink &sink);
    // Tells the flag whether the connection is open after a job.
    void noteState();
    // Drops the connection; the next job makes a new one.
    void close();

private:
    bool begin(const std::shared_ptr<StatementControl> &control);
    void end(const std::shared_ptr<StatementControl> &control);

    QString m_connectionName;
    ConnectionSettings m_settings;
    std::unique_ptr<RecordingsDb> m_db;
    std::shared_ptr<QAtomicInteger<int>> m_connected;
    std::shared_ptr<StatementControl> m_current;
};
