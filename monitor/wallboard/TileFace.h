#pragma once

#include <QFont>
#include <QRect>
#include <QString>

// What goes where on a wallboard tile of a given size, and in which fonts:
// the number and the name on the first line, the state on the second, the
// duration on the third. The number and the duration take about half of
// the tile's height. Every font is the largest that holds the widest text
// its line can show (two digits, "Desabilitado", "00:00:00" in the widest
// digit) inside its box, so nothing is cut at any size; the name is elided.
struct TileFace
{
    static constexpr int kMinNamePixels = 7;

    QFont numberFont;
    QFont nameFont;
    QFont stateFont;
    QFont timerFont;
    QRect numberRect;
    QRect nameRect;
    QRect stateRect;
    QRect timerRect;

    static TileFace forSize(const QSize &tile, const QFont &base);

    // The largest pixel size of base, at most box's height, whose line
    // height and whose advance of every text fit box. A box too small for
    // one pixel gives a font of pixel size 1 (the caller draws nothing).
    static QFont fit(const QFont &base, const QStringList &texts, const QSize &box);
    static bool fits(const QFont &font, const QStringList &texts, const QSize &box);

    // "88:88:88" in the font's widest digit.
    static QString widestTime(const QFont &font);
    static QString widestNumber(const QFont &font);
    static QStringList stateTexts();
};
