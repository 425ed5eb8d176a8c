// The wallboard frmPainel: its tiles' grid and fonts at every size, its
// theme's contrast, tiles that mirror the board's rows in the same pass of
// a status reply, and the window's remembered place.
#include "core/ErrorReport.h"
#include "monitor/BoardSummary.h"
#include "monitor/ChannelBoard.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/ChannelRow.h"
#include "monitor/ChannelTimer.h"
#include "monitor/MonitorSection.h"
#include "monitor/MyChannels.h"
#include "monitor/StatusPoller.h"
#include "monitor/StatusRecord.h"
#include "monitor/TDM.h"
#include "monitor/wallboard/TileFace.h"
#include "monitor/wallboard/TileGrid.h"
#include "monitor/wallboard/WallboardBand.h"
#include "monitor/wallboard/WallboardTheme.h"
#include "monitor/wallboard/WallboardTile.h"
#include "monitor/wallboard/WallboardWindow.h"
#include "settings/SettingsStore.h"
#include "tests/support/SimPeer.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <numeric>

using WallboardTheme::Look;

class TestWallboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void themeContrast_data();
    void themeContrast();
    void tileGrid_data();
    void tileGrid();
    void windowTilesFillAndNeverOverlap_data();
    void windowTilesFillAndNeverOverlap();
    void fontsScaleWithoutCutting_data();
    void fontsScaleWithoutCutting();
    void tilesMirrorRows();
    void lookFollowsStateAndBlink();
    void replyReachesBoardAndWallboardInOnePass();
    void subsetChoosesTiles();
    void savedGeometry();
    void fullScreenKeysAndDoubleClick();
    void screenGoneOrValueUnreadable_data();
    void screenGoneOrValueUnreadable();

private:
    QString stored(const QString &name) const { return SettingsStore().read(name); }
    void setSubset(const QString &text);

    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_main;
    MonitorSection *m_section = nullptr;
    qint64 m_now = 0; // the board's clock, in ms
    std::unique_ptr<WallboardWindow> m_painel;
    QStringList m_errors;
};

void TestWallboard::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ErrorReport::setPresenter([this](const QString &message) { m_errors << message; });
}

// Runs before every test function and before each row of a data-driven one, so each gets a fresh
// settings file, board, section and wallboard.
void TestWallboard::init()
{
    // The counter outlives each call, so every test and data row writes to its own file (w1.ini,
    // w2.ini, …) and finds nothing saved by an earlier one.
    static int round = 0;
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_dir.filePath(QStringLiteral("w%1.ini").arg(++round)));
    m_main = std::make_unique<QWidget>();
    // The board's durations come from this clock: a test moves it a second
    // before each tick of a call's timer.
    m_now = 1000000;
    // TDM reads the time only through this lambda, so a call's duration grows only when a test
    // adds to m_now.
    auto *dm = new TDM([this] { return m_now; }, m_main.get());
    m_section = new MonitorSection(dm, m_main.get(), m_main.get());
    m_section->myChannels()->buildEditor(m_main.get());
    // The window is built last, over a section that already holds its TDM, board and channel list.
    m_painel = std::make_unique<WallboardWindow>(m_section);
    m_errors.clear();
}

// Runs after every test function and after each data row.
void TestWallboard::cleanup()
{
    // The window goes before m_main, so it is torn down before the section it was built on; the
    // error check comes after both, so errors raised while tearing down also fail the test.
    m_painel.reset();
    m_main.reset();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

void TestWallboard::setSubset(const QString &text)
{
    // QVERIFY inside a helper returns from the helper only, so the calling test goes on after a
    // failed commit and fails here alone.
    QVERIFY(m_section->myChannels()->commit(text));
}

void TestWallboard::themeContrast_data()
{
    QTest::addColumn<int>("look");
    // One row per look, 0 to kLooks - 1, each row named by its look.
    for (int look = 0; look < WallboardTheme::kLooks; ++look)
        QTest::newRow(qPrintable(WallboardTheme::name(Look(look)))) << look;
}

void TestWallboard::themeContrast()
{
    QFETCH(int, look);
    const WallboardTheme::Colours c = WallboardTheme::colours(Look(look));
    const double ratio = WallboardTheme::contrastRatio(c.background, c.text);
    QVERIFY2(
        ratio >= WallboardTheme::kMinContrast,
        qPrintable(QStringLiteral("%1: %2:1").arg(WallboardTheme::name(Look(look))).arg(ratio)));
    // Both colours must be opaque, since the ratio is worked out from the colours as given.
    QCOMPARE(c.background.alpha(), 255);
    QCOMPARE(c.text.alpha(), 255);
    // The board's red and green reach 7:1 with no text colour at all, which
    // is why the theme does not take them.
    for (const QColor &board : { QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0) }) {
        if (board == QColor(255, 255, 0))
            continue; // yellow carries black text well; it is still not copied
        QVERIFY(WallboardTheme::contrastRatio(board, Qt::black) < 7.0);
        QVERIFY(WallboardTheme::contrastRatio(board, Qt::white) < 7.0);
    }
    // The background of this look is none of the three board colours.
    QVERIFY(c.background != QColor(255, 0, 0) && c.background != QColor(0, 128, 0)
            && c.background != QColor(255, 255, 0));
    // Known pairs of the formula: black on white 21:1, a colour on itself 1:1.
    QVERIFY(qAbs(WallboardTheme::contrastRatio(Qt::black, Qt::white) - 21.0) < 0.01);
    QVERIFY(qAbs(WallboardTheme::contrastRatio(c.text, c.text) - 1.0) < 0.001);
}

void TestWallboard::tileGrid_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("count");
    // Six areas: small to large, one tall and one flat. Each is crossed with 1, 7, 8, 13 and 40
    // tiles, 30 rows in all.
    for (const QSize size : { QSize(320, 180), QSize(640, 350), QSize(1920, 950), QSize(3840, 1900),
                              QSize(500, 1400), QSize(2400, 200) }) {
        for (const int count : { 1, 7, 8, 13, 40 }) {
            QTest::newRow(qPrintable(
                QStringLiteral("%1x%2, %3 tiles").arg(size.width()).arg(size.height()).arg(count)))
                << size << count;
        }
    }
}

void TestWallboard::tileGrid()
{
    QFETCH(QSize, area);
    QFETCH(int, count);
    const int gap = 4;
    // The box starts away from the origin, so rects laid out as if from (0,0) fail the containment
    // check.
    const QRect box(QPoint(7, 30), area);
    const TileGrid grid = TileGrid::layOut(count, box, gap);
    QCOMPARE(grid.rects.size(), count);
    // Enough cells for every tile, and no empty last row: 40 tiles in 6 columns must take 7 rows
    // (36 < 40 ≤ 42), not 8.
    QVERIFY(grid.columns * grid.rows >= count);
    QVERIFY((grid.rows - 1) * grid.columns < count);
    for (int i = 0; i < count; ++i) {
        const QRect r = grid.rects.at(i);
        QVERIFY(box.contains(r));
        // Every tile has the grid's one shared size.
        QCOMPARE(r.size(), grid.tile);
        QVERIFY2(r.width() > r.height(), "wider than tall");
        // Number order, row by row.
        if (i > 0 && i % grid.columns != 0)
            QVERIFY(r.left() > grid.rects.at(i - 1).right()
                    && r.top() == grid.rects.at(i - 1).top());
        // Each pair of tiles is checked once, so no two overlap.
        for (int j = i + 1; j < count; ++j)
            QVERIFY(!r.intersects(grid.rects.at(j)));
    }
    // It fills the area in one direction at least: what is left over is
    // less than one pixel per column or row (the tile's rounding).
    const QRect united = std::accumulate(grid.rects.begin(), grid.rects.end(), QRect(),
                                         [](const QRect &a, const QRect &b) { return a | b; });
    // Leftover less than the column count is the rounding of the tile width, under one pixel per
    // column.
    const bool fullWidth = box.width() - united.width() < grid.columns;
    const bool fullHeight = box.height() - united.height() < grid.rows;
    QVERIFY2(fullWidth || fullHeight,
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(united.width())
                            .arg(united.height())
                            .arg(box.width())
                            .arg(box.height())));
    // Largest: no other number of columns has cells that hold a larger tile
    // of the tile's proportions.
    const int rowsChosen = grid.rows;
    // The chosen layout is scored with the tile's width and the whole height one of its rows gets.
    const int chosen = TileGrid::score(
        QSize(grid.tile.width(), (box.height() - (rowsChosen - 1) * gap) / rowsChosen));
    for (int columns = 1; columns <= count; ++columns) {
        // Rounded-up division: 13 tiles in 4 columns need (13 + 3) / 4 = 4 rows.
        const int rows = (count + columns - 1) / columns;
        // Each cell gets its share after the gaps: 1920 wide in 4 columns with a gap of 4 gives
        // (1920 - 12) / 4 = 477.
        const QSize cell((box.width() - (columns - 1) * gap) / columns,
                         (box.height() - (rows - 1) * gap) / rows);
        // A column count whose cells score above the chosen layout would mean the grid missed a
        // larger tile; the failure message names that count.
        QVERIFY2(TileGrid::score(cell) <= chosen, qPrintable(QString::number(columns)));
    }
}

void TestWallboard::windowTilesFillAndNeverOverlap_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("subset");
    for (const QSize size : { QSize(320, 200), QSize(640, 400), QSize(1280, 720), QSize(1920, 1080),
                              QSize(3840, 2160), QSize(600, 1000) }) {
        // Each size is run with every channel (the empty subset) and with channels 1 to 8.
        for (const QString &subset : { QString(), QStringLiteral("1-8") })
            QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(subset.isEmpty() ? QStringLiteral("all") : subset)))
                << size << subset;
    }
}

void TestWallboard::windowTilesFillAndNeverOverlap()
{
    QFETCH(QSize, size);
    QFETCH(QString, subset);
    // An empty subset commits all channels: the count check below expects 40 for it and 8 for
    // "1-8".
    setSubset(subset);
    m_painel->show();
    m_painel->resize(size);
    // Waits until the window reports the new size, as the window system may apply a resize later.
    QTRY_COMPARE(m_painel->size(), size);
    const QRect window = m_painel->rect();
    const QRect band = m_painel->band()->geometry();
    // The band runs across the top of the window, over its full width.
    QCOMPARE(band.top(), 0);
    QCOMPARE(band.width(), size.width());
    QList<QRect> shown;
    for (int n = 1; n <= Channels::kCount; ++n) {
        WallboardTile *t = m_painel->tile(n);
        // Each tile is named tilCanal with its channel number.
        QCOMPARE(t->objectName(), QStringLiteral("tilCanal%1").arg(n));
        // A tile is shown only when its channel is in the committed subset.
        QCOMPARE(t->isVisible(), m_section->myChannels()->contains(n));
        if (!t->isVisible())
            continue;
        QVERIFY(window.contains(t->geometry()));
        // Tiles sit below the band, never under it.
        QVERIFY(!t->geometry().intersects(band));
        QVERIFY(t->width() > t->height());
        for (const QRect &other : shown)
            QVERIFY(!other.intersects(t->geometry()));
        shown.append(t->geometry());
    }
    QCOMPARE(shown.size(), subset.isEmpty() ? 40 : 8);
    // The tiles take the room there is: the grid reaches across the window
    // or down to its bottom, less the gaps.
    QRect united;
    for (const QRect &r : shown)
        united |= r;
    // The slack allows twice the window's margin, max(2, shorter side / 160), plus a pixel per
    // column and per row: at 1920x1080 that is 2 × 6 plus columns plus rows.
    const int slack = 2 * std::max(2, std::min(size.width(), size.height()) / 160)
        + m_painel->grid().columns + m_painel->grid().rows;
    // Width is measured against the whole window, height against what the band leaves below it.
    QVERIFY(size.width() - united.width() <= slack
            || size.height() - band.height() - united.height() <= slack);
}

void TestWallboard::fontsScaleWithoutCutting_data()
{
    QTest::addColumn<QSize>("size");
    // Eight sizes in rising order; the check at the end depends on that order.
    for (const QSize size :
         { QSize(320, 200), QSize(480, 300), QSize(640, 400), QSize(1024, 640), QSize(1280, 720),
           QSize(1920, 1080), QSize(2560, 1440), QSize(3840, 2160) })
        QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())))
            << size;
}

void TestWallboard::fontsScaleWithoutCutting()
{
    QFETCH(QSize, size);
    // A name far too long for any tile, so it must be elided at every size.
    m_section->monitor()->applyRecord(
        17, StatusRecord { "Um nome de ramal muito comprido para caber", "-1", "", "" });
    m_painel->show();
    m_painel->resize(size);
    QTRY_COMPARE(m_painel->size(), size);
    const TileFace &face = m_painel->face();
    const QRect tile(QPoint(0, 0), m_painel->grid().tile);
    const QList<QRect> boxes { face.numberRect, face.nameRect, face.stateRect, face.timerRect };
    for (int i = 0; i < boxes.size(); ++i) {
        // An empty box is a part left out at small sizes, so it need not lie in the tile.
        QVERIFY(tile.contains(boxes.at(i)) || boxes.at(i).isEmpty());
        for (int j = i + 1; j < boxes.size(); ++j)
            QVERIFY(!boxes.at(i).intersects(boxes.at(j)));
    }
    // Every text the tile can show fits its box whole: line height and ink.
    QVERIFY(TileFace::fits(face.numberFont, { TileFace::widestNumber(face.numberFont) },
                           face.numberRect.size()));
    QVERIFY(TileFace::fits(face.stateFont, TileFace::stateTexts(), face.stateRect.size()));
    QVERIFY(TileFace::fits(face.timerFont, { TileFace::widestTime(face.timerFont) },
                           face.timerRect.size()));
    WallboardTile *t = m_painel->tile(17);
    // The name is tested as shown, after eliding, not in full.
    QVERIFY(TileFace::fits(face.nameFont, { t->shownName() }, face.nameRect.size()));
    // Elided, or left out where the box holds not even the ellipsis.
    QVERIFY2(t->shownName().endsWith(QStringLiteral("…")) || t->shownName().isEmpty(),
             qPrintable(t->shownName()));
    // From 1280 wide up, more than three characters of the name survive.
    if (size.width() >= 1280)
        QVERIFY(t->shownName().size() > 3);
    // The tooltip still carries the full name.
    QVERIFY(t->toolTip().contains(QStringLiteral("Um nome de ramal muito comprido para caber")));

    // The band's counts, captions and clock fit their cells too.
    WallboardBand *band = m_painel->band();
    QStringList captions;
    // One caption for each of the five count cells.
    for (int cell = 0; cell < 5; ++cell)
        captions << WallboardBand::caption(cell);
    QVERIFY(TileFace::fits(band->captionFont(), captions, band->captionRect(0).size()));
    QVERIFY(TileFace::fits(band->countFont(), { TileFace::widestNumber(band->countFont()) },
                           band->countRect(0).size()));
    // The clock is tested against the last cell's rect.
    QVERIFY(TileFace::fits(band->clockFont(), { TileFace::widestTime(band->clockFont()) },
                           band->countRect(WallboardBand::kCells - 1).size()));

    // The number and the duration take about half of the tile's height,
    // once the tile is big enough to be read across a room.
    const int used = QFontMetrics(face.numberFont).height() + QFontMetrics(face.timerFont).height();
    const double share = double(used) / tile.height();
    // Below 80 pixels of height the share is not checked.
    if (tile.height() >= 80)
        QVERIFY2(share >= 0.4 && share <= 0.7, qPrintable(QString::number(share)));
    // And they grow with the window.
    static int lastTimer = 0;
    if (size == QSize(320, 200))
        lastTimer = 0;
    QVERIFY(face.timerFont.pixelSize() >= lastTimer);
    lastTimer = face.timerFont.pixelSize();
}

void TestWallboard::tilesMirrorRows()
{
    ChannelMonitor *monitor = m_section->monitor();
    m_painel->show();
    // A status of "-1" puts channel 4 in a call, shown below as "Gravando"; "0" with
    // "Desabilitado" disables channel 9.
    monitor->applyRecord(4, StatusRecord { "<b>Vendas</b>", "-1", "", "" });
    monitor->applyRecord(9, StatusRecord { "Suporte", "0", "", "Desabilitado" });
    // 65 ticks, each one second after the last, take channel 4 to 65 s, shown as 00:01:05.
    for (int i = 0; i < 65; ++i) {
        m_now += 1000;
        monitor->tCanalTimer(4);
    }
    // Channel 1 is untouched, 4 is in a call and 9 is disabled: in each case the tile holds
    // exactly its row's label texts.
    for (const int n : { 1, 4, 9 }) {
        const ChannelRow *row = m_section->channelBoard()->row(n);
        const WallboardTile::Content &c = m_painel->tile(n)->content();
        QCOMPARE(c.name, row->nameLabel()->text());
        QCOMPARE(c.state, row->statusLabel()->text());
        QCOMPARE(c.duration, row->durationLabel()->text());
    }
    const WallboardTile *t4 = m_painel->tile(4);
    QCOMPARE(t4->content().duration, QStringLiteral("00:01:05"));
    QCOMPARE(t4->content().state, QStringLiteral("Gravando"));
    // Plain text: the tags are shown, in the tooltip as well.
    QVERIFY(t4->shownName().startsWith(QStringLiteral("<b>")));
    QVERIFY(t4->toolTip().contains(QStringLiteral("&lt;b&gt;Vendas&lt;/b&gt;")));
    // A screen reader reads channel, name, state and timer.
    QCOMPARE(t4->accessibleName(), QStringLiteral("Canal 4, <b>Vendas</b>, Gravando, 00:01:05"));
    // A channel never timed reads 00:00:00.
    QCOMPARE(m_painel->tile(9)->accessibleName(),
             QStringLiteral("Canal 9, Suporte, Desabilitado, 00:00:00"));
    QCOMPARE(m_painel->windowTitle(), QStringLiteral("Vorlan - Painel"));
    QCOMPARE(m_painel->objectName(), QStringLiteral("frmPainel"));
    // The band counts as the summary does, and reads so.
    QCOMPARE(m_painel->band()->counts(), (std::array<int, 5> { 1, 38, 0, 0, 1 }));
    QVERIFY(m_painel->band()->accessibleName().startsWith(
        QStringLiteral("Em ligação: 1, Livres: 38, Tempo excedido: 0, Ociosos: 0, "
                       "Desabilitados: 1, Hora: ")));
    // The clock has eight characters, the length of a time such as 00:01:05.
    QCOMPARE(m_painel->band()->clock().size(), 8);
}

void TestWallboard::lookFollowsStateAndBlink()
{
    ChannelMonitor *monitor = m_section->monitor();
    TDM *dm = monitor->dm();
    m_painel->show();
    auto look = [this](int n) {
        return m_painel->tile(n)->content().look;
    };
    QCOMPARE(look(1), Look::Free);

    // A call over the maximum: the tile blinks with the row's lamp.
    monitor->setMaxAlarmEnabled(true);
    // A limit of 1 that one timer tick, a second later, already passes.
    monitor->setMaxCallTime(1);
    monitor->tEstouroCTimer(2); // panel colour to rest at "Aguardando"
    monitor->applyRecord(2, StatusRecord { "A", "-1", "", "" });
    QCOMPARE(look(2), Look::InCall);
    // The clock moves a second before the call's timer ticks, so the call is over the limit when
    // the alarm timer runs.
    m_now += 1000;
    monitor->tCanalTimer(2);
    monitor->tEstouroCTimer(2);
    QCOMPARE(monitor->channel(2).lamp, Lamp::Red);
    QCOMPARE(look(2), Look::OverTime);
    // Each further alarm tick flips the lamp between Red and Rest, and the tile between OverTime
    // and OverTimeDark with it.
    monitor->tEstouroCTimer(2);
    QCOMPARE(monitor->channel(2).lamp, Lamp::Rest);
    QCOMPARE(look(2), Look::OverTimeDark);
    monitor->tEstouroCTimer(2);
    QCOMPARE(look(2), Look::OverTime);

    // The idle alarm: yellow flashes.
    monitor->setIdleAlarmEnabled(true);
    monitor->tEstouroCTimer(3);
    dm->tOciosoC(3)->start();
    // Each idle tick flips the lamp to yellow and back, and the tile between Idle and IdleDark.
    monitor->tOciosoCTimer(3);
    QCOMPARE(monitor->channel(3).lamp, Lamp::Yellow);
    QCOMPARE(look(3), Look::Idle);
    monitor->tOciosoCTimer(3);
    QCOMPARE(look(3), Look::IdleDark);
    dm->tOciosoC(3)->stop();

    monitor->applyRecord(5, StatusRecord { "B", "0", "", "Desabilitado" });
    QCOMPARE(look(5), Look::Disabled);

    // The agent's call, until it is answered.
    m_painel->setCallMark(6, QColor(255, 0, 0));
    QCOMPARE(look(6), Look::AgentCalling);
    m_painel->setCallMark(6, QColor(244, 244, 244));
    QCOMPARE(look(6), Look::Free);

    // Drawn in the theme's colours.
    const QImage image = m_painel->tile(5)->grab().toImage();
    QCOMPARE(QColor(image.pixel(1, 1)), WallboardTheme::colours(Look::Disabled).background);
}

void TestWallboard::replyReachesBoardAndWallboardInOnePass()
{
    SimPeer sim;
    QVERIFY(sim.start());
    // Both status servers point at the local simulated peer, one port each.
    m_section->configure(
        { .status1 = StatusEndpoint { QStringLiteral("127.0.0.1"), sim.statusPort(1) },
          .status2 = StatusEndpoint { QStringLiteral("127.0.0.1"), sim.statusPort(2) } });
    m_painel->show();
    // Checked in the reply's own handling, after the monitor applied it:
    // nothing may run between the row's change and the tile's.
    QStringList mismatches;
    int checked = 0;
    for (int server : { 1, 2 }) {
        // Runs inside every reply's own handling, for both pollers, comparing each tile with its
        // row; one mismatch recorded there fails the test at the end.
        connect(m_section->poller(server), &StatusPoller::replyReceived, this, [&] {
            for (int n = 1; n <= Channels::kCount; ++n) {
                const ChannelRow *row = m_section->channelBoard()->row(n);
                const WallboardTile::Content &c = m_painel->tile(n)->content();
                if (c.name != row->nameLabel()->text() || c.state != row->statusLabel()->text()
                    || c.duration != row->durationLabel()->text())
                    mismatches << QStringLiteral("%1: %2/%3")
                                      .arg(n)
                                      .arg(c.state, row->statusLabel()->text());
            }
            // Counts the checked replies, so the test can show that at least one reply was
            // compared.
            ++checked;
        });
    }
    // Both timers are started, so both pollers send requests.
    m_section->timerStatus()->start();
    m_section->timerStatus2()->start();
    // The peer names channel 23, then puts a call on it.
    sim.command(QStringLiteral("name 23 Cobrança"));
    sim.command(QStringLiteral("call 23"));
    // Polling goes over the network, so the state gets up to 10 s to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(m_painel->tile(23)->content().state, QStringLiteral("Gravando"),
                              10000);
    QCOMPARE(m_painel->tile(23)->content().name, QStringLiteral("Cobrança"));
    sim.command(QStringLiteral("hangup 23"));
    QTRY_COMPARE_WITH_TIMEOUT(m_painel->tile(23)->content().state, QStringLiteral("Aguardando"),
                              10000);
    // No mismatches prove nothing unless at least one reply was checked.
    QVERIFY(checked > 0);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
    m_section->shutdown();
    sim.stop();
}

void TestWallboard::subsetChoosesTiles()
{
    m_painel->show();
    m_painel->resize(1280, 720);
    QTRY_COMPARE(m_painel->size(), QSize(1280, 720));
    // The tile size with all channels shown at 1280x720, kept for comparison.
    const QSize allTiles = m_painel->grid().tile;
    // Calls on channels 2 and 30; only 2 is inside "1-8".
    m_section->monitor()->applyRecord(2, StatusRecord { "A", "-1", "", "" });
    m_section->monitor()->applyRecord(30, StatusRecord { "B", "-1", "", "" });
    setSubset(QStringLiteral("1-8"));
    int visible = 0;
    for (int n = 1; n <= Channels::kCount; ++n)
        visible += m_painel->tile(n)->isVisible() ? 1 : 0;
    QCOMPARE(visible, 8);
    // Fewer tiles, larger tiles, still in number order.
    QVERIFY(m_painel->grid().tile.width() > allTiles.width());
    // Tile 1 lies left of tile 2 or above it.
    QVERIFY(m_painel->tile(1)->geometry().left() < m_painel->tile(2)->geometry().left()
            || m_painel->tile(1)->geometry().top() < m_painel->tile(2)->geometry().top());
    // The band counts only the subset: channel 2 in call and 7 free. With every channel back, both
    // calls count and 38 are free.
    QCOMPARE(m_painel->band()->counts(), (std::array<int, 5> { 1, 7, 0, 0, 0 }));
    setSubset(QString());
    QCOMPARE(m_painel->band()->counts(), (std::array<int, 5> { 2, 38, 0, 0, 0 }));
}

void TestWallboard::savedGeometry()
{
    // The settings file is new for this test, so nothing was opened last time.
    QCOMPARE(WallboardWindow::openedLastTime(), false);
    m_painel->openByUser();
    QVERIFY(m_painel->isVisible());
    QCOMPARE(stored(QStringLiteral("PainelAberto")), QStringLiteral("True"));
    QVERIFY(WallboardWindow::openedLastTime());

    // A move or resize is written once it rests.
    m_painel->setGeometry(60, 70, 900, 500);
    QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("PainelGeometria")), m_painel->geometryText(),
                              5000);
    const QString afterResize = stored(QStringLiteral("PainelGeometria"));
    // The stored text begins with the screen's name and a '|'.
    QVERIFY(afterResize.startsWith(m_painel->screen()->name() + QLatin1Char('|')));

    // Full screen, then closed by the user: both written at once.
    m_painel->toggleFullScreen();
    QTRY_VERIFY(m_painel->isFullScreen());
    m_painel->close();
    QCOMPARE(stored(QStringLiteral("PainelAberto")), QStringLiteral("False"));
    const QString closedText = stored(QStringLiteral("PainelGeometria"));
    // The text differs from the one saved after the resize, so the full-screen state reached the
    // stored geometry.
    QVERIFY(closedText != afterResize);

    // A new window (the next start) opens there, full screen, and leaves
    // full screen to the size it had.
    m_painel = std::make_unique<WallboardWindow>(m_section);
    m_painel->openByUser();
    QTRY_VERIFY(m_painel->isFullScreen());
    QTRY_COMPARE(m_painel->geometry(), m_painel->screen()->geometry());
    m_painel->toggleFullScreen();
    QTRY_COMPARE(m_painel->geometry().size(), QSize(900, 500));

    // The program's end writes nothing.
    QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("PainelGeometria")), m_painel->geometryText(),
                              5000);
    const QString beforeShutdown = stored(QStringLiteral("PainelGeometria"));
    m_painel->resize(700, 450);
    m_painel->closeForShutdown();
    QVERIFY(!m_painel->isVisible());
    // Waits twice the save delay, so any timed save left by the resize would have fired by now.
    QTest::qWait(WallboardWindow::kSaveDelayMs * 2);
    m_painel.reset();
    QCOMPARE(stored(QStringLiteral("PainelGeometria")), beforeShutdown);
    // "True" stays, as a window still open at shutdown is reopened next time.
    QCOMPARE(stored(QStringLiteral("PainelAberto")), QStringLiteral("True"));
}

void TestWallboard::fullScreenKeysAndDoubleClick()
{
    m_painel->openByUser();
    QVERIFY(QTest::qWaitForWindowExposed(m_painel.get()));
    // F11 toggles full screen both ways.
    QTest::keyClick(m_painel.get(), Qt::Key_F11);
    QTRY_VERIFY(m_painel->isFullScreen());
    QTest::keyClick(m_painel.get(), Qt::Key_F11);
    QTRY_VERIFY(!m_painel->isFullScreen());
    // A double-click on a tile enters full screen.
    QTest::mouseDClick(m_painel->tile(12), Qt::LeftButton);
    QTRY_VERIFY(m_painel->isFullScreen());
    // Esc leaves full screen only.
    QTest::keyClick(m_painel.get(), Qt::Key_Escape);
    QTRY_VERIFY(!m_painel->isFullScreen());
    // Esc outside full screen leaves the window open.
    QTest::keyClick(m_painel.get(), Qt::Key_Escape);
    QVERIFY(m_painel->isVisible());
    // A double-click on the band enters full screen too.
    QTest::mouseDClick(m_painel->band(), Qt::LeftButton);
    QTRY_VERIFY(m_painel->isFullScreen());
}

void TestWallboard::screenGoneOrValueUnreadable_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("restored");
    // A geometry saved on a monitor that is no longer there ("gone" is
    // filled in by the test, which has the window to save one with).
    QTest::newRow("screen gone") << QStringLiteral("gone") << true;
    // Every row but the first must be refused by restoreGeometryText.
    QTest::newRow("not base64") << QStringLiteral("x|@@@") << false;
    QTest::newRow("no bar") << QStringLiteral("qualquer coisa") << false;
    QTest::newRow("empty") << QString() << false;
    // Valid base64 whose bytes are not a saved geometry.
    QTest::newRow("not a geometry")
        << QStringLiteral("x|") + QString::fromLatin1(QByteArray("0123456789").toBase64()) << false;
}

void TestWallboard::screenGoneOrValueUnreadable()
{
    QFETCH(QString, value);
    QFETCH(bool, restored);
    if (value == QLatin1String("gone")) {
        WallboardWindow probe(m_section);
        // The probe is placed far off-screen, and only the part of its text from the '|' on is
        // kept, after a screen name that no screen has.
        probe.setGeometry(5000, 3000, 800, 450);
        const QString saved = probe.geometryText();
        value = QStringLiteral("HDMI-sumiu") + saved.mid(saved.indexOf(QLatin1Char('|')));
    }
    // The value is also written to the store, so openByUser finds the same text.
    SettingsStore().write(QStringLiteral("PainelGeometria"), value);
    // Only the gone-screen text is read as a geometry.
    QCOMPARE(m_painel->restoreGeometryText(value), restored);
    m_painel->openByUser();
    QScreen *primary = QGuiApplication::primaryScreen();
    // In every row the window opens on the primary screen, wholly inside its available area.
    QCOMPARE(m_painel->screen(), primary);
    QVERIFY2(primary->availableGeometry().contains(m_painel->geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(m_painel->x())
                            .arg(m_painel->y())
                            .arg(m_painel->width())
                            .arg(m_painel->height())));
}

QTEST_MAIN(TestWallboard)
#include "tst_wallboard.moc"
