/*
 * Writes the result list as ";"-separated text lines, one per row. exportedColumns looks up the
 * seven exported columns by name once, and lineOf fills a single reused QString for one row.
 * line() gives one row's text, and exportAll uses the same two helpers in a loop. exportAll first
 * loads every row, then appends each row's line through a LineAppender and asks the progress
 * callback whether to go on. At the end it copies the appender's count of lost lines and its first
 * failure into the Outcome.
 */
#include "archive/ResultExport.h"

#include "archive/RecordingsModel.h"
#include "core/Escreve.h"
#include "core/VorlanError.h"

#include <QStringList>

namespace ResultExport {

namespace {
// The exported columns, found once for a whole export.
QList<int> exportedColumns(const RecordingsModel &model)
{
    // column() throws VorlanError for a name the list lacks, so an export with a missing column
    // stops here, before any file is opened.
    static const char *const names[]
        = { "Ramal", "data", "hora", "duração", "número", "bilhete", "obs" };
    QList<int> columns;
    for (const char *name : names)
        columns << model.column(QString::fromUtf8(name));
    return columns;
}

// Builds into line, whose buffer a whole export reuses.
void lineOf(const RecordingsModel &model, const QList<int> &columns, int row, QString &line)
{
    // Emptying by resize(0) keeps the capacity from the previous row, so rows of similar length
    // allocate nothing new.
    line.resize(0);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Separators go only between columns: seven columns give six ";" and none at the end.
        if (i > 0)
            line += QLatin1Char(';');
        const QString text = model.displayText(row, columns.at(i));
        // A NULL value arrives as a null QString and is written as one blank, while an empty
        // non-null text adds nothing, so NULL reads "; ;" and empty reads ";;".
        if (text.isNull())
            line += QLatin1Char(' ');
        else
            line += text;
    }
}
} // namespace

QString Outcome::message(const QString &fileName) const
{
    // Only exactly one lost line takes the singular wording; any other count, 0 included, takes
    // the plural.
    const QString lost = linesNotWritten == 1
        ? QStringLiteral("1 linha não foi gravada")
        : QStringLiteral("%1 linhas não foram gravadas").arg(linesNotWritten);
    return QStringLiteral("A exportação para o arquivo %1 ficou incompleta: %2. Primeiro erro: %3")
        .arg(fileName, lost, firstFailure);
}

QString line(const RecordingsModel &model, int row)
{
    QString text;
    lineOf(model, exportedColumns(model), row, text);
    return text;
}

Outcome exportAll(RecordingsModel &model, const QString &fileName,
                  const std::function<bool(int, int)> &progress)
{
    if (!model.isOpen())
        throw VorlanError(QStringLiteral("Pesquisa: a lista de resultados está fechada."));
    // All rows are read before the loop, so total is fixed for the progress callback; a read
    // failure throws here, before the file is created.
    model.fetchAllRows();
    const QList<int> columns = exportedColumns(model);
    const int total = model.rowCount();
    // One write per row as Escreve makes it, on a file kept open between rows.
    LineAppender file(fileName);
    QString text;
    text.reserve(128);
    Outcome outcome;
    for (int row = 0; row < total; ++row) {
        lineOf(model, columns, row, text);
        file.append(text);
        // last is set after the append, so a stop requested after row 4 leaves last = 4 with five
        // rows passed to the file; with no rows it stays -1.
        outcome.last = row;
        // The callback counts from 1: after row 0 it receives (1, total).
        if (progress && !progress(row + 1, total))
            break;
    }
    // Lost lines never stop the loop; they are only collected here, after the walk.
    outcome.linesNotWritten = file.linesNotWritten();
    outcome.firstFailure = file.firstFailure();
    return outcome;
}

} // namespace ResultExport
