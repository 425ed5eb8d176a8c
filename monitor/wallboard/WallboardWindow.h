#pragma once

#include "core/Channels.h"
#include "monitor/wallboard/TileFace.h"
#include "monitor/wallboard/TileGrid.h"
#include "monitor/wallboard/WallboardTheme.h"

#include <QWidget>
#include <array>

class MonitorSection;
class QTimer;
class WallboardBand;
class WallboardTile;

// The wallboard frmPainel, "Vorlan - Painel": the supervisor's channels as
// large tiles for a second monitor or the room's TV, under a band with the
// counts and the clock. It polls nothing: every tile reads its board row
// in the very event that changed the row (the monitor's channelChanged,
// after the row and the summary took it), so a reply reaches the board and
// the wallboard before the next paint.
//
// It remembers where it was: PainelGeometria (screen, geometry, full
// screen), written when the user moves, resizes or closes it, and
// PainelAberto, written when the user opens or closes it. Nothing is written
// when the program ends.
class WallboardWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallboardWindow)

public:
    static constexpr int kSaveDelayMs = 400;

    // A top-level window of its own: hiding the main window to the tray
    // leaves it up, and closing it never ends the program.
    explicit WallboardWindow(MonitorSection *section, QWidget *parent = nullptr);

    WallboardTile *tile(int channel) const { return m_tiles.at(channel - 1); }
    WallboardBand *band() const { return m_band; }
    const TileGrid &grid() const { return m_grid; }
    const TileFace &face() const { return m_face; }

    // The opening the user asks for (btPainel, F11): shown where it last
    // was, or raised when already open; PainelAberto is stored.
    void openByUser();
    // The opening at start-up, when it was left open: stores nothing.
    void open();
    // Whether the user left it open when last leaving the program.
    static bool openedLastTime();
    // The main window's end: hides it and writes nothing.
    void closeForShutdown();
    void toggleFullScreen();

    // The agent's call mark of a row (the chat's colour of the row).
    void setCallMark(int channel, const QColor &colour);

    // The text stored as PainelGeometria: screen name, "|", saved geometry.
    QString geometryText() const;
    bool restoreGeometryText(const QString &text);

    // Lays the tiles and band out for the current size (the benchmark
    // times it).
    void relayout();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh(int channel);
    void refreshAll();
    void refreshBand();
    void tickClock();
    void geometryChanged();
    void saveGeometryNow();
    WallboardTheme::Look lookOf(int channel) const;

    MonitorSection *m_section;
    WallboardBand *m_band;
    std::array<WallboardTile *, Channels::kCount> m_tiles {};
    std::array<bool, Channels::kCount> m_calling {};
    TileGrid m_grid;
    TileFace m_face;
    QTimer *m_clock;
    QTimer *m_saveGeometry;
    QString m_storedGeometry;
    bool m_shuttingDown = false;
};
