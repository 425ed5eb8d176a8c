#pragma once

#include "monitor/wallboard/TileFace.h"
#include "monitor/wallboard/WallboardTheme.h"

#include <QWidget>

// One channel on the wallboard (tilCanal<n>): number and name, the state
// text and the duration of its board row, on the colour of its state. It
// paints its texts itself, all as plain text; its accessible name carries
// the same four, for screen readers.
class WallboardTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallboardTile)

public:
    struct Content
    {
        QString name;
        QString state;
        QString duration;
        WallboardTheme::Look look = WallboardTheme::Look::Free;
        bool operator==(const Content &) const = default;
    };

    WallboardTile(int channel, QWidget *parent = nullptr);

    int channel() const { return m_channel; }
    const Content &content() const { return m_content; }
    // The name as drawn: elided with "…" when longer than its box.
    QString shownName() const;

    void setContent(const Content &content);
    // The fonts and boxes of the tile's current size, shared by all tiles.
    void setFace(const TileFace *face);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_channel;
    Content m_content;
    const TileFace *m_face = nullptr;
};
