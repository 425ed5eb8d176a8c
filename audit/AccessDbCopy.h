#pragma once

#include "audit/AccessDbStatements.h"

#include <QObject>
#include <QVariant>
#include <functional>

class QTimer;
class RecordingsDb;

// Sends the access log on to the table vorlan_acessos, one batch at a time,
// through a runner that executes each job on the database's own thread (the
// window never waits for the server). New lines are sent as they reach the
// disk; after a failure the copy tries again after a pause. Nothing of it
// goes to the event log: the viewer tells its state.
class AccessDbCopy final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessDbCopy)

public:
    using ShortJob = std::function<QVariant(RecordingsDb &db)>;
    using ShortDone = std::function<void(const QVariant &result, const QString &error)>;
    using Runner = std::function<void(QObject *context, ShortJob job, ShortDone done)>;

    enum class State { Unknown, On, Off, Unreachable };

    AccessDbCopy(const QString &folder, Runner runner, QObject *parent = nullptr);

    void setRetryInterval(int milliseconds);
    State state() const { return m_state; }
    // The viewer's line about the copy.
    QString stateText() const;
    bool isSending() const { return m_running; }

    using CompareDone = std::function<void(const AccessDbStatements::Comparison &)>;
    void compare(const QString &machine, const QString &login, CompareDone done);

public Q_SLOTS:
    // Sends what waits; a call while a batch is out runs once more after it.
    void send();

Q_SIGNALS:
    void stateChanged();
    // A round ended with nothing more to send or with a failure.
    void roundFinished();

private:
    void finished(const QVariant &result, const QString &error);
    void setState(State state, const QString &message);

    QString m_folder;
    Runner m_runner;
    QTimer *m_retry;
    State m_state = State::Unknown;
    QString m_message;
    bool m_running = false;
    bool m_again = false;
};
