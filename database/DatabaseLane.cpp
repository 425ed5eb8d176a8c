#include "database/DatabaseLane.h"

#include "core/VorlanError.h"
#include "database/RecordingsDb.h"
#include "database/RowSlice.h"
#include "database/StatementControl.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace {
// The first slice is small so that the first screen shows at once; later
// ones are larger but never held back longer than a moment.
constexpr int kFirstSliceRows = 256;
constexpr int kSliceRows = 2048;
constexpr int kSliceMs = 40;

const QString &cancelledText()
{
    static const QString text = QStringLiteral("Pesquisa cancelada.");
    return text;
}
} // namespace

DatabaseLane::DatabaseLane(const QString &connectionName,
                           std::shared_ptr<QAtomicInteger<int>> connected)
    : m_connectionName(connectionName)
    , m_connected(std::move(connected))
{
}

DatabaseLane::~DatabaseLane() = default;

void DatabaseLane::setSettings(const ConnectionSettings &settings)
{
    m_settings = settings;
    if (m_db)
        m_db->setSettings(settings);
}

RecordingsDb &DatabaseLane::db()
{
    if (!m_db) {
        m_db = std::make_unique<RecordingsDb>(m_connectionName);
        m_db->setSettings(m_settings);
        // A reconnect inside a statement's retry gives the connection a new
        // number: a cancel must kill that one, and a cancelled statement
        // must not start on it.
        m_db->setConnectedHook([this] {
            if (!m_current)
                return;
            QMutexLocker lock(&m_current->mutex);
            if (m_current->cancelled)
                throw VorlanError(cancelledText());
            m_current->serverId = m_db->serverThreadId();
        });
    }
    return *m_db;
}

void DatabaseLane::connectNow()
{
    db().connect();
}

void DatabaseLane::noteState()
{
    if (m_connected)
        m_connected->storeRelease(m_db && m_db->isConnected() ? 1 : 0);
}

void DatabaseLane::close()
{
    m_db.reset();
    noteState();
}

bool DatabaseLane::begin(const std::shared_ptr<StatementControl> &control)
{
    RecordingsDb &connection = db();
    QMutexLocker lock(&control->mutex);
    if (control->cancelled)
        return false;
    control->running = true;
    control->serverId = connection.isConnected() ? connection.serverThreadId() : 0;
    m_current = control;
    return true;
}

void DatabaseLane::end(const std::shared_ptr<StatementControl> &control)
{
    m_current.reset();
    bool killSent = false;
    {
        QMutexLocker lock(&control->mutex);
        control->running = false;
        killSent = control->killSent;
    }
    // A KILL QUERY still on its way would hit the next statement on this
    // connection: wait for it, within the time its connect may take.
    if (killSent)
        control->killDone.tryAcquire(1, (m_settings.timeoutSeconds * 7 + 5) * 1000);
    noteState();
}

void DatabaseLane::runStream(const std::shared_ptr<StatementControl> &control,
                             const QString &statement, const QVariantMap &values, const Sink &sink)
{
    if (!begin(control)) {
        sink.end(false, cancelledText());
        noteState();
        return;
    }
    bool ok = false;
    QString error;
    try {
        std::unique_ptr<ResultStream> stream = db().stream(statement, values);
        ResultHeader header;
        header.record = stream->record();
        for (int c = 0; c < header.record.count(); ++c)
            header.kinds.append(stream->kind(c));
        if (control->isCancelled())
            throw VorlanError(cancelledText());
        sink.started(header);
        const int columns = header.record.count();
        int limit = kFirstSliceRows;
        bool more = true;
        while (more) {
            RowSlice slice(columns);
            QElapsedTimer clock;
            clock.start();
            while (slice.rows() < limit && (slice.rows() == 0 || clock.elapsed() < kSliceMs)) {
                more = stream->next();
                if (!more)
                    break;
                slice.appendRow(*stream);
            }
            limit = kSliceRows;
            if (slice.rows() == 0)
                break;
            // Wait while the reader still has slices to store.
            while (!control->credits.tryAcquire(1, 50)) {
                if (control->isCancelled())
                    throw VorlanError(cancelledText());
            }
            if (control->isCancelled())
                throw VorlanError(cancelledText());
            sink.rows(slice);
        }
        ok = true;
    } catch (const VorlanError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    end(control);
    sink.end(ok, error);
}
