/*
 * Keeps the state of the access log's copy into the database and drives its sending. send() hands
 * a batch job to the runner; finished() reads the four-value result back on this object's thread,
 * sets the state and either sends again, arms the single-shot retry or ends the round. Calls to
 * send() during a batch are remembered in m_again and run once it ends. compare() runs its own job
 * and reports through its callback without touching the state.
 */
#include "audit/AccessDbCopy.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAccessCopy, "vorlan.audit.copy")

namespace {
// Default pause before retrying after a failure; setRetryInterval changes it.
constexpr int kDefaultRetryMs = 30000;
}

AccessDbCopy::AccessDbCopy(const QString &folder, Runner runner, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_runner(std::move(runner))
    , m_retry(new QTimer(this))
{
    // One retry per failure: each failure starts the timer anew, and a send stops it.
    m_retry->setSingleShot(true);
    m_retry->setInterval(kDefaultRetryMs);
    connect(m_retry, &QTimer::timeout, this, &AccessDbCopy::send);
}

void AccessDbCopy::setRetryInterval(int milliseconds)
{
    m_retry->setInterval(milliseconds);
}

QString AccessDbCopy::stateText() const
{
    switch (m_state) {
    case State::On:
        return QStringLiteral("Cópia no banco de dados: ligada.");
    case State::Off:
        return QStringLiteral("Cópia no banco de dados: desligada (sem a tabela vorlan_acessos "
                              "ou sem permissão de inserir nela).");
    case State::Unreachable:
        return QStringLiteral("Cópia no banco de dados: aguardando o servidor (%1).")
            .arg(m_message);
    case State::Unknown:
        break;
    }
    // Unknown falls through to this text.
    return QStringLiteral("Cópia no banco de dados: ainda não verificada.");
}

void AccessDbCopy::send()
{
    if (!m_runner)
        return;
    // A call while a batch is out only asks for one more round; several such calls still give one.
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    m_again = false;
    // A pending retry is dropped, since this batch sends what it would.
    m_retry->stop();
    // The job captures a copy of the folder and not this, since it runs on the database's thread.
    const QString folder = m_folder;
    m_runner(
        this,
        [folder](RecordingsDb &db) {
            const auto r = AccessDbStatements::sendPending(db, folder);
            // Packed as outcome, sent count, more and message; finished() checks for exactly four
            // values.
            return QVariant(QVariantList { int(r.outcome), r.sent, r.more, r.message });
        },
        [this](const QVariant &result, const QString &error) { finished(result, error); });
}

void AccessDbCopy::finished(const QVariant &result, const QString &error)
{
    m_running = false;
    const QVariantList r = result.toList();
    // A runner error or a result of the wrong shape is treated as an unreachable server, and a
    // retry is armed.
    if (!error.isEmpty() || r.size() != 4) {
        setState(State::Unreachable, error);
        m_retry->start();
        Q_EMIT roundFinished();
        return;
    }
    const auto outcome = AccessDbStatements::Outcome(r.at(0).toInt());
    const bool more = r.at(2).toBool();
    // Off arms no retry.
    if (outcome == AccessDbStatements::Outcome::Off) {
        // Tried again with the next entry, or at the next start.
        setState(State::Off, r.at(3).toString());
    } else if (outcome == AccessDbStatements::Outcome::Failed) {
        setState(State::Unreachable, r.at(3).toString());
        m_retry->start();
    } else {
        // The state turns On only when at least one entry went out; a round that sent nothing
        // keeps the earlier state, even Unknown.
        if (r.at(1).toInt() > 0)
            setState(State::On, {});
        // More waiting or a call during the batch starts the next batch at once, and roundFinished
        // waits for the last one.
        if (more || m_again) {
            send();
            return;
        }
    }
    // After Off or Failed a call that came during the batch still runs.
    if (m_again) {
        send();
        return;
    }
    Q_EMIT roundFinished();
}

void AccessDbCopy::setState(State state, const QString &message)
{
    // Each state but On is logged on every call, even a repeated one; stateChanged is emitted only
    // when the state or its message differs.
    if (state != State::On)
        qCInfo(lcAccessCopy).noquote() << "access log copy:" << int(state) << message;
    if (state == m_state && message == m_message)
        return;
    m_state = state;
    m_message = message;
    Q_EMIT stateChanged();
}

void AccessDbCopy::compare(const QString &machine, const QString &login, CompareDone done)
{
    if (!m_runner)
        return;
    // Shared so that the job on the database's thread fills the same Comparison the callback
    // reads.
    auto result = std::make_shared<AccessDbStatements::Comparison>();
    const QString folder = m_folder;
    m_runner(
        this,
        [folder, machine, login, result](RecordingsDb &db) {
            *result = AccessDbStatements::compare(db, folder, machine, login);
            return QVariant(true);
        },
        [result, done = std::move(done)](const QVariant &, const QString &error) {
            // A runner error reports the comparison as unreadable with that error as its message.
            if (!error.isEmpty()) {
                result->readable = false;
                result->message = error;
            }
            done(*result);
        });
}
