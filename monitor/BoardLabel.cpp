/*
 * Paints a plain-text label through a cached QStaticText that is laid out again only when the text
 * or font changes, placed by the label's alignment inside its margins.
 */
#include "monitor/BoardLabel.h"

#include <QPainter>
#include <QStyle>

BoardLabel::BoardLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // The recorder's text is never read as markup.
    setTextFormat(Qt::PlainText);
    m_laidOut.setTextFormat(Qt::PlainText);
    m_laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
}

QSize BoardLabel::sizeHint() const
{
    // A label with a fixed size reports that size, so layouts ask for neither more nor less than
    // its bounds.
    return minimumSize() == maximumSize() ? minimumSize() : QLabel::sizeHint();
}

QSize BoardLabel::minimumSizeHint() const
{
    return minimumSize() == maximumSize() ? minimumSize() : QLabel::minimumSizeHint();
}

void BoardLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QString &shown = text();
    if (shown.isEmpty())
        return;
    // Both text and font are compared: after a font change alone, the old layout would be drawn
    // with metrics made for the old font.
    if (shown != m_laidOutText || font() != m_laidOutFont) {
        m_laidOutText = shown;
        m_laidOutFont = font();
        // Line breaks end lines, as in QLabel's plain text.
        QString lines = shown;
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
        m_laidOut.setText(lines);
        m_laidOut.prepare(QTransform(), m_laidOutFont);
    }
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QSizeF size = m_laidOut.size();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    // right() is one pixel short of the edge, hence the +1; an area spanning 0 to 99 with text 40
    // wide gives x = 60.
    if (align & Qt::AlignRight)
        x = area.right() + 1 - size.width();
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - size.width()) / 2;
    qreal y = area.top();
    if (align & Qt::AlignBottom)
        y = area.bottom() + 1 - size.height();
    else if (align & Qt::AlignVCenter)
        y = area.top() + (area.height() - size.height()) / 2;
    painter.setClipRect(area);
    painter.setFont(m_laidOutFont);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawStaticText(QPointF(x, y), m_laidOut);
}
