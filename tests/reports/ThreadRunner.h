/*
 * Runs the page's short jobs on a QThread of its own, with a RecordingsDb created and configured
 * on that thread, and posts each result or VorlanError message back to the thread of the
 * requesting object. All jobs run on the one worker object in submission order, so a held job also
 * delays every job queued behind it. The destructor releases held jobs, then destroys the
 * connection on its own thread and stops the thread.
 */
#pragma once

#include "archive/RecordingsDb.h"
#include "core/VorlanError.h"
#include "reports/ReportsPage.h"

#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <functional>
#include <memory>

// Runs the page's jobs the way the database worker does: on a thread of its
// own with a connection made there, the result handed back to the page's
// thread. hold() keeps the next jobs waiting until release().
class ThreadRunner final
{
public:
    explicit ThreadRunner(std::function<void(RecordingsDb &)> configure)
    {
        m_thread.start();
        m_worker.moveToThread(&m_thread);
        // Blocks until the connection exists, so no job can run before it.
        QMetaObject::invokeMethod(
            &m_worker,
            [this, configure] {
                m_db = std::make_unique<RecordingsDb>(QStringLiteral("report-worker"));
                configure(*m_db);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ThreadRunner()
    {
        release();
        // The connection is destroyed on the thread that made it.
        QMetaObject::invokeMethod(
            &m_worker, [this] { m_db.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    Q_DISABLE_COPY_MOVE(ThreadRunner)

    void hold() { m_held = true; }
    void release()
    {
        // exchange() makes only the first release after hold() hand out the 1000 permits.
        if (m_held.exchange(false))
            m_gate.release(1000);
    }
    int jobs() const { return m_jobs; }

    ReportsPage::Runner runner()
    {
        return [this](QObject *context, ReportsPage::ShortJob job, ReportsPage::ShortDone done) {
            ++m_jobs;
            // target.data() becomes null if the context is destroyed before the job finishes.
            QPointer<QObject> target(context);
            // Whether the job waits is fixed when it is submitted, not when it runs.
            const bool wait = m_held;
            QMetaObject::invokeMethod(
                &m_worker,
                [this, target, job, done, wait] {
                    if (wait)
                        m_gate.acquire();
                    QVariant result;
                    QString error;
                    try {
                        result = job(*m_db);
                    } catch (const VorlanError &e) {
                        error = e.message();
                    }
                    QMetaObject::invokeMethod(
                        target.data(), [done, result, error] { done(result, error); },
                        Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        };
    }

private:
    QThread m_thread;
    QObject m_worker;
    std::unique_ptr<RecordingsDb> m_db;
    QSemaphore m_gate;
    std::atomic<bool> m_held { false };
    std::atomic<int> m_jobs { 0 };
};
