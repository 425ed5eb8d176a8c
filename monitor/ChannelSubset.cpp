/*
 * Parses and prints the supervisor's channel set, kept as forty bits where bit n-1 stands for
 * channel n. parse splits the text at commas and reads each item as a number or a range through
 * readNumber. It refuses the whole text at the first bad item, with a reason. text writes the set
 * back as ranges and single numbers. with and without return changed copies and ignore numbers
 * outside 1..40.
 */
#include "monitor/ChannelSubset.h"

#include <QStringList>

namespace {

bool isBlank(QChar c)
{
    // Only space and tab count as blanks; a line break is refused as unrecognised text.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Reads a channel number at pos (ASCII digits only, blanks around it
// skipped). Returns -1 when there is no number there, 0 when it is outside
// 1..40 (a long run of digits included, without overflowing).
int readNumber(const QString &text, qsizetype &pos)
{
    while (pos < text.size() && isBlank(text.at(pos)))
        ++pos;
    const qsizetype start = pos;
    int value = 0;
    while (pos < text.size() && text.at(pos) >= QLatin1Char('0')
           && text.at(pos) <= QLatin1Char('9')) {
        // The value stops growing once past 40, so a long run cannot overflow. "123" reads 1, 12,
        // 123 and is then out of range, giving 0.
        if (value <= Channels::kCount)
            value = value * 10 + (text.at(pos).unicode() - '0');
        ++pos;
    }
    // With no digit, pos has still moved past leading blanks; parse uses that to tell an empty
    // item from stray text.
    if (pos == start)
        return -1;
    while (pos < text.size() && isBlank(text.at(pos)))
        ++pos;
    return value >= 1 && value <= Channels::kCount ? value : 0;
}

QString quoted(const QString &text)
{
    // The reason quotes what the user typed, cut short: it sits beside a field.
    const QString item = text.trimmed();
    // Items longer than 20 characters are cut to 20 and an ellipsis.
    return QStringLiteral("\"%1\"").arg(item.size() > 20 ? item.left(20) + QStringLiteral("…")
                                                         : item);
}

} // namespace

ChannelSubset::ChannelSubset()
{
    m_channels.set();
}

ChannelSubset::Parsed ChannelSubset::parse(const QString &text)
{
    ChannelSubset subset;
    // Blank or empty text keeps the default of all forty; past this point the set starts empty and
    // each item adds to it.
    bool blank = true;
    for (QChar c : text)
        blank = blank && isBlank(c);
    if (blank)
        return { subset, {} };
    subset.m_channels.reset();
    const QStringList items = text.split(QLatin1Char(','));
    for (const QString &item : items) {
        qsizetype pos = 0;
        const int first = readNumber(item, pos);
        // Nothing but blanks between commas: "1,,3", or the empty last item of "5,".
        if (first < 0 && pos >= item.size())
            return { std::nullopt, QStringLiteral("Falta um canal entre as vírgulas.") };
        if (first < 0)
            return { std::nullopt, QStringLiteral("Texto não reconhecido: %1.").arg(quoted(item)) };
        // Only the part before the dash is quoted, so "50-60" is reported as "50".
        if (first == 0)
            return { std::nullopt,
                     QStringLiteral("Canal fora de 1 a 40: %1.")
                         .arg(quoted(item.section(QLatin1Char('-'), 0, 0))) };
        int last = first;
        // readNumber skips the blanks around the dash, so "3 - 7" reads as the range 3..7.
        if (pos < item.size() && item.at(pos) == QLatin1Char('-')) {
            ++pos;
            last = readNumber(item, pos);
            if (last < 0)
                return { std::nullopt,
                         QStringLiteral("Texto não reconhecido: %1.").arg(quoted(item)) };
            if (last == 0)
                return { std::nullopt,
                         QStringLiteral("Canal fora de 1 a 40: %1.")
                             .arg(quoted(item.section(QLatin1Char('-'), 1))) };
        }
        // Anything left over, such as "3x" or "1-2-3", refuses the item.
        if (pos < item.size())
            return { std::nullopt, QStringLiteral("Texto não reconhecido: %1.").arg(quoted(item)) };
        // "9-3" is refused, suggesting "3-9".
        if (last < first)
            return { std::nullopt,
                     QStringLiteral("Intervalo invertido: %1 (escreva %2-%3).")
                         .arg(quoted(item))
                         .arg(last)
                         .arg(first) };
        // Overlaps and repeats are accepted: a bit set twice stays set.
        for (int n = first; n <= last; ++n)
            subset.m_channels.set(n - 1);
    }
    return { subset, {} };
}

bool ChannelSubset::contains(int channel) const
{
    return channel >= 1 && channel <= Channels::kCount && m_channels.test(channel - 1);
}

ChannelSubset ChannelSubset::with(int channel) const
{
    ChannelSubset s = *this;
    if (channel >= 1 && channel <= Channels::kCount)
        s.m_channels.set(channel - 1);
    return s;
}

ChannelSubset ChannelSubset::without(int channel) const
{
    ChannelSubset s = *this;
    if (channel >= 1 && channel <= Channels::kCount)
        s.m_channels.reset(channel - 1);
    return s;
}

QString ChannelSubset::text() const
{
    if (isAll())
        return {};
    QStringList parts;
    int n = 1;
    while (n <= Channels::kCount) {
        if (!contains(n)) {
            ++n;
            continue;
        }
        int last = n;
        // The run grows while the next channel is in the set. {1..10, 15} prints "1-10,15", and a
        // pair 4,5 prints "4-5".
        while (last < Channels::kCount && contains(last + 1))
            ++last;
        parts.append(last == n ? QString::number(n) : QStringLiteral("%1-%2").arg(n).arg(last));
        n = last + 1;
    }
    return parts.join(QLatin1Char(','));
}
