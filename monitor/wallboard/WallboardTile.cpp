/*
 * One widget per channel that paints its Content with a TileFace shared by reference. setContent
 * stores the content and refreshes the tooltip and the accessible name; setFace swaps the layout.
 * paintEvent fills the look's background and draws the number, name, state and duration in the
 * face's boxes. Without a face only the background is drawn.
 */
#include "monitor/wallboard/WallboardTile.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// A server's name may hold line breaks; the tile shows one line.
QString oneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        // Control characters such as newline and tab, and the Unicode line and paragraph
        // separators, become spaces, so "A\nB" shows as "A B".
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}
} // namespace

WallboardTile::WallboardTile(int channel, QWidget *parent)
    : QWidget(parent)
    , m_channel(channel)
{
    // The name carries the channel, e.g. tilCanal7, and also serves as the accessible description.
    setObjectName(QStringLiteral("tilCanal%1").arg(channel));
    setAccessibleDescription(objectName());
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The accessible name is still empty at this point, so this call gets past the early return
    // and sets the first name and tooltip, even though the content equals the default.
    setContent({});
}

void WallboardTile::setContent(const Content &content)
{
    // Checking the accessible name is what lets the first call through when the content equals the
    // default.
    if (content == m_content && !accessibleName().isEmpty())
        return;
    // The tooltip is rebuilt only when the name changes or no tooltip exists yet.
    const bool newName = content.name != m_content.name || toolTip().isEmpty();
    m_content = content;
    if (newName) {
        // The tooltip shows the name whole; as escaped markup, since a
        // tooltip would read a name with tags as rich text.
        setToolTip(QStringLiteral("<qt>") + m_content.name.toHtmlEscaped()
                   + QStringLiteral("</qt>"));
    }
    // Passing the three strings in one arg call keeps a '%1' inside a name from being filled by a
    // later argument.
    setAccessibleName(QStringLiteral("Canal %1, %2, %3, %4")
                          .arg(m_channel)
                          .arg(oneLine(m_content.name), m_content.state, m_content.duration));
    update();
}

void WallboardTile::setFace(const TileFace *face)
{
    m_face = face;
    update();
}

QString WallboardTile::shownName() const
{
    // Without a face there is no box to elide to, so the whole line is returned.
    if (!m_face)
        return oneLine(m_content.name);
    // TileFace sets the name box's width to 0 when its font would be under kMinNamePixels.
    if (m_face->nameRect.width() <= 0)
        return {};
    // Cuts to the box width with an ellipsis at the right.
    return QFontMetrics(m_face->nameFont)
        .elidedText(oneLine(m_content.name), Qt::ElideRight, m_face->nameRect.width());
}

void WallboardTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const WallboardTheme::Colours colours = WallboardTheme::colours(m_content.look);
    // The fill comes before the face check, so the opaque-paint attribute holds even when no face
    // is set.
    painter.fillRect(rect(), colours.background);
    if (!m_face)
        return;
    painter.setPen(colours.text);
    const auto draw = [&](const QFont &font, const QRect &box, int flags, const QString &text) {
        if (box.height() < 2 || box.width() < 2)
            return; // too small to carry a readable pixel
        painter.setFont(font);
        painter.drawText(box, flags | Qt::TextSingleLine, text);
    };
    draw(m_face->numberFont, m_face->numberRect, Qt::AlignLeft | Qt::AlignVCenter,
         QString::number(m_channel));
    draw(m_face->nameFont, m_face->nameRect, Qt::AlignLeft | Qt::AlignVCenter, shownName());
    draw(m_face->stateFont, m_face->stateRect, Qt::AlignLeft | Qt::AlignVCenter, m_content.state);
    draw(m_face->timerFont, m_face->timerRect, Qt::AlignLeft | Qt::AlignVCenter,
         m_content.duration);
}
