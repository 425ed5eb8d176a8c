/*
 * Turns a playback position into a bracketed text mark for a comment, and finds which mark, if
 * any, covers a character position, reading it back to milliseconds. Hours in a mark may run to
 * four digits when read, so what text() writes can be read again by at().
 */
#include "archive/TimeMark.h"

#include <QRegularExpression>

namespace TimeMark {

QString text(qint64 milliseconds)
{
    // Negatives count as zero and milliseconds are cut off: 3725000 ms is 3725 s, h = 1, m = 2, s
    // = 5, giving "[1:02:05] ".
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    const qint64 h = seconds / 3600;
    const int m = int(seconds / 60 % 60);
    const int s = int(seconds % 60);
    const QString mmss
        = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QStringLiteral("[%1:%2] ").arg(h).arg(mmss) : QStringLiteral("[%1] ").arg(mmss);
}

std::optional<qint64> at(const QString &text, int position)
{
    // A position equal to the length is allowed: the cursor after the last character.
    if (position < 0 || position > text.size())
        return std::nullopt;
    // Only the stretch around the position is looked at: a comment may be long.
    static const QRegularExpression mark(
        QStringLiteral("\\[(?:(\\d{1,4}):)?([0-5]\\d):([0-5]\\d)\\]"));
    // The longest mark, "[hhhh:mm:ss]", has 12 characters, so a window from 16 before the
    // position, 32 long, holds any mark that touches it.
    const int from = qMax(0, position - 16);
    const QString window = text.mid(from, 32);
    auto it = mark.globalMatch(window);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = from + int(m.capturedStart());
        const int end = from + int(m.capturedEnd());
        // The position just after "]" still counts as inside the mark.
        if (position < start || position > end)
            continue;
        // "[1:02:05]" gives ((1×60+2)×60+5)×1000 = 3725000.
        const qint64 hours = m.captured(1).isEmpty() ? 0 : m.captured(1).toLongLong();
        return ((hours * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000;
    }
    return std::nullopt;
}

} // namespace TimeMark
