/*
 * Builds the access log's parts and links them to each other. The AccessLog writer is created on
 * the given folder and takes the given user source. Its failed writes go to the event log as
 * lines, and the writer is installed until this object is destroyed. An AccessDbCopy on the same
 * folder runs its short jobs through the database worker. startCopy later sends each appended
 * entry, and showViewer keeps a single viewer window while it stays open.
 */
#include "app/AccessLogSetup.h"

#include "app/EventLog.h"
#include "audit/AccessDbCopy.h"
#include "audit/AccessLogWindow.h"
#include "core/AccessLog.h"
#include "database/DatabaseWorker.h"

#include <QSysInfo>

AccessLogSetup::AccessLogSetup(const QString &folder, EventLog *eventLog,
                               std::function<QString()> usuarioClient, DatabaseWorker *database,
                               QObject *parent)
    : QObject(parent)
    , m_log(new AccessLog(folder, this))
{
    m_log->setUserSource(std::move(usuarioClient));
    connect(m_log, &AccessLog::writeFailed, eventLog, [eventLog](const QString &message) {
        eventLog->add(QStringLiteral("Erro ao gravar o registro de acessos (%1); "
                                     "nova tentativa em seguida.")
                          .arg(message));
    });
    AccessLog::install(m_log);
    // Guarded pointer: once the worker is destroyed, a job the copy hands over is not run and its
    // done callback is not called.
    const QPointer<DatabaseWorker> worker = database;
    m_copy = new AccessDbCopy(
        folder,
        [worker](QObject *context, AccessDbCopy::ShortJob job, AccessDbCopy::ShortDone done) {
            if (worker)
                worker->runShort(context, std::move(job), std::move(done));
        },
        this);
}

AccessLogSetup::~AccessLogSetup()
{
    // Clears the installed writer in the destructor body, before QObject deletes the children,
    // m_log among them.
    AccessLog::install(nullptr);
}

void AccessLogSetup::startCopy()
{
    // UniqueConnection lets startCopy be called again without each appended entry being sent
    // twice. The direct send then covers what waited before the connection.
    connect(m_log, &AccessLog::appended, m_copy, &AccessDbCopy::send, Qt::UniqueConnection);
    m_copy->send();
}

AccessLogWindow *AccessLogSetup::showViewer(QWidget *parent)
{
    if (!m_window) {
        m_window = new AccessLogWindow(m_log->folder(), m_copy, parent);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setIdentity(QSysInfo::machineHostName(), AccessLog::loginName());
    } else {
        m_window->refresh();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}
