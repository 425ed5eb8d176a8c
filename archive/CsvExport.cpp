/*
 * Writes the result list as CSV through QSaveFile. It loads every row, writes a line of escaped
 * titles, then one line of escaped fields per row, and commits only at the end. A cancel or any
 * failure leaves the target as it was.
 */
#include "archive/CsvExport.h"

#include "archive/RecordingsModel.h"
#include "core/CsvText.h"
#include "core/SaveFileCommit.h"
#include "core/VorlanError.h"

#include <QSaveFile>
#include <QStringList>

namespace CsvExport {

QString escaped(const QString &raw)
{
    return CsvText::escaped(raw);
}

QString field(const QVariant &value)
{
    if (value.isNull())
        return {};
    return escaped(RecordingsModel::displayText(value));
}

bool write(RecordingsModel &model, const QString &fileName, const QList<Column> &columns,
           const std::function<bool(int, int)> &progress)
{
    if (!model.isOpen())
        throw VorlanError(QStringLiteral("Pesquisa: a lista de resultados está fechada."));
    // Fetching first makes rowCount() below count the whole list, not only the rows loaded so far.
    model.fetchAllRows();
    QSaveFile file(fileName);
    // With no reason given, the save file's own error string is used, for example why open()
    // failed.
    auto failed = [&](const QString &reason = {}) {
        return WriteFailure(QStringLiteral("Não foi possível gravar o arquivo %1: %2\r\n"
                                           "Nenhum arquivo foi gravado.")
                                .arg(fileName, reason.isEmpty() ? file.errorString() : reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    auto writeLine = [&](const QStringList &fields) {
        const QByteArray line = fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
        if (file.write(line) != line.size())
            throw failed();
    };
    // The byte-order mark goes first, ahead of the title line.
    file.write(CsvText::kByteOrderMark);
    QStringList titles;
    for (const Column &c : columns)
        titles << escaped(c.second);
    writeLine(titles);
    const int total = model.rowCount();
    for (int row = 0; row < total; ++row) {
        QStringList fields;
        for (const Column &c : columns)
            fields << field(model.data(model.index(row, c.first), Qt::EditRole));
        writeLine(fields);
        // Called after each row. A false return cancels the save file, and nothing reaches the
        // target.
        if (progress && !progress(row + 1, total)) {
            file.cancelWriting();
            return false;
        }
    }
    const QString reason = SaveFileCommit::commit(file);
    if (!reason.isEmpty())
        throw failed(reason);
    return true;
}

} // namespace CsvExport
