#pragma once

#include "monitor/wallboard/TileFace.h"

#include <QWidget>
#include <array>

// The band across the top of the wallboard: the five counts of the
// supervisor's channels in large type, each on its state's colour, and the
// clock. Painted as plain text; its accessible name reads the same.
class WallboardBand final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallboardBand)

public:
    static constexpr int kCells = 6; // five counts and the clock

    explicit WallboardBand(QWidget *parent = nullptr);

    // In BoardSummary::Category's order: em ligação, livres, tempo
    // excedido, ociosos, desabilitados.
    void setCounts(const std::array<int, 5> &counts);
    void setClock(const QString &clock);
    const std::array<int, 5> &counts() const { return m_counts; }
    QString clock() const { return m_clock; }

    static QString caption(int cell);
    QRect cellRect(int cell) const;
    const QFont &countFont() const { return m_countFont; }
    const QFont &captionFont() const { return m_captionFont; }
    const QFont &clockFont() const { return m_clockFont; }
    QRect captionRect(int cell) const;
    QRect countRect(int cell) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layOut();
    void updateAccessibleName();

    std::array<int, 5> m_counts {};
    QString m_clock;
    QFont m_countFont;
    QFont m_captionFont;
    QFont m_clockFont;
    int m_gap = 2;
};
