#include "monitor/wallboard/TileFace.h"

#include <QFontMetrics>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
QChar widestDigit(const QFont &font)
{
    const QFontMetrics metrics(font);
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    }
    return widest;
}

int textWidth(const QFontMetrics &metrics, const QString &text)
{
    // The ink may reach past the advance (a bold or italic last glyph).
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
}
} // namespace

QString TileFace::widestTime(const QFont &font)
{
    const QString two(2, widestDigit(font));
    return two + QLatin1Char(':') + two + QLatin1Char(':') + two;
}

QString TileFace::widestNumber(const QFont &font)
{
    return QString(2, widestDigit(font));
}

QStringList TileFace::stateTexts()
{
    return { QStringLiteral("Aguardando"), QStringLiteral("Gravando"),
             QStringLiteral("Desabilitado") };
}

bool TileFace::fits(const QFont &font, const QStringList &texts, const QSize &box)
{
    const QFontMetrics metrics(font);
    if (metrics.height() > box.height())
        return false;
    for (const QString &text : texts) {
        if (textWidth(metrics, text) > box.width())
            return false;
    }
    return true;
}

QFont TileFace::fit(const QFont &base, const QStringList &texts, const QSize &box)
{
    // Text scales with the pixel size, so one measure at a reference size
    // (kept per font and texts) gives the size that fits; the check at that
    // size catches the rounding of small sizes. A new size costs a font
    // engine, so a resize measures a handful of sizes, not dozens.
    constexpr int kReference = 100;
    struct PerPixel
    {
        double height;
        double width;
    };
    static QHash<QString, PerPixel> measured;
    const QString key = base.key() + QLatin1Char('\n') + texts.join(QLatin1Char('\n'));
    auto found = measured.constFind(key);
    if (found == measured.cend()) {
        QFont reference = base;
        reference.setPixelSize(kReference);
        const QFontMetrics metrics(reference);
        int widest = 1;
        for (const QString &text : texts)
            widest = std::max(widest, textWidth(metrics, text));
        if (measured.size() > 256)
            measured.clear();
        found = measured.insert(
            key,
            { double(std::max(1, metrics.height())) / kReference, double(widest) / kReference });
    }
    int size = int(std::floor(std::min(box.height() / found->height, box.width() / found->width)));
    size = std::clamp(size, 1, std::max(1, box.height()));
    QFont font = base;
    font.setPixelSize(size);
    while (size > 1 && !fits(font, texts, box)) {
        --size;
        font.setPixelSize(size);
    }
    return font;
}

TileFace TileFace::forSize(const QSize &tile, const QFont &base)
{
    TileFace face;
    const int pad = std::max(1, int(std::lround(std::min(tile.width(), tile.height()) * 0.06)));
    const QRect inner = QRect(QPoint(0, 0), tile).adjusted(pad, pad, -pad, -pad);
    const int h = std::max(0, inner.height());
    const int gap = int(std::lround(h * 0.05));
    const int top = int(std::lround(h * 0.31));
    const int state = int(std::lround(h * 0.22));
    const int timer = std::max(0, h - top - state - 2 * gap);

    QFont bold = base;
    bold.setBold(true);
    QFont plain = base;
    plain.setBold(false);

    // The number takes what two digits need, up to a third of the width.
    const QSize numberBox(std::max(0, inner.width() / 3), top);
    face.numberFont = fit(bold, { widestNumber(bold) }, numberBox);
    const int numberWidth = std::min(
        numberBox.width(), textWidth(QFontMetrics(face.numberFont), widestNumber(face.numberFont)));
    face.numberRect = QRect(inner.left(), inner.top(), numberWidth, top);
    const int nameLeft = face.numberRect.right() + 1 + std::max(1, pad);
    face.nameRect = QRect(nameLeft, inner.top(), std::max(0, inner.right() + 1 - nameLeft), top);
    // The name is read second: smaller than the number, elided to its box.
    face.nameFont = fit(plain, { QStringLiteral("Mg") },
                        QSize(face.nameRect.width(), std::max(1, int(top * 0.7))));
    // Below a legible size the name is left out rather than drawn as dots.
    if (face.nameFont.pixelSize() < kMinNamePixels)
        face.nameRect.setWidth(0);

    face.stateRect = QRect(inner.left(), inner.top() + top + gap, inner.width(), state);
    face.stateFont = fit(bold, stateTexts(), face.stateRect.size());
    face.timerRect = QRect(inner.left(), face.stateRect.bottom() + 1 + gap, inner.width(), timer);
    face.timerFont = fit(bold, { widestTime(bold) }, face.timerRect.size());
    return face;
}
