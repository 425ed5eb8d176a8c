/*
 * Runs database work on three threads of its own and hands the results back to the thread that
 * asked. Statements and short jobs are posted as queued jobs to the stream lane or the short lane
 * and run there in order. Every result comes back to the worker's thread first, where deliver() or
 * the feed's sink checks that the receiver still exists. cancel() flags a statement's
 * StatementControl and wakes a waiting reader. If the statement is running on the server, cancel()
 * also sends KILL QUERY from a separate connection on the third thread.
 */
#include "database/DatabaseWorker.h"

#include "core/VorlanError.h"
#include "database/DatabaseLane.h"
#include "database/RecordingsDb.h"
#include "database/ResultFeed.h"
#include "database/StatementControl.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcDatabase, "vorlan.database")

namespace {
// Each worker's connections get names of their own in Qt's registry; the
// first streaming one keeps the design's name.
QAtomicInt workerCount;

QString numbered(const QString &name, int n)
{
    // The first worker keeps the plain name; the second one gets a suffix, as in ZConnection1#1.
    return n == 0 ? name : name + QLatin1Char('#') + QString::number(n);
}

QThread *startThread(const char *name, QObject *lane, QObject *parent)
{
    auto *thread = new QThread(parent);
    thread->setObjectName(QString::fromLatin1(name));
    // The lanes are created without a parent, as moveToThread requires, and the destructor deletes
    // them by hand.
    lane->moveToThread(thread);
    thread->start();
    return thread;
}
} // namespace

QString DatabaseWorker::streamingConnectionName()
{
    return QStringLiteral("ZConnection1");
}

DatabaseWorker::DatabaseWorker(QObject *parent)
    : QObject(parent)
    , m_streamConnected(std::make_shared<QAtomicInteger<int>>(0))
{
    qRegisterMetaType<ResultHeader>();
    qRegisterMetaType<RowSlice>();
    // fetchAndAddRelaxed returns the count before the add, so the first worker in the process gets
    // 0.
    const int n = workerCount.fetchAndAddRelaxed(1);
    m_streamLane = new DatabaseLane(numbered(streamingConnectionName(), n), m_streamConnected);
    m_shortLane = new DatabaseLane(numbered(QStringLiteral("vorlan-short"), n));
    m_killLane = new QObject;
    m_streamThread = startThread("vorlan-db-stream", m_streamLane, this);
    m_shortThread = startThread("vorlan-db-short", m_shortLane, this);
    m_killThread = startThread("vorlan-db-kill", m_killLane, this);
}

DatabaseWorker::~DatabaseWorker()
{
    // Cancels every statement still alive, so running ones are killed before the threads are asked
    // to stop.
    for (const std::weak_ptr<StatementControl> &s : m_statements) {
        if (const auto control = s.lock())
            cancel(control);
    }
    // The connections end on their own threads, after the jobs before them.
    for (DatabaseLane *lane : { m_streamLane, m_shortLane })
        post(lane, [lane] { lane->close(); });
    // Bounded: a connect or a statement gives up within its timeouts, and a
    // running statement has just been killed.
    const QDeadlineTimer deadline((m_settings.timeoutSeconds * 7 + 5) * 1000);
    // One deadline covers all three waits together: with a 5-second timeout they take at most 40 s
    // in total.
    QThread *threads[] = { m_streamThread, m_shortThread, m_killThread };
    QObject *lanes[] = { m_streamLane, m_shortLane, m_killLane };
    for (int i = 0; i < 3; ++i) {
        threads[i]->quit();
        if (threads[i]->wait(deadline)) {
            delete lanes[i];
        } else {
            // Never destroy a running thread; the process is ending anyway.
            qCWarning(lcDatabase) << "database thread still busy at shutdown:"
                                  << threads[i]->objectName();
            // Taken from the worker so that destroying the worker does not delete a running
            // thread; its lane is left in place too.
            threads[i]->setParent(nullptr);
        }
    }
}

void DatabaseWorker::post(QObject *lane, std::function<void()> job)
{
    QMetaObject::invokeMethod(lane, std::move(job), Qt::QueuedConnection);
}

void DatabaseWorker::deliver(const QPointer<QObject> &context, std::function<void()> f)
{
    QMetaObject::invokeMethod(
        this,
        [context, f = std::move(f)] {
            if (!context)
                return;
            // This runs on the worker's thread. f runs at once when the receiver lives there, and
            // is otherwise queued once more to the receiver's thread.
            if (context->thread() == QThread::currentThread())
                f();
            else
                QMetaObject::invokeMethod(context, f, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void DatabaseWorker::setSettings(const ConnectionSettings &settings)
{
    m_settings = settings;
    // The worker keeps its own copy for settings() and cancel(). Each lane gets its copy as a job,
    // so the new settings apply after the jobs already queued.
    for (DatabaseLane *lane : { m_streamLane, m_shortLane })
        post(lane, [lane, settings] { lane->setSettings(settings); });
}

ConnectionSettings DatabaseWorker::settings() const
{
    return m_settings;
}

void DatabaseWorker::connectStreaming(QObject *context, ConnectDone done)
{
    const QPointer<QObject> target(context);
    DatabaseLane *lane = m_streamLane;
    post(lane, [this, lane, target, done = std::move(done)] {
        QString error;
        try {
            lane->connectNow();
        } catch (const VorlanError &e) {
            // An empty message is replaced, so done gets a non-empty error exactly when the
            // connect failed.
            error = e.message().isEmpty() ? QStringLiteral("Erro no banco de dados.") : e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Updates the flag read by isStreamingConnected(), after success and failure alike.
        lane->noteState();
        deliver(target, [done, error] { done(error); });
    });
}

bool DatabaseWorker::isStreamingConnected() const
{
    return m_streamConnected->loadAcquire() != 0;
}

void DatabaseWorker::runShort(QObject *context, ShortJob job, ShortDone done)
{
    const QPointer<QObject> target(context);
    DatabaseLane *lane = m_shortLane;
    post(lane, [this, lane, target, job = std::move(job), done = std::move(done)] {
        QVariant result;
        QString error;
        bool failed = false;
        try {
            RecordingsDb &db = lane->db();
            if (!db.isConnected())
                db.connect();
            result = job(db);
        } catch (const VorlanError &e) {
            failed = true;
            error = e.message();
        } catch (const std::exception &e) {
            failed = true;
            error = QString::fromLocal8Bit(e.what());
        }
        // Here too, done can tell a failure by a non-empty error.
        if (failed && error.isEmpty())
            error = QStringLiteral("Erro no banco de dados.");
        deliver(target, [done, result, error] { done(result, error); });
    });
}

ResultFeed *DatabaseWorker::stream(const QString &statement, const QVariantMap &values,
                                   QObject *parent)
{
    return startFeed(m_streamLane, statement, values, parent);
}

ResultFeed *DatabaseWorker::streamShort(const QString &statement, const QVariantMap &values,
                                        QObject *parent)
{
    return startFeed(m_shortLane, statement, values, parent);
}

ResultFeed *DatabaseWorker::startFeed(DatabaseLane *lane, const QString &statement,
                                      const QVariantMap &values, QObject *parent)
{
    auto control = std::make_shared<StatementControl>();
    auto *feed = new ResultFeed(this, control, parent);
    // Drops the entries of finished statements before adding the new one, so the list holds only
    // live statements.
    std::erase_if(m_statements,
                  [](const std::weak_ptr<StatementControl> &s) { return s.expired(); });
    m_statements.push_back(control);

    // The sink posts to the worker, which lives as long as the threads; the
    // feed is looked up there, on this thread, where it may be gone.
    DatabaseLane::Sink sink;
    // These sinks run on the lane's thread. invokeMethod queues them to the worker's thread, where
    // control->feed is read.
    sink.started = [this, control](const ResultHeader &header) {
        QMetaObject::invokeMethod(this, [control, header] {
            if (control->feed)
                control->feed->deliverStarted(header);
        });
    };
    // When the feed is gone, the slice is dropped but its credit is given back, so the lane does
    // not stall waiting for credits.
    sink.rows = [this, control](const RowSlice &slice) {
        QMetaObject::invokeMethod(this, [control, slice] {
            if (control->feed)
                control->feed->deliverRows(slice);
            else
                control->credits.release();
        });
    };
    sink.end = [this, control](bool ok, const QString &error) {
        QMetaObject::invokeMethod(this, [control, ok, error] {
            if (control->feed)
                control->feed->deliverEnd(ok, error);
        });
    };
    post(lane, [lane, control, statement, values, sink] {
        lane->runStream(control, statement, values, sink);
    });
    return feed;
}

void DatabaseWorker::cancel(const std::shared_ptr<StatementControl> &control)
{
    quint64 serverId = 0;
    {
        QMutexLocker lock(&control->mutex);
        if (control->cancelled)
            return;
        control->cancelled = true;
        // Only a running statement with a known server thread id gets a KILL. One that has not
        // begun sees the flag in begin() and never starts.
        if (control->running && control->serverId != 0) {
            control->killSent = true;
            serverId = control->serverId;
        }
    }
    // A reader waiting to send a slice sees the cancel at once.
    control->credits.release(StatementControl::kSlicesAhead * 4);
    if (serverId == 0)
        return;
    const ConnectionSettings settings = m_settings;
    // Each kill gets a connection name of its own, made from the worker's address and a counter.
    const QString name
        = QStringLiteral("vorlan-kill-%1-%2").arg(reinterpret_cast<quintptr>(this)).arg(++m_kills);
    post(m_killLane, [control, settings, name, serverId] {
        try {
            RecordingsDb killer(name);
            killer.setSettings(settings);
            killer.connect();
            killer.execDirect(QStringLiteral("KILL QUERY %1").arg(serverId));
        } catch (const VorlanError &e) {
            // The statement then ends by itself; the list is dropped all the same.
            qCWarning(lcDatabase).noquote() << "KILL QUERY failed:" << e.message();
        }
        // Released after the attempt, including after a VorlanError caught above, so the lane's
        // end() that waits on killDone can go on.
        control->killDone.release();
    });
}

void DatabaseWorker::disconnectAll()
{
    // Posted like every other job, so each lane closes only after the jobs already queued on it.
    for (DatabaseLane *lane : { m_streamLane, m_shortLane })
        post(lane, [lane] { lane->close(); });
}
