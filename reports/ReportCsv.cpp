/*
 * Writes a report as a CSV file in four blocks: the filter and totals as name/value rows, the
 * per-extension table, and the two weekday-by-hour maps. Rows accumulate in one byte array through
 * add, each formatted by CsvText::line. The whole array is then written at once to a QSaveFile,
 * which replaces the target only when committed. Any failure throws the error built by failed,
 * which carries the file's error text.
 */
#include "reports/ReportCsv.h"

#include "core/CsvText.h"
#include "core/SaveFileCommit.h"
#include "core/VorlanError.h"
#include "reports/ReportText.h"

#include <QSaveFile>

namespace ReportCsv {

namespace {
// Builds one per-extension row in the same column order as the table's header row. Counts are
// plain numbers, while times go through ReportText::duration.
QStringList figureRow(const QString &name, const CallFigures &f)
{
    return { name,
             QString::number(f.calls),
             QString::number(f.unanswered),
             ReportText::duration(f.totalSeconds),
             ReportText::duration(f.averageSeconds()),
             ReportText::duration(f.longestSeconds) };
}
} // namespace

void write(const ReportData &data, const QString &fileName)
{
    QSaveFile file(fileName);
    // A lambda, so the message reads file.errorString() at the moment of failure.
    auto failed = [&] {
        return VorlanError(QStringLiteral("Não foi possível gravar o arquivo %1: %2\r\n"
                                          "Nenhum arquivo foi gravado.")
                               .arg(fileName, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    // Everything is built in memory first, and nothing reaches the file until the single write at
    // the end.
    QByteArray out = CsvText::kByteOrderMark;
    auto add = [&](const QStringList &fields) {
        out += CsvText::line(fields);
    };

    const ReportFilter &f = data.filter;
    const CallFigures &t = data.totals;
    add({ QStringLiteral("Relatório"), QStringLiteral("Valor") });
    add({ QStringLiteral("Data inicial"), ReportText::date(f.from) });
    add({ QStringLiteral("Data final"), ReportText::date(f.to) });
    add({ QStringLiteral("Ramal"), f.extension.isEmpty() ? QStringLiteral("todos") : f.extension });
    // Plain numbers, so that a spreadsheet can sum them.
    add({ QStringLiteral("Ligações"), QString::number(t.calls) });
    add({ QStringLiteral("Não atendidas"), QString::number(t.unanswered) });
    add({ QStringLiteral("Tempo total"), ReportText::duration(t.totalSeconds) });
    add({ QStringLiteral("Média"), ReportText::duration(t.averageSeconds()) });
    add({ QStringLiteral("Mais longa"), ReportText::duration(t.longestSeconds) });
    add({ QStringLiteral("Sem duração"), QString::number(t.withoutDuration()) });
    // An empty line ends the figures block before the extension table.
    out += "\r\n";

    add({ QStringLiteral("Ramal"), QStringLiteral("Ligações"), QStringLiteral("Não atendidas"),
          QStringLiteral("Tempo total"), QStringLiteral("Média"), QStringLiteral("Mais longa") });
    for (const ExtensionFigures &e : data.extensions)
        add(figureRow(e.extension, e.figures));

    const QStringList days = ReportText::weekdayNames();
    const QStringList hours = ReportText::hourNames();
    auto map = [&](const QString &title, const auto &cells) {
        out += "\r\n";
        // Each map's header row is its title followed by the 24 hour names, so the columns line up
        // with the hour values below.
        add(QStringList { title } + hours);
        for (int d = 0; d < ReportData::kWeekdays; ++d) {
            QStringList row { days.at(d) };
            for (int h = 0; h < ReportData::kHours; ++h)
                row << QString::number(cells[d][h]);
            add(row);
        }
    };
    map(QStringLiteral("Ligações por dia e hora"), data.callsMap);
    map(QStringLiteral("Não atendidas por dia e hora"), data.unansweredMap);

    // A short write and a non-empty result from commit both throw. When nothing is committed,
    // QSaveFile discards its temporary file, so any file already at fileName is left as it was.
    if (file.write(out) != out.size() || !SaveFileCommit::commit(file).isEmpty())
        throw failed();
}

} // namespace ReportCsv
