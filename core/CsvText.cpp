/*
 * Escapes one CSV field. A value a spreadsheet could run as a formula first gets a leading
 * apostrophe. The field is then quoted, with inner quotes doubled, only if it holds a separator, a
 * quote, a line break or whitespace at either edge.
 */
#include "core/CsvText.h"

#include <QRegularExpression>

namespace CsvText {

namespace {
bool looksLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first == QLatin1Char('=') || first == QLatin1Char('@') || first == QLatin1Char('\t')
        || first == QLatin1Char('\r'))
        return true;
    if (first != QLatin1Char('+') && first != QLatin1Char('-'))
        return false;
    // "+55 11 3333-4444" or "-1" are numbers, not formulas.
    static const QRegularExpression number(QStringLiteral("^[+-][0-9 ().-]*$"));
    // For example, "-1" matches the pattern and is left as is, while "+SUM(1)" fails it and is
    // marked.
    return !number.match(text).hasMatch();
}
} // namespace

QString escaped(const QString &raw)
{
    // The apostrophe is added before the quoting check, so "=a,b" becomes "'=a,b" wrapped in
    // quotes.
    const QString text = looksLikeFormula(raw) ? QLatin1Char('\'') + raw : raw;
    static const QRegularExpression special(QStringLiteral("[,;\"\\r\\n]|^\\s|\\s$"));
    if (!special.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace CsvText
