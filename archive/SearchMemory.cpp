/*
 * Saves and restores the last search's inputs through SettingsStore, one named value per field.
 * remember writes the kind as a number, the dates as yyyy-MM-dd, both times and the text cut to
 * kMaxTextLength; any exception is only logged. recall starts from the caller's defaults and
 * replaces a field only when its stored value reads and passes its check. readOptional turns a
 * failed read into an empty string, and every check in recall rejects an empty string, so an
 * unreadable value acts as an absent one.
 */
#include "archive/SearchMemory.h"

#include "archive/SearchStatement.h"
#include "settings/SettingsStore.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <exception>

Q_LOGGING_CATEGORY(lcSearchMemory, "vorlan.archive.memory")

namespace SearchMemory {

namespace {
const QString kKind = QStringLiteral("UltimaPesquisa");
const QString kFrom = QStringLiteral("UltimaDataInicial");
const QString kTo = QStringLiteral("UltimaDataFinal");
const QString kHora = QStringLiteral("UltimaHoraInicial");
const QString kHora1 = QStringLiteral("UltimaHoraFinal");
const QString kText = QStringLiteral("UltimoTexto");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QString readOptional(const SettingsStore &store, const QString &name)
{
    try {
        return store.read(name);
    } catch (const std::exception &e) {
        // Only std::exception is caught; the warning names the value that failed.
        qCWarning(lcSearchMemory) << name << "not read:" << e.what();
        return {};
    }
}

bool isTimeText(const QString &text)
{
    // One colon with up to two digits or blanks on each side: "08:30", " 8:  " and ":" pass;
    // "8:30:00" and "" fail.
    static const QRegularExpression time(QStringLiteral("^[0-9 ]{0,2}:[0-9 ]{0,2}$"));
    return time.match(text).hasMatch();
}
} // namespace

void remember(const SearchInputs &inputs)
{
    try {
        const SettingsStore store;
        store.write(kKind, QString::number(inputs.kind));
        store.write(kFrom, inputs.from.toString(kDateFormat));
        store.write(kTo, inputs.to.toString(kDateFormat));
        store.write(kHora, inputs.hora);
        store.write(kHora1, inputs.hora1);
        // The cut keeps the stored text within the length recall accepts, so a long search text
        // still comes back, shortened.
        store.write(kText, inputs.value.left(kMaxTextLength));
    } catch (const std::exception &e) {
        qCWarning(lcSearchMemory) << "search not remembered:" << e.what();
    }
}

SearchInputs recall(const SearchInputs &defaults)
{
    SearchInputs out = defaults;
    const SettingsStore store;
    // With no settings key at all nothing is read, and the defaults come back unchanged.
    if (!store.keyExists())
        return out;
    bool ok = false;
    const int kind = readOptional(store, kKind).toInt(&ok);
    // A number outside 0 to KindCount - 1, or text that is no number, keeps the default kind.
    if (ok && kind >= 0 && kind < SearchStatement::KindCount)
        out.kind = kind;
    const QDate from = QDate::fromString(readOptional(store, kFrom), kDateFormat);
    const QDate to = QDate::fromString(readOptional(store, kTo), kDateFormat);
    // Each date replaces its default on its own; an invalid from does not stop a valid to from
    // being used.
    if (from.isValid())
        out.from = from;
    if (to.isValid())
        out.to = to;
    const QString hora = readOptional(store, kHora);
    const QString hora1 = readOptional(store, kHora1);
    if (isTimeText(hora))
        out.hora = hora;
    if (isTimeText(hora1))
        out.hora1 = hora1;
    const QString text = readOptional(store, kText);
    // An empty stored text keeps the default rather than clearing the field.
    if (!text.isEmpty() && text.size() <= kMaxTextLength)
        out.value = text;
    return out;
}

} // namespace SearchMemory
