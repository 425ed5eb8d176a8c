/*
 * Maps each Look to a fixed pair of background and text colours and to a Portuguese label. It also
 * computes the WCAG contrast ratio between two colours, the measure that kMinContrast sets at 7
 * for these pairs. Both switches cover all nine Looks.
 */
#include "monitor/wallboard/WallboardTheme.h"

#include <algorithm>
#include <cmath>

namespace WallboardTheme {

Colours colours(Look look)
{
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor black(0x00, 0x00, 0x00);
    switch (look) {
    case Look::Free:
        return { QColor(0x0B, 0x3B, 0x24), white };
    case Look::InCall:
        return { QColor(0x6B, 0x0F, 0x1A), white };
    case Look::OverTime:
        return { QColor(0xFF, 0x8A, 0x8A), black };
    case Look::OverTimeDark:
        return { QColor(0x2E, 0x04, 0x08), white };
    case Look::Idle:
        return { QColor(0xFF, 0xE0, 0x66), black };
    case Look::IdleDark:
        return { QColor(0x33, 0x2B, 0x00), white };
    case Look::Disabled:
        return { QColor(0x33, 0x33, 0x33), QColor(0xE0, 0xE0, 0xE0) };
    case Look::AgentCalling:
        return { QColor(0x1E, 0x2A, 0x78), white };
    case Look::Window:
        return { QColor(0x10, 0x10, 0x10), QColor(0xF2, 0xF2, 0xF2) };
    }
    // Only reached by a value outside the enum, which gets white on black.
    return { black, white };
}

QString name(Look look)
{
    switch (look) {
    case Look::Free:
        return QStringLiteral("livre");
    case Look::InCall:
        return QStringLiteral("em ligação");
    case Look::OverTime:
        return QStringLiteral("tempo excedido (aceso)");
    case Look::OverTimeDark:
        return QStringLiteral("tempo excedido (apagado)");
    case Look::Idle:
        return QStringLiteral("ocioso (aceso)");
    case Look::IdleDark:
        return QStringLiteral("ocioso (apagado)");
    case Look::Disabled:
        return QStringLiteral("desabilitado");
    case Look::AgentCalling:
        return QStringLiteral("usuário chamando");
    case Look::Window:
        return QStringLiteral("janela");
    }
    // A value outside the enum has no name.
    return {};
}

namespace {
double channel(int value)
{
    // Turns an 8-bit sRGB component into linear light: the dark end is a straight line, the rest a
    // 2.4 power curve. 0 gives 0 and 255 gives 1.
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    // Converts colours held in other specs to RGB first; alpha is not read.
    const QColor rgb = c.toRgb();
    // Relative luminance weights green most and blue least, so white gives 1 and black 0.
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green())
        + 0.0722 * channel(rgb.blue());
}
} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour is always on top, so the order of a and b does not matter. White on black
    // gives 1.05 / 0.05 = 21; a colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace WallboardTheme
