/*
 * Runs database jobs on a dedicated thread through a worker object moved there, each job queued to
 * that worker and run in order. The connection opens on the first job and lives in a shared slot
 * that every queued job and the destructor capture, so it outlives the object until the thread
 * resets it. Results and error text go back through a queued call on the context's thread.
 */
#include "audit/DbJobThread.h"

#include "archive/RecordingsDb.h"
#include "core/ErrorReport.h"

#include <QPointer>

DbJobThread::DbJobThread(const QString &connectionName, Configure configure, QObject *parent)
    : QObject(parent)
    , m_connectionName(connectionName)
    , m_configure(std::move(configure))
    , m_worker(new QObject)
    , m_db(std::make_shared<std::unique_ptr<RecordingsDb>>())
{
    m_thread.setObjectName(QStringLiteral("DbJobThread"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

DbJobThread::~DbJobThread()
{
    // The connection is closed and removed on the thread that opened it.
    QMetaObject::invokeMethod(
        m_worker, [db = m_db] { db->reset(); }, Qt::QueuedConnection);
    m_thread.quit();
    // Blocks the caller until the thread has ended.
    m_thread.wait();
}

void DbJobThread::runShort(QObject *context, ShortJob job, ShortDone done)
{
    // QPointer becomes null if the context is destroyed, so the done call is then skipped.
    QPointer<QObject> target(context);
    QMetaObject::invokeMethod(
        m_worker,
        [db = m_db, name = m_connectionName, configure = m_configure, target, job = std::move(job),
         done = std::move(done)] {
            QVariant result;
            QString error;
            try {
                // The connection opens lazily on the job thread, and configure runs only when it
                // opens.
                if (!*db) {
                    *db = std::make_unique<RecordingsDb>(name);
                    if (configure)
                        configure(**db);
                }
                result = job(**db);
            } catch (const std::exception &e) {
                error = ErrorReport::textOf(e);
                // An exception without text still yields a non-empty error.
                if (error.isEmpty())
                    error = QStringLiteral("Erro no banco de dados.");
            }
            if (target)
                QMetaObject::invokeMethod(
                    target.data(), [done, result, error] { done(result, error); },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
