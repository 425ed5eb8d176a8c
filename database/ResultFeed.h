#pragma once

#include "database/RowSlice.h"

#include <QObject>
#include <QPointer>
#include <memory>

class DatabaseWorker;
struct StatementControl;

// One statement's result as it arrives from DatabaseWorker, on the thread
// that asked for it: started() with the columns, rowsArrived() for each
// slice (the reader waits while a few slices are unread), then finished()
// or failed(). After cancel() or deletion nothing more is signalled, and a
// statement still on the server is ended with KILL QUERY.
class ResultFeed final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultFeed)

public:
    ~ResultFeed() override;

    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Between the request and finished() or failed().
    bool isActive() const { return !m_cancelled && !m_done; }

Q_SIGNALS:
    void started(const ResultHeader &header);
    void rowsArrived(const RowSlice &slice);
    void finished();
    void failed(const QString &message);

private:
    friend class DatabaseWorker;
    ResultFeed(DatabaseWorker *worker, std::shared_ptr<StatementControl> control, QObject *parent);

    // From the database thread, through the worker's event queue.
    void deliverStarted(const ResultHeader &header);
    void deliverRows(const RowSlice &slice);
    void deliverEnd(bool ok, const QString &error);

    QPointer<DatabaseWorker> m_worker;
    std::shared_ptr<StatementControl> m_control;
    bool m_cancelled = false;
    bool m_done = false;
};
