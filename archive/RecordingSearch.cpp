/*
 * Builds and runs the recordings search. run() checks the kind, turns the Hora texts into time
 * parameters bounded to whole minutes, binds the dates the kind uses and hands the statement to
 * open(). open() closes the model's list, keeps the statement and values for refresh(), and
 * streams the result into the model. Kind PorDataGeral gets a second statement form when the first
 * throws VorlanError. The database's before-statement hook makes the model read its pending rows
 * before any other statement runs on the connection.
 */
#include "archive/RecordingSearch.h"

#include "database/RecordingsDb.h"
#include "archive/RecordingsModel.h"
#include "database/ResultStream.h"
#include "archive/SearchStatement.h"
#include "core/TimeText.h"
#include "core/VorlanError.h"

#include <QPointer>
#include <QTime>

namespace {
QTime timeParameter(const QString &text)
{
    // The parser gives seconds since midnight. A text it cannot read throws VorlanError, and
    // open() is never reached.
    const std::optional<int> seconds = TimeText::parseTimeOfDay(text);
    if (!seconds)
        throw VorlanError(QStringLiteral("'%1' não é um horário válido.").arg(text));
    return QTime::fromMSecsSinceStartOfDay(*seconds * 1000);
}
} // namespace

RecordingSearch::RecordingSearch(RecordingsDb *db, RecordingsModel *model, Notifier notify)
    : m_db(db)
    , m_model(model)
    , m_notify(std::move(notify))
{
    // A comment saved while a large list still streams in waits for its
    // last row rather than losing the rest of the list.
    // The page may outlive either one, hence the guard.
    m_db->setBeforeStatement([model = QPointer<RecordingsModel>(model)] {
        if (model)
            model->finishReading();
    });
}

QString RecordingSearch::lastStatement() const
{
    return m_statement;
}

QVariantMap RecordingSearch::lastValues() const
{
    return m_values;
}

void RecordingSearch::open(const QString &statement, const QVariantMap &values)
{
    // Closing first drops any stream still reading, so the connection is free when stream() runs
    // the new statement. The statement and values are kept even if stream() or openList() then
    // throws.
    m_model->closeList();
    m_statement = statement;
    m_values = values;
    m_model->openList(m_db->stream(statement, values));
}

void RecordingSearch::run(const SearchInputs &in)
{
    using namespace SearchStatement;
    // A kind outside 0 to KindCount-1 only gets a message, and nothing is run.
    if (in.kind < 0 || in.kind >= KindCount) {
        m_notify(QStringLiteral("Selecione um tipo de Relatório."));
        return;
    }
    // For example, hora "08:00" and hora1 "17:30" become 08:00:00 and 17:30:59, so the last chosen
    // minute counts in full.
    const QString horaIni = in.hora + QStringLiteral(":00");
    const QString horaFin = in.hora1 + QStringLiteral(":59");
    // This is only a message: the statement is still attempted.
    if (in.kind == PorDataGeral && !m_db->isConnected())
        m_notify(QStringLiteral("Esta Desconectado"));

    // fallback picks the statement form. Time and date parameters are bound only for kinds whose
    // statement uses them.
    auto attempt = [&](bool fallback) {
        m_model->closeList();
        const QString text = statement(in.kind, in.value, fallback);
        QVariantMap values;
        if (usesTimes(in.kind)) {
            values.insert(QStringLiteral("pHoraIni"), timeParameter(horaIni));
            values.insert(QStringLiteral("pHoraFin"), timeParameter(horaFin));
        }
        if (usesDates(in.kind)) {
            values.insert(QStringLiteral("pInicial"), in.from);
            values.insert(QStringLiteral("pFinal"), in.to);
        }
        open(text, values);
    };

    if (in.kind == PorDataGeral) {
        // A database without the column busy fails the first form.
        try {
            attempt(false);
            return;
        } catch (const VorlanError &) {
            // The failed first form leaves the list closed before the second form runs. A
            // VorlanError from the second form goes to the caller.
            m_model->closeList();
        }
        attempt(true);
        return;
    }
    attempt(false);
}

void RecordingSearch::refresh()
{
    // Nothing runs until a first statement has been opened.
    if (m_statement.isEmpty())
        return;
    open(m_statement, m_values);
}
