/*
 * Writes one access-log entry when each AccessScope is destroyed. Open scopes form a per-thread
 * stack through t_current and m_outer, so noteShown() reaches the innermost one. On a normal exit,
 * the result comes from the first failure shown, or, under expectDone(), from the first message of
 * any kind. When an exception ends the scope, its entry is parked in t_unwound until the next
 * shown message supplies the text; otherwise a zero-delay timer writes it with no text.
 */
#include "core/AccessScope.h"

#include "core/AccessLog.h"

#include <QTimer>
#include <exception>
#include <optional>

namespace {

struct Unwound
{
    QString acao;
    QString alvo;
    QJsonObject detalhe;
};

// The constructor pushes and the destructor pops, so scopes must end in reverse order of creation.
thread_local AccessScope *t_current = nullptr;
// The entry of a scope that a failure ended, until the failure is shown.
thread_local std::optional<Unwound> t_unwound;

void recordUnwound(const QString &message)
{
    if (!t_unwound)
        return;
    // The entry is cleared before it is recorded, so it is written at most once.
    const Unwound entry = std::move(*t_unwound);
    t_unwound.reset();
    AccessLog::record(entry.acao, entry.alvo, entry.detalhe, AccessLog::failed(message));
}

} // namespace

AccessScope::AccessScope(const QString &acao, const QString &alvo, const QJsonObject &detalhe)
    : m_acao(acao)
    , m_alvo(alvo)
    , m_detalhe(detalhe)
    , m_uncaught(std::uncaught_exceptions())
    , m_outer(t_current)
{
    t_current = this;
}

AccessScope::~AccessScope()
{
    t_current = m_outer;
    if (m_cancelled)
        return;
    // Comparing with the count taken at construction means that a scope opened and closed inside a
    // destructor during unwinding still counts as a normal exit.
    if (std::uncaught_exceptions() <= m_uncaught) {
        QString result = m_shown.isEmpty() ? AccessLog::ok() : AccessLog::failed(m_shown);
        // This applies only when no failure was shown: an expected action left undone becomes a
        // failure carrying the first message of any severity, possibly empty.
        if (m_expectDone && !m_done && m_shown.isEmpty())
            result = AccessLog::failed(m_notice);
        AccessLog::record(m_acao, m_alvo, m_detalhe, result);
        return;
    }
    // As nested scopes unwind, the inner scope's parked entry is written here without text and
    // this scope takes its place.
    recordUnwound(QString());
    t_unwound = Unwound { m_acao, m_alvo, m_detalhe };
    if (!m_shown.isEmpty()) {
        recordUnwound(m_shown);
        return;
    }
    // Caught somewhere that shows nothing: recorded without a text.
    QTimer::singleShot(0, [] { recordUnwound(QString()); });
}

void AccessScope::setTarget(const QString &alvo)
{
    m_alvo = alvo;
}

void AccessScope::set(const QString &key, const QJsonValue &value)
{
    m_detalhe.insert(key, value);
}

void AccessScope::cancel()
{
    m_cancelled = true;
}

void AccessScope::expectDone()
{
    m_expectDone = true;
}

void AccessScope::done()
{
    m_done = true;
}

void AccessScope::noteShown(const QString &message, bool isFailure)
{
    // A parked entry takes the message, even an Information one, and the open scope never sees it.
    if (t_unwound) {
        recordUnwound(message);
        return;
    }
    if (!t_current)
        return;
    if (isFailure && t_current->m_shown.isEmpty())
        t_current->m_shown = message;
    if (t_current->m_notice.isEmpty())
        t_current->m_notice = message;
}
