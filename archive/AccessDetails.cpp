/*
 * Turns the archive's actions into the small JSON objects and target texts that the access log
 * keeps. Search inputs are copied field by field, with dates in ISO form. A recording row is read
 * from the open result list column by column, and any cell that cannot be read becomes an empty
 * text. A comment change keeps only the two lengths and a SHA-256 of the new text.
 */
#include "archive/AccessDetails.h"

#include "archive/RecordingLocation.h"
#include "archive/RecordingSearch.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchStatement.h"
#include "core/VorlanError.h"

#include <QCryptographicHash>

namespace AccessDetails {

namespace {
// Reads one cell as display text; a NULL cell gives an empty string, so the log shows nothing
// rather than a placeholder.
QString valueText(const RecordingsModel &model, int row, const char *column)
{
    try {
        const QVariant v = model.value(row, QString::fromUtf8(column));
        return v.isNull() ? QString() : RecordingsModel::displayText(v);
    } catch (const VorlanError &) {
        return {}; // a closed list, or a column the archive lacks
    }
}
} // namespace

QString searchTarget(const SearchInputs &inputs)
{
    // A kind outside 0..KindCount-1 names no search type, so the target is empty and no
    // out-of-range name is looked up.
    return inputs.kind >= 0 && inputs.kind < SearchStatement::KindCount
        ? SearchStatement::kindName(inputs.kind)
        : QString();
}

QJsonObject search(const SearchInputs &inputs)
{
    // An invalid date gives an empty ISO text; hora and hora1 are stored as typed.
    return { { QStringLiteral("tipo"), searchTarget(inputs) },
             { QStringLiteral("valor"), inputs.value },
             { QStringLiteral("data_inicial"), inputs.from.toString(Qt::ISODate) },
             { QStringLiteral("data_final"), inputs.to.toString(Qt::ISODate) },
             { QStringLiteral("hora_inicial"), inputs.hora },
             { QStringLiteral("hora_final"), inputs.hora1 } };
}

QString recordingTarget(const RecordingsModel &model, int row)
{
    // The row checks match recording(), so a closed list or a row past the end gives an empty
    // target, e.g. row 5 of a 5-row list.
    if (!model.isOpen() || row < 0 || row >= model.rowCount())
        return {};
    return valueText(model, row, "id");
}

QJsonObject recording(const RecordingsModel &model, int row)
{
    if (!model.isOpen() || row < 0 || row >= model.rowCount())
        return {};
    // Only the file name part of path is kept, not its folder.
    return { { QStringLiteral("id"), valueText(model, row, "id") },
             { QStringLiteral("ramal"), valueText(model, row, "ramal") },
             { QStringLiteral("data"), valueText(model, row, "data") },
             { QStringLiteral("hora"), valueText(model, row, "hora") },
             { QStringLiteral("arquivo"),
               RecordingLocation::fileNamePart(valueText(model, row, "path")) } };
}

QJsonObject comment(const QString &before, const QString &after)
{
    // Lengths are in UTF-16 code units, as QString::size counts them, while the hash is taken over
    // the UTF-8 bytes: "ação" counts 4 but is hashed as 6 bytes. The hex digest is 64 lower-case
    // characters.
    return {
        { QStringLiteral("tamanho_antes"), before.size() },
        { QStringLiteral("tamanho_depois"), after.size() },
        { QStringLiteral("sha256"),
          QString::fromLatin1(
              QCryptographicHash::hash(after.toUtf8(), QCryptographicHash::Sha256).toHex()) }
    };
}

} // namespace AccessDetails
