#pragma once

#include <QJsonObject>
#include <QString>

// One action's access-log entry, made when the scope ends, with its result:
// "ok"; or "erro: " and the text of the first error or notice the
// supervisor was shown meanwhile; or, when a failure ends the action, the
// text the general error report shows for it right after. A handler opens
// one at its top and fills in what it learns on the way.
class AccessScope final
{
    Q_DISABLE_COPY_MOVE(AccessScope)

public:
    explicit AccessScope(const QString &acao, const QString &alvo = {},
                         const QJsonObject &detalhe = {});
    ~AccessScope();

    void setTarget(const QString &alvo);
    void set(const QString &key, const QJsonValue &value);
    // Nothing was done (a dialog was cancelled): no entry.
    void cancel();
    // For an action that may end early with a mere notice: the entry is "ok"
    // only once done() was called, else "erro: " with the notice shown.
    void expectDone();
    void done();

    // Called by the general error report for every message it shows.
    static void noteShown(const QString &message, bool isFailure);

private:
    QString m_acao;
    QString m_alvo;
    QJsonObject m_detalhe;
    QString m_shown;
    QString m_notice;
    bool m_cancelled = false;
    bool m_expectDone = false;
    bool m_done = false;
    int m_uncaught = 0;
    AccessScope *m_outer = nullptr;
};
