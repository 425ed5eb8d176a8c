/*
 * Feeds the page's jobs to a real DatabaseWorker through runShort() and counts them. While held,
 * it wraps each job so that it blocks on a shared semaphore on the worker's thread before running.
 * The destructor releases any held jobs first.
 */
#pragma once

#include "database/DatabaseWorker.h"
#include "database/RecordingsDb.h"
#include "reports/ReportsPage.h"

#include <QSemaphore>
#include <atomic>
#include <memory>

// The page's runner on a real database worker; hold() keeps the jobs asked
// for from then on waiting on the worker's thread until release().
class WorkerRunner final
{
public:
    explicit WorkerRunner(const ConnectionSettings &settings) { m_worker.setSettings(settings); }
    ~WorkerRunner() { release(); }
    Q_DISABLE_COPY_MOVE(WorkerRunner)

    void hold() { m_held = true; }
    void release()
    {
        // Only the first release after hold() adds permits.
        if (m_held.exchange(false))
            m_gate->release(1000);
    }
    int jobs() const { return m_jobs; }
    DatabaseWorker &worker() { return m_worker; }

    ReportsPage::Runner runner()
    {
        return [this](QObject *context, ReportsPage::ShortJob job, ReportsPage::ShortDone done) {
            ++m_jobs;
            if (m_held) {
                // The wrapper holds its own shared_ptr to the semaphore, so the semaphore stays
                // alive however long the job waits.
                job = [gate = m_gate, job](RecordingsDb &db) {
                    gate->acquire();
                    return job(db);
                };
            }
            m_worker.runShort(context, std::move(job), std::move(done));
        };
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    std::atomic<bool> m_held { false };
    std::atomic<int> m_jobs { 0 };
    DatabaseWorker m_worker;
};
