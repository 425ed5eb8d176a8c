/*
 * Writes the listed access-log entries to a CSV file through a QSaveFile: a title row, then one
 * row per place of the index, each read back from its monthly file by offset and length and parsed
 * into an entry. The first failure stops the writing and returns its text; an empty string means
 * the file was committed.
 */
#include "audit/AccessCsv.h"

#include "audit/AccessLogIndex.h"
#include "audit/AccessLogModel.h"
#include "core/CsvText.h"
#include "core/SaveFileCommit.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <memory>
#include <vector>

namespace AccessCsv {

QString write(const AccessLogIndex &index, const QString &fileName)
{
    QSaveFile file(fileName);
    auto failed = [&] {
        // The error text is read when failed() is called, so it describes the step that just
        // failed.
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2\r\n"
                              "Nenhum arquivo foi gravado.")
            .arg(fileName, file.errorString());
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    auto writeLine = [&](const QStringList &fields) {
        const QByteArray line = fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
        // A short write counts as a failure of the whole file.
        return file.write(line) == line.size();
    };
    // Written before the title row, so the mark comes first in the file.
    file.write("\xEF\xBB\xBF");
    QStringList titles;
    for (int c = 0; c < AccessLogModel::Count; ++c)
        titles << CsvText::escaped(AccessLogModel::title(c));
    titles << CsvText::escaped(QStringLiteral("Id"));
    if (!writeLine(titles))
        return failed();
    // Each month's file stays open for the whole walk.
    std::vector<std::unique_ptr<QFile>> months;
    for (const QString &name : index.files()) {
        months.push_back(std::make_unique<QFile>(index.folder() + QLatin1Char('/') + name));
        months.back()->open(QIODevice::ReadOnly);
    }
    for (const AccessLogIndex::Place &place : index.places()) {
        // place.file indexes the months in the order of index.files(), the order they were opened;
        // std::vector::at throws on an index beyond them.
        QFile &month = *months.at(size_t(place.file));
        // A line whose seek fails is parsed from an empty array and its row is still written.
        const QByteArray line = month.seek(place.offset) ? month.read(place.length) : QByteArray();
        const AccessEntry e = AccessEntry::parse(line);
        QStringList fields;
        for (int c = 0; c < AccessLogModel::Count; ++c)
            fields << CsvText::escaped(AccessLogModel::cellText(e, c));
        // The id goes last, under the "Id" title added after the model's columns.
        fields << CsvText::escaped(e.id);
        if (!writeLine(fields))
            return failed();
    }
    // Any text the commit returns is taken as failure.
    if (!SaveFileCommit::commit(file).isEmpty())
        return failed();
    return {};
}

} // namespace AccessCsv
