#include "app/AccessLogSetup.h"

#include "app/EventLog.h"
#include "archive/RecordingsDb.h"
#include "audit/AccessDbCopy.h"
#include "audit/AccessLogWindow.h"
#include "audit/DbJobThread.h"
#include "core/AccessLog.h"

#include <QSysInfo>

AccessLogSetup::AccessLogSetup(const QString &folder, EventLog *eventLog,
                               std::function<QString()> usuarioClient, QObject *parent)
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
}

AccessLogSetup::~AccessLogSetup()
{
    AccessLog::install(nullptr);
    // The copy's jobs end before the thread that runs them.
    delete m_copy;
    delete m_thread;
}

void AccessLogSetup::setDatabase(const DatabaseSettings &settings)
{
    m_settings = settings;
}

void AccessLogSetup::setTls(bool enabled, const QString &caFile)
{
    m_tls = enabled;
    m_caFile = caFile;
}

void AccessLogSetup::startCopy()
{
    if (m_copy)
        return;
    m_thread = new DbJobThread(
        QStringLiteral("vorlan_acessos"),
        [settings = m_settings, tls = m_tls, caFile = m_caFile](RecordingsDb &db) {
            if (settings.host)
                db.setHost(*settings.host);
            if (settings.port)
                db.setPort(*settings.port);
            if (settings.user)
                db.setUser(*settings.user);
            if (settings.password)
                db.setPassword(*settings.password);
            if (settings.name)
                db.setDatabaseName(*settings.name);
            db.setTls(tls, caFile);
        });
    DbJobThread *thread = m_thread;
    m_copy = new AccessDbCopy(
        m_log->folder(),
        [thread](QObject *context, AccessDbCopy::ShortJob job, AccessDbCopy::ShortDone done) {
            thread->runShort(context, std::move(job), std::move(done));
        });
    connect(m_log, &AccessLog::appended, m_copy, &AccessDbCopy::send);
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
