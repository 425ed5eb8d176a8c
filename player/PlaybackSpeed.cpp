/*
 * Keeps the offered speeds in one fixed table of label and factor, slowest first, and answers
 * every question by position in it, so a label from texts() maps back through indexOf() and an
 * index maps to its factor.
 */
#include "player/PlaybackSpeed.h"

#include <QtGlobal>
#include <array>

namespace {
struct Speed
{
    const char *text;
    double factor;
};
constexpr std::array<Speed, 6> kSpeeds { { { "0,5x", 0.5 },
                                           { "0,75x", 0.75 },
                                           { "1x", 1.0 },
                                           { "1,25x", 1.25 },
                                           { "1,5x", 1.5 },
                                           { "2x", 2.0 } } };
} // namespace

namespace PlaybackSpeed {

QStringList texts()
{
    QStringList list;
    for (const Speed &s : kSpeeds)
        list.append(QLatin1String(s.text));
    return list;
}

int count()
{
    return int(kSpeeds.size());
}

int normalIndex()
{
    // Position of the 1.0 entry in kSpeeds; it has to move with that entry if the table changes.
    return 2;
}

double factor(int index)
{
    // Any index outside the table, such as -1 from indexOf, plays at normal speed.
    return index >= 0 && index < count() ? kSpeeds[size_t(index)].factor : 1.0;
}

int indexOf(const QString &text)
{
    for (int i = 0; i < count(); ++i) {
        if (text == QLatin1String(kSpeeds[size_t(i)].text))
            return i;
    }
    return -1;
}

int stepped(int index, int step)
{
    // Clamped, not wrapped: from index 5 (2x), a step of +1 stays at 5.
    return qBound(0, index + step, count() - 1);
}

} // namespace PlaybackSpeed
