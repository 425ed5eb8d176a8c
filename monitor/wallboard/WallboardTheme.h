#pragma once

#include <QColor>
#include <QString>

// The wallboard's own dark theme. The board's reds and greens cannot carry
// a text at 7:1 (WCAG AAA), so the wallboard does not copy them: each state
// has one listed background with the text colour that reaches at least 7:1
// on it. A blinking alarm alternates its lit colour with a dark one of the
// same hue, in step with the row's lamp.
namespace WallboardTheme {

enum class Look {
    Free, // "Aguardando", no alarm
    InCall, // "Gravando"
    OverTime, // maximum call time passed: lamp lit
    OverTimeDark, // same, lamp at rest
    Idle, // idle alarm: lamp lit
    IdleDark, // same, lamp at rest
    Disabled, // "Desabilitado"
    AgentCalling, // the agent called the supervisor
    Window, // the window, the summary band and the clock
};
inline constexpr int kLooks = 9;

struct Colours
{
    QColor background;
    QColor text;
};

Colours colours(Look look);
QString name(Look look);

// The WCAG contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

inline constexpr double kMinContrast = 7.0;

} // namespace WallboardTheme
