/*
 * Shows the supervisor's channels on a wallboard window: a band with the counts and clock across
 * the top, and one tile per shown channel in a grid below it. Every tile is created once in the
 * constructor. relayout shows only the channels MyChannels contains, places them from TileGrid and
 * gives them all one shared TileFace. Changes reach the tiles through the monitor, summary and
 * MyChannels signals, which are ignored while the window is hidden; showEvent reads everything
 * afresh. The geometry is kept as "screen|Base64" text and saved by a single-shot timer once a
 * move or resize rests.
 */
#include "monitor/wallboard/WallboardWindow.h"

#include "core/DesignName.h"
#include "core/ErrorReport.h"
#include "monitor/BoardSummary.h"
#include "monitor/ChannelBoard.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/ChannelRow.h"
#include "monitor/MonitorSection.h"
#include "monitor/MyChannels.h"
#include "monitor/wallboard/WallboardBand.h"
#include "monitor/wallboard/WallboardTile.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <algorithm>

Q_LOGGING_CATEGORY(lcWallboard, "vorlan.wallboard")

namespace {
const QString kGeometry = QStringLiteral("PainelGeometria");
const QString kOpen = QStringLiteral("PainelAberto");

// Reads a setting and turns any std::exception from the store into an empty string, so a missing
// or unreadable value is treated like a first run.
QString readOptional(const QString &name)
{
    try {
        return SettingsStore().read(name);
    } catch (const std::exception &) {
        return {};
    }
}
} // namespace

WallboardWindow::WallboardWindow(MonitorSection *section, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_section(section)
    , m_band(new WallboardBand(this))
    , m_clock(new QTimer(this))
    , m_saveGeometry(new QTimer(this))
{
    named(this, QStringLiteral("frmPainel"));
    setWindowTitle(QStringLiteral("Vorlan - Painel"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette dark = palette();
    const WallboardTheme::Colours window = WallboardTheme::colours(WallboardTheme::Look::Window);
    dark.setColor(QPalette::Window, window.background);
    dark.setColor(QPalette::WindowText, window.text);
    setPalette(dark);
    setAutoFillBackground(true);
    resize(1280, 720);

    // Tiles exist for every channel from 1 to Channels::kCount, so tile(n) is always valid;
    // relayout only shows or hides them.
    for (int n = 1; n <= Channels::kCount; ++n)
        m_tiles.at(n - 1) = new WallboardTile(n, this);

    // Connected after the rows and the summary: the tile reads what the row
    // has just taken.
    // A closed wallboard does nothing; showing it reads every row afresh.
    connect(section->monitor(), &ChannelMonitor::channelChanged, this, [this](int n) {
        if (!isVisible())
            return;
        refresh(n);
        // The band is recomputed as well, since a row's change can move the channel from one count
        // to another.
        refreshBand();
    });
    connect(section->summary(), &BoardSummary::changed, this, [this] {
        if (isVisible())
            refreshBand();
    });
    connect(section->myChannels(), &MyChannels::changed, this, [this] {
        if (!isVisible())
            return;
        // The set of shown channels changed, so the tiles are placed first and then filled.
        relayout();
        refreshAll();
    });

    m_clock->setSingleShot(true);
    connect(m_clock, &QTimer::timeout, this, &WallboardWindow::tickClock);
    m_saveGeometry->setSingleShot(true);
    m_saveGeometry->setInterval(kSaveDelayMs);
    connect(m_saveGeometry, &QTimer::timeout, this, &WallboardWindow::saveGeometryNow);
    refreshAll();
}

bool WallboardWindow::openedLastTime()
{
    // The comparison ignores case, so "true" or "TRUE" also count; an empty result from a missing
    // or failing read gives false.
    return readOptional(kOpen).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void WallboardWindow::openByUser()
{
    open();
    // The window is opened before the flag is written, so it is up whatever the write does.
    ErrorReport::guarded([] { SettingsStore().write(kOpen, QStringLiteral("True")); });
}

void WallboardWindow::open()
{
    // Cleared so that, after a closeForShutdown, geometry saves and the close-time writes work
    // again.
    m_shuttingDown = false;
    if (!isVisible()) {
        // Kept so that saveGeometryNow can skip a write of the same text.
        m_storedGeometry = readOptional(kGeometry);
        if (!restoreGeometryText(m_storedGeometry)) {
            // First time, or a value that does not read: a 16:9 window on
            // the primary screen, as large as fits up to 1280x720.
            if (const QScreen *screen = QGuiApplication::primaryScreen()) {
                const QRect available = screen->availableGeometry();
                QSize size(1280, 720);
                // The size is at most 90% of the available area and stays 16:9. On a 1366x768
                // area, 90% is 1229x691, and 1280x720 scaled into it gives 1228x691. On 1920x1080
                // it stays 1280x720.
                size = size.scaled(size.boundedTo(available.size() * 9 / 10), Qt::KeepAspectRatio);
                QRect placed(QPoint(), size);
                placed.moveCenter(available.center());
                setGeometry(placed);
            }
        }
        if (windowState() & Qt::WindowFullScreen) {
            // Asked of the window once it exists, so that every platform
            // (with or without a window manager) fills the screen.
            setWindowState(windowState() & ~Qt::WindowFullScreen);
            create();
            showFullScreen();
        } else {
            show();
        }
    }
    // Runs on every call, so a window that is already open is brought to the front.
    raise();
    activateWindow();
}

void WallboardWindow::closeForShutdown()
{
    // Set before the timers stop and the window hides, so geometryChanged starts no save and a
    // later closeEvent writes neither setting.
    m_shuttingDown = true;
    m_saveGeometry->stop();
    m_clock->stop();
    hide();
}

void WallboardWindow::closeEvent(QCloseEvent *event)
{
    // Only a close by the user of a visible window writes. The timer is stopped first so that a
    // pending save cannot fire again after the immediate one.
    if (!m_shuttingDown && isVisible()) {
        m_saveGeometry->stop();
        saveGeometryNow();
        ErrorReport::guarded([] { SettingsStore().write(kOpen, QStringLiteral("False")); });
    }
    // The clock is stopped on every close; showEvent starts it again through tickClock.
    m_clock->stop();
    event->accept();
}

void WallboardWindow::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void WallboardWindow::keyPressEvent(QKeyEvent *event)
{
    // F11 works only without modifiers. Escape only leaves full screen; in any other state the key
    // goes to QWidget.
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        toggleFullScreen();
        return;
    }
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        showNormal();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WallboardWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    toggleFullScreen();
    event->accept();
}

void WallboardWindow::setCallMark(int channel, const QColor &colour)
{
    if (channel < 1 || channel > Channels::kCount)
        return;
    // Any valid colour other than the rest lamp's colour marks the channel as calling. An invalid
    // colour or the rest colour clears the mark.
    m_calling.at(channel - 1) = colour.isValid() && colour != ChannelRow::lampColour(Lamp::Rest);
    if (isVisible())
        refresh(channel);
}

QString WallboardWindow::geometryText() const
{
    const QScreen *on = screen();
    // With no screen the name part is empty, and the text still has its bar.
    return (on ? on->name() : QString()) + QLatin1Char('|')
        + QString::fromLatin1(saveGeometry().toBase64());
}

bool WallboardWindow::restoreGeometryText(const QString &text)
{
    // The last bar is used because Base64 never contains '|', so a screen name with a bar in it
    // still splits correctly.
    const qsizetype bar = text.lastIndexOf(QLatin1Char('|'));
    if (bar < 0)
        return false;
    const QString screenName = text.left(bar);
    // Bad Base64 aborts to an empty array, which the isEmpty test below rejects.
    const QByteArray saved = QByteArray::fromBase64(text.mid(bar + 1).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (saved.isEmpty() || !restoreGeometry(saved))
        return false;
    const QList<QScreen *> screens = QGuiApplication::screens();
    const bool screenThere = std::any_of(screens.begin(), screens.end(),
                                         [&](QScreen *s) { return s->name() == screenName; });
    if (!screenThere) {
        // That monitor is gone: the primary screen, same size where it fits.
        if (QScreen *primary = QGuiApplication::primaryScreen()) {
            const QRect available = primary->availableGeometry();
            // normalGeometry keeps the windowed size of a restored full-screen window; when it is
            // not valid, the current geometry is used.
            QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
            normal.setSize(normal.size().boundedTo(available.size()));
            normal.moveCenter(available.center());
            const bool fullScreen = isFullScreen();
            // The state is cleared before the move so the geometry applies to a normal window;
            // full screen is set again on the primary screen.
            setWindowState(Qt::WindowNoState);
            setScreen(primary);
            setGeometry(normal);
            if (fullScreen)
                setWindowState(Qt::WindowFullScreen);
        }
    }
    // True also when the screen was missing: the geometry was read and then placed on the primary
    // screen.
    return true;
}

void WallboardWindow::resizeEvent(QResizeEvent *event)
{
    relayout();
    geometryChanged();
    QWidget::resizeEvent(event);
}

void WallboardWindow::moveEvent(QMoveEvent *event)
{
    geometryChanged();
    QWidget::moveEvent(event);
}

void WallboardWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        geometryChanged();
    QWidget::changeEvent(event);
}

void WallboardWindow::showEvent(QShowEvent *event)
{
    relayout();
    refreshAll();
    tickClock();
    QWidget::showEvent(event);
}

void WallboardWindow::geometryChanged()
{
    // Only what the user does to an open window: a drag is saved once it
    // rests, not at every step.
    if (isVisible() && !m_shuttingDown)
        m_saveGeometry->start();
}

// m_storedGeometry changes only after a successful write, so a failed write is tried again at the
// next change.
void WallboardWindow::saveGeometryNow()
{
    const QString text = geometryText();
    if (text == m_storedGeometry)
        return;
    try {
        SettingsStore().write(kGeometry, text);
        m_storedGeometry = text;
    } catch (const std::exception &e) {
        // A place on the screen is not worth a message box at every move.
        qCWarning(lcWallboard) << "PainelGeometria not stored:" << e.what();
    }
}

void WallboardWindow::relayout()
{
    // The band takes 12% of the height, at least 14 (or a third of very small windows) and at most
    // 260. At 720 high it is 86 (86.4 truncated); at 30 high, 3 is raised to 10.
    const int bandHeight = std::clamp(int(height() * 0.12), std::min(14, height() / 3), 260);
    m_band->setGeometry(0, 0, width(), bandHeight);
    const int gap = std::max(2, std::min(width(), height()) / 160);
    // At 1280x720 the gap is 4 (720/160) and the band is 86, so the tiles get the rect (4, 90,
    // 1272, 626).
    const QRect area(gap, bandHeight + gap, std::max(0, width() - 2 * gap),
                     std::max(0, height() - bandHeight - 2 * gap));
    QList<int> shown;
    for (int n = 1; n <= Channels::kCount; ++n) {
        if (m_section->myChannels()->contains(n))
            shown.append(n);
    }
    const QSize oldTile = m_grid.tile;
    m_grid = TileGrid::layOut(int(shown.size()), area, gap);
    // The face is rebuilt only when the tile size changes. Every tile keeps a pointer to this one
    // member.
    if (m_grid.tile != oldTile)
        m_face = TileFace::forSize(m_grid.tile, font());
    qsizetype next = 0;
    for (int n = 1; n <= Channels::kCount; ++n) {
        WallboardTile *t = m_tiles.at(n - 1);
        // shown is ascending and is walked with next. With {2, 5}, tile 2 takes rect 0 and tile 5
        // takes rect 1; the others, and any tiles beyond the rects the grid returned, are hidden.
        if (next < shown.size() && shown.at(next) == n && next < m_grid.rects.size()) {
            t->setGeometry(m_grid.rects.at(next++));
            t->setFace(&m_face);
            t->setVisible(true);
        } else {
            t->setVisible(false);
        }
    }
}

WallboardTheme::Look WallboardWindow::lookOf(int n) const
{
    using WallboardTheme::Look;
    // An agent's call mark comes before every state category.
    if (m_calling.at(n - 1))
        return Look::AgentCalling;
    const Lamp lamp = m_section->monitor()->channel(n).lamp;
    switch (m_section->summary()->category(n)) {
    case BoardSummary::Category::Desabilitado:
        return Look::Disabled;
    case BoardSummary::Category::TempoExcedido:
        // Over time uses its bright look only while the lamp is Red, otherwise the dark one; idle
        // likewise with Yellow below.
        return lamp == Lamp::Red ? Look::OverTime : Look::OverTimeDark;
    case BoardSummary::Category::Ocioso:
        return lamp == Lamp::Yellow ? Look::Idle : Look::IdleDark;
    case BoardSummary::Category::EmLigacao:
        return Look::InCall;
    case BoardSummary::Category::Livre:
        break;
    }
    return Look::Free;
}

void WallboardWindow::refresh(int n)
{
    // What the board's row shows, read from the row itself.
    const ChannelRow *row = m_section->channelBoard()->row(n);
    // The texts come from the row's own labels, so the tile shows exactly what the board shows.
    m_tiles.at(n - 1)->setContent({ row->nameLabel()->text(), row->statusLabel()->text(),
                                    row->durationLabel()->text(), lookOf(n) });
}

void WallboardWindow::refreshAll()
{
    for (int n = 1; n <= Channels::kCount; ++n)
        refresh(n);
    refreshBand();
}

void WallboardWindow::refreshBand()
{
    m_band->setCounts(m_section->myChannels()->counts());
}

void WallboardWindow::tickClock()
{
    const QTime now = QTime::currentTime();
    m_band->setClock(now.toString(QStringLiteral("HH:mm:ss")));
    // Aligned to the next whole second: at 12:00:00.250 the timer waits 750 ms. Rescheduling stops
    // while the window is hidden.
    if (isVisible())
        m_clock->start(1000 - now.msec());
}
