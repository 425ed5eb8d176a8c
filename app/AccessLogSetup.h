#pragma once

#include "settings/StartupSettings.h"

#include <QObject>
#include <QPointer>
#include <functional>

class AccessDbCopy;
class AccessLog;
class AccessLogWindow;
class DbJobThread;
class EventLog;
class QWidget;

// The access log as the program runs it: the writer installed for every
// subsystem, its failures in the event log, the copy into the archive's
// database on a connection of its own, and the viewer frmAcessos.
class AccessLogSetup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessLogSetup)

public:
    AccessLogSetup(const QString &folder, EventLog *eventLog,
                   std::function<QString()> usuarioClient, QObject *parent = nullptr);
    ~AccessLogSetup() override;

    AccessLog *log() const { return m_log; }
    AccessDbCopy *copy() const { return m_copy; }

    // The database values as start-up read them, for a connection like the
    // archive's.
    void setDatabase(const DatabaseSettings &settings);
    void setTls(bool enabled, const QString &caFile);
    // After start-up: the copy connects and sends what waits.
    void startCopy();
    // Opens frmAcessos, or brings the open one to the front.
    AccessLogWindow *showViewer(QWidget *parent);

private:
    AccessLog *m_log;
    DbJobThread *m_thread = nullptr;
    AccessDbCopy *m_copy = nullptr;
    QPointer<AccessLogWindow> m_window;
    DatabaseSettings m_settings;
    bool m_tls = false;
    QString m_caFile;
};
