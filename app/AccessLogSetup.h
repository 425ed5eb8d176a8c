#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class AccessDbCopy;
class AccessLog;
class AccessLogWindow;
class DatabaseWorker;
class EventLog;
class QWidget;

// The access log as the program runs it: the writer installed for every
// subsystem, its failures in the event log, the copy into the archive's
// database through the database worker, and the viewer frmAcessos.
class AccessLogSetup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessLogSetup)

public:
    AccessLogSetup(const QString &folder, EventLog *eventLog,
                   std::function<QString()> usuarioClient, DatabaseWorker *database,
                   QObject *parent = nullptr);
    ~AccessLogSetup() override;

    AccessLog *log() const { return m_log; }
    AccessDbCopy *copy() const { return m_copy; }

    // After start-up read the database values: the copy sends what waits,
    // then every new entry.
    void startCopy();
    // Opens frmAcessos, or brings the open one to the front.
    AccessLogWindow *showViewer(QWidget *parent);

private:
    AccessLog *m_log;
    AccessDbCopy *m_copy;
    QPointer<AccessLogWindow> m_window;
};
