/*
 * Relays one statement's result to the thread that asked, signalling only while the feed is
 * neither cancelled nor done; cancelling before the end asks the worker to end the statement.
 */
#include "database/ResultFeed.h"

#include "database/DatabaseWorker.h"
#include "database/StatementControl.h"

ResultFeed::ResultFeed(DatabaseWorker *worker, std::shared_ptr<StatementControl> control,
                       QObject *parent)
    : QObject(parent)
    , m_worker(worker)
    , m_control(std::move(control))
{
    m_control->feed = this;
}

ResultFeed::~ResultFeed()
{
    cancel();
}

void ResultFeed::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    // m_worker is a QPointer, so a worker already destroyed is not called, and a finished
    // statement needs no kill.
    if (!m_done && m_worker)
        m_worker->cancel(m_control);
}

void ResultFeed::deliverStarted(const ResultHeader &header)
{
    if (isActive())
        Q_EMIT started(header);
}

void ResultFeed::deliverRows(const RowSlice &slice)
{
    // The credit is returned whether or not the slice was signalled, so the reader is not held by
    // a feed that stopped listening.
    if (isActive())
        Q_EMIT rowsArrived(slice);
    // The reader may send the next slice once this one is stored.
    m_control->credits.release();
}

void ResultFeed::deliverEnd(bool ok, const QString &error)
{
    if (!isActive())
        return;
    m_done = true;
    if (ok)
        Q_EMIT finished();
    else
        Q_EMIT failed(error);
}
