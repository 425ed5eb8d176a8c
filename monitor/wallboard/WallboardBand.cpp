/*
 * Paints the summary band as six equal cells: five counts under their captions, and a clock
 * filling the last cell. setCounts and setClock store only changed values, rebuild the accessible
 * name and ask for a repaint. resizeEvent recomputes the gap and the three fonts, so paintEvent
 * only draws. The caption and count boxes are derived from cellRect on each call, so they follow
 * the current size and gap.
 */
#include "monitor/wallboard/WallboardBand.h"

#include "monitor/wallboard/WallboardTheme.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
using WallboardTheme::Look;
// Indexed by cell in the same order as caption(); the sixth entry colours the clock cell like the
// window.
constexpr Look kLooks[]
    = { Look::InCall, Look::Free, Look::OverTime, Look::Idle, Look::Disabled, Look::Window };

QStringList allCaptions()
{
    QStringList list;
    // The clock's caption is not included; its cell shows no caption.
    for (int cell = 0; cell < 5; ++cell)
        list.append(WallboardBand::caption(cell));
    return list;
}
} // namespace

WallboardBand::WallboardBand(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnResumoPainel"));
    // paintEvent fills the whole rect first, so Qt may skip erasing the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateAccessibleName();
}

QString WallboardBand::caption(int cell)
{
    switch (cell) {
    case 0:
        return QStringLiteral("Em ligação");
    case 1:
        return QStringLiteral("Livres");
    case 2:
        return QStringLiteral("Tempo excedido");
    case 3:
        return QStringLiteral("Ociosos");
    case 4:
        return QStringLiteral("Desabilitados");
    default:
        // Cell 5 is the clock; any other index falls here too.
        return QStringLiteral("Hora");
    }
}

void WallboardBand::setCounts(const std::array<int, 5> &counts)
{
    // std::array compares element by element, so an unchanged set of counts repaints nothing.
    if (counts == m_counts)
        return;
    m_counts = counts;
    updateAccessibleName();
    // The whole band is repainted because any of the five count cells may have changed.
    update();
}

void WallboardBand::setClock(const QString &clock)
{
    if (clock == m_clock)
        return;
    m_clock = clock;
    updateAccessibleName();
    // Only the clock's cell is repainted.
    update(cellRect(kCells - 1));
}

void WallboardBand::updateAccessibleName()
{
    QStringList parts;
    for (int cell = 0; cell < 5; ++cell)
        parts.append(QStringLiteral("%1: %2").arg(caption(cell)).arg(m_counts.at(cell)));
    parts.append(QStringLiteral("%1: %2").arg(caption(kCells - 1), m_clock));
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

QRect WallboardBand::cellRect(int cell) const
{
    // Reserves kCells + 1 gaps, one at each side and one between each pair. Example: width 600 and
    // gap 10 gives (600 - 70) / 6 = 88 per cell and left = (600 - 578) / 2 = 11.
    const int width = std::max(0, (this->width() - (kCells + 1) * m_gap) / kCells);
    const int left = (this->width() - (kCells * width + (kCells - 1) * m_gap)) / 2;
    // A gap above and below the cell as well.
    return QRect(left + cell * (width + m_gap), m_gap, width, std::max(0, height() - 2 * m_gap));
}

QRect WallboardBand::captionRect(int cell) const
{
    const QRect r = cellRect(cell);
    // Padding is 6% of the cell's shorter side, at least 1 pixel.
    const int pad = std::max(1, int(std::lround(std::min(r.width(), r.height()) * 0.06)));
    const QRect inner = r.adjusted(pad, pad, -pad, -pad);
    // The caption takes the top 34% of the padded cell.
    return QRect(inner.left(), inner.top(), inner.width(), int(inner.height() * 0.34));
}

QRect WallboardBand::countRect(int cell) const
{
    const QRect r = cellRect(cell);
    const int pad = std::max(1, int(std::lround(std::min(r.width(), r.height()) * 0.06)));
    const QRect inner = r.adjusted(pad, pad, -pad, -pad);
    // The clock has no caption, so it gets the whole padded cell.
    if (cell == kCells - 1)
        return inner;
    // The count fills what is left below the caption.
    const int top = captionRect(cell).bottom() + 1;
    return QRect(inner.left(), top, inner.width(), std::max(0, inner.bottom() + 1 - top));
}

void WallboardBand::resizeEvent(QResizeEvent *)
{
    layOut();
}

void WallboardBand::layOut()
{
    // m_gap is set before the fonts are fitted because cellRect, and with it every box, depends on
    // it.
    m_gap = std::max(1, std::min(width(), height()) / 30);
    QFont bold = font();
    bold.setBold(true);
    // All captions are fitted together, so they share one size; cell 0 stands for the others
    // because every cell is the same size.
    m_captionFont = TileFace::fit(font(), allCaptions(), captionRect(0).size());
    m_countFont = TileFace::fit(bold, { TileFace::widestNumber(bold) }, countRect(0).size());
    // Fitted to "88:88:88" in the widest digit, so no time shown at that size is cut.
    m_clockFont = TileFace::fit(bold, { TileFace::widestTime(bold) }, countRect(kCells - 1).size());
}

void WallboardBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The background fill covers the gaps between and around the cells.
    painter.fillRect(rect(), WallboardTheme::colours(Look::Window).background);
    for (int cell = 0; cell < kCells; ++cell) {
        const WallboardTheme::Colours colours = WallboardTheme::colours(kLooks[cell]);
        const QRect r = cellRect(cell);
        painter.fillRect(r, colours.background);
        painter.setPen(colours.text);
        const auto draw = [&](const QFont &font, const QRect &box, const QString &text) {
            // Boxes under 2 pixels are skipped, as on the tiles.
            if (box.height() < 2 || box.width() < 2)
                return;
            painter.setFont(font);
            painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
        };
        if (cell == kCells - 1) {
            draw(m_clockFont, countRect(cell), m_clock);
            continue;
        }
        draw(m_captionFont, captionRect(cell), caption(cell));
        draw(m_countFont, countRect(cell), QString::number(m_counts.at(cell)));
    }
}
