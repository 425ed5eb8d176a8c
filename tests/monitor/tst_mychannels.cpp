// "Meus canais" on the board: the editor takes effect when editing ends and
// stores only what reads; other channels' rows are drawn faded with their
// texts and lamps kept; lbResumoMeus counts the subset; the rows' context
// menu edits the value.
#include "core/ErrorReport.h"
#include "monitor/BoardSummary.h"
#include "monitor/ChannelBoard.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/ChannelRow.h"
#include "monitor/MonitorSection.h"
#include "monitor/MyChannels.h"
#include "monitor/StatusRecord.h"
#include "monitor/TDM.h"
#include "settings/SettingsStore.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {
QImage shot(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
} // namespace

class TestMyChannels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void editorTakesEffectWhenEditingEnds_data();
    void editorTakesEffectWhenEditingEnds();
    void refusedTextNeverStored();
    void storedValueAtStart_data();
    void storedValueAtStart();
    void dimmedRowsKeepTextsAndLamps();
    void summaryOverTheSubset();
    void rowMenuEditsTheValue();

private:
    QString stored() const { return SettingsStore().read(QStringLiteral("MeusCanais")); }
    QList<int> dimmed() const;
    void type(const QString &text, bool endEditing = true);

    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    MonitorSection *m_section = nullptr;
    MyChannels *m_mine = nullptr;
    QLabel *m_summary = nullptr;
    QStringList m_errors;
};

void TestMyChannels::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Collects every ErrorReport message, so cleanup() can fail the case that raised one.
    ErrorReport::setPresenter([this](const QString &message) { m_errors << message; });
}

void TestMyChannels::init()
{
    // The static counter gives each case, including each data row, its own m1.ini, m2.ini, … so no
    // case sees another's MeusCanais.
    static int round = 0;
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_dir.filePath(QStringLiteral("m%1.ini").arg(++round)));
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    auto *dm = new TDM(m_window.get());
    // The section and everything it builds are children of m_window, so m_window.reset() in
    // cleanup() destroys them all.
    m_section = new MonitorSection(dm, m_window.get(), m_window.get());
    layout->addWidget(m_section->board());
    layout->addStretch();
    // Beside the layout, so that a shown reason or summary never moves the
    // rows between two pictures of them.
    auto *group = new QGroupBox(QStringLiteral("Canais"), m_window.get());
    m_mine = m_section->myChannels();
    m_mine->buildEditor(group);
    // The group box sits at y 420 and the summary at y 580, outside the layout that holds the
    // board.
    group->setGeometry(0, 420, 600, 150);
    m_summary = m_mine->buildSummaryLabel(m_window.get());
    m_summary->setGeometry(0, 580, 900, 20);
    // The window is sized so that both the group at 420–570 and the summary at 580–600 lie inside
    // it.
    m_window->resize(961, 620);
    m_errors.clear();
}

void TestMyChannels::cleanup()
{
    // The window is destroyed before the check, so an error raised during teardown still fails the
    // case.
    m_window.reset();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

QList<int> TestMyChannels::dimmed() const
{
    // A dimmed row is one whose drawing is faded: its wash is shown.
    QList<int> list;
    for (int n = 1; n <= Channels::kCount; ++n) {
        ChannelRow *row = m_section->channelBoard()->row(n);
        // Labels are the row's texts and lamps, so any other visible direct child is taken as the
        // wash. Each such child appends the row once more.
        const auto children = row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            if (!qobject_cast<QLabel *>(child) && child->isVisibleTo(row))
                list.append(n);
        }
    }
    return list;
}

void TestMyChannels::type(const QString &text, bool endEditing)
{
    // The field is cleared first, so the text replaces the old value instead of appending to it.
    // Without Return, the editing stays open.
    QLineEdit *ed = m_mine->edMeusCanais();
    ed->clear();
    QTest::keyClicks(ed, text);
    if (endEditing)
        QTest::keyClick(ed, Qt::Key_Return);
}

void TestMyChannels::editorTakesEffectWhenEditingEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("dimmedRows");
    QTest::addColumn<bool>("summaryShown");

    // "1-8" keeps 8 channels, so 32 rows, 9 to 40, are expected dimmed.
    QList<int> past8;
    for (int n = 9; n <= 40; ++n)
        past8.append(n);
    // "1-10, 15 ,22-24" keeps 10 + 1 + 3 = 14 channels. That leaves 11..40 without 15, 22, 23 and
    // 24: 26 rows dimmed.
    QList<int> notExample;
    for (int n = 11; n <= 40; ++n) {
        if (n != 15 && (n < 22 || n > 24))
            notExample.append(n);
    }
    QTest::newRow("1-8") << QStringLiteral("1-8") << past8 << true;
    QTest::newRow("example") << QStringLiteral("1-10, 15 ,22-24") << notExample << true;
    // Both a full range and a blank select all 40, so no row dims and the summary stays hidden.
    QTest::newRow("all by range") << QStringLiteral("1-40") << QList<int>() << false;
    QTest::newRow("all by blank") << QStringLiteral(" ") << QList<int>() << false;
}

void TestMyChannels::editorTakesEffectWhenEditingEnds()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, dimmedRows);
    QFETCH(bool, summaryShown);
    m_window->show();
    QLineEdit *ed = m_mine->edMeusCanais();
    QCOMPARE(ed->objectName(), QStringLiteral("edMeusCanais"));
    QSignalSpy changes(m_mine, &MyChannels::changed);

    // Typing alone changes nothing: "1-" on the way to "1-8" dims no row.
    type(text, false);
    QVERIFY(dimmed().isEmpty());
    QVERIFY(m_mine->subset().isAll());
    // Nothing has been stored before the editing ends.
    QCOMPARE(stored(), QString());

    QTest::keyClick(ed, Qt::Key_Return);
    QCOMPARE(dimmed(), dimmedRows);
    // The text is stored as typed, spaces and a lone blank included.
    QCOMPARE(stored(), text);
    QCOMPARE(m_summary->isVisible(), summaryShown);
    QVERIFY(!m_mine->reasonLabel()->isVisible());
    // changed fires only when the subset differs from the all-40 it starts at, so "1-40" and a
    // blank emit nothing.
    QCOMPARE(changes.size(), dimmedRows.isEmpty() ? 0 : 1);
}

void TestMyChannels::refusedTextNeverStored()
{
    m_window->show();
    type(QStringLiteral("1-8"));
    QCOMPARE(stored(), QStringLiteral("1-8"));

    // An out-of-range end, a reversed range and words: all refused by the parser.
    const QString refused[]
        = { QStringLiteral("1-41"), QStringLiteral("8-1"), QStringLiteral("um a oito") };
    for (const QString &text : refused) {
        type(text);
        // The text stays for mending, with its reason beside it; the store
        // and the board keep the last good value.
        QCOMPARE(m_mine->edMeusCanais()->text(), text);
        QVERIFY(m_mine->reasonLabel()->isVisible());
        // The expected reason comes from ChannelSubset::parse on the same text, so this check
        // follows the parser's wording.
        QCOMPARE(m_mine->reasonLabel()->text(), ChannelSubset::parse(text).reason);
        // Plain text, so a typed string is never read as markup.
        QCOMPARE(m_mine->reasonLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(stored(), QStringLiteral("1-8"));
        QCOMPARE(m_mine->subset().count(), 8);
    }

    // Focus leaving the field ends the editing as Enter does.
    QLineEdit other(m_window.get());
    other.show();
    m_mine->edMeusCanais()->setFocus();
    m_window->activateWindow();
    // The window is made active before the final focus change, so moving focus away produces a
    // focus-out on the field.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_mine->edMeusCanais()->setFocus();
    // selectAll() makes the typed "2,4" replace the last refused text.
    m_mine->edMeusCanais()->selectAll();
    QTest::keyClicks(m_mine->edMeusCanais(), QStringLiteral("2,4"));
    other.setFocus();
    // QTRY, because the focus-out is handled through the event loop.
    QTRY_COMPARE(stored(), QStringLiteral("2,4"));
    QVERIFY(!m_mine->reasonLabel()->isVisible());
    QCOMPARE(m_mine->subset().count(), 2);
}

void TestMyChannels::storedValueAtStart_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("reason");
    // No stored key gives all 40 channels and no reason.
    QTest::newRow("absent") << QString() << 40 << false;
    QTest::newRow("subset") << QStringLiteral("21-30") << 10 << false;
    // A hand-edited store: shown with its reason, all 40 meanwhile.
    QTest::newRow("garbage") << QStringLiteral("1-99") << 40 << true;
}

void TestMyChannels::storedValueAtStart()
{
    QFETCH(QString, value);
    QFETCH(int, count);
    QFETCH(bool, reason);
    // An empty value writes nothing, so the "absent" row really lacks the key.
    if (!value.isEmpty())
        SettingsStore().write(QStringLiteral("MeusCanais"), value);
    m_mine->load();
    QCOMPARE(m_mine->edMeusCanais()->text(), value);
    QCOMPARE(m_mine->subset().count(), count);
    // isVisibleTo(), because the window is never shown in this case.
    QCOMPARE(m_mine->reasonLabel()->isVisibleTo(m_window.get()), reason);
    // Every channel outside the loaded subset is dimmed: 30 rows for "21-30", none for all 40.
    QCOMPARE(dimmed().size(), 40 - count);
    QCOMPARE(stored(), value); // reading wrote nothing
}

void TestMyChannels::dimmedRowsKeepTextsAndLamps()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    ChannelMonitor *monitor = m_section->monitor();
    // Channel 12 lies outside the subset typed below, and channel 3 inside it.
    monitor->applyRecord(12, StatusRecord { "Outra equipe", "-1", "", "" });
    monitor->applyRecord(3, StatusRecord { "Minha equipe", "-1", "", "" });
    monitor->setMaxAlarmEnabled(true);
    // With the alarm on and a maximum of 0, ticks go to channel 12 while it is in a call, idle,
    // and in a call again. The check below pins its lamp at red before any dimming.
    monitor->setMaxCallTime(0);
    monitor->tEstouroCTimer(12); // panel colour: left alone; rest at "Aguardando" only
    monitor->applyRecord(12, StatusRecord { "Outra equipe", "0", "", "" });
    monitor->tEstouroCTimer(12);
    monitor->applyRecord(12, StatusRecord { "Outra equipe", "-1", "", "" });
    monitor->tEstouroCTimer(12);
    QCOMPARE(monitor->channel(12).lamp, Lamp::Red);

    ChannelRow *row = m_section->channelBoard()->row(12);
    const QImage before = shot(row);
    const QPalette statusPalette = row->statusLabel()->palette();
    // The status text colour and the lamp colour are taken before dimming, to compare afterwards.
    const QPalette lampPalette = row->durationLabel()->palette();

    type(QStringLiteral("1-8"));
    // "1-8" dims the other 32 rows, and channel 3 is not among them.
    QCOMPARE(dimmed().size(), 32);
    QVERIFY(!dimmed().contains(3));
    // Texts, the status colour and the lamp colour are the row's as before.
    QCOMPARE(row->nameLabel()->text(), QStringLiteral("Outra equipe"));
    QCOMPARE(row->statusLabel()->text(), QStringLiteral("Gravando"));
    QCOMPARE(row->statusLabel()->palette().color(QPalette::WindowText),
             statusPalette.color(QPalette::WindowText));
    QCOMPARE(row->durationLabel()->palette().color(QPalette::Window),
             lampPalette.color(QPalette::Window));
    QCOMPARE(row->durationLabel()->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(monitor->channel(12).lamp, Lamp::Red);

    // Only the drawing fades: every pixel half way to the row's background.
    const QImage after = shot(row);
    QCOMPARE(after.size(), before.size());
    // The wash colour is the row's own Window colour.
    const QColor wash = row->palette().color(QPalette::Window);
    QRgb darkest = qRgb(255, 255, 255);
    QRgb darkestBefore = qRgb(255, 255, 255);
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const QRgb b = before.pixel(x, y);
            const QRgb a = after.pixel(x, y);
            // Each colour channel moves kDimming of the way toward the wash. If kDimming is 0.5, a
            // 0 on a 255 wash expects 127.5. The checks below allow 2 either way for rounding.
            const auto blend = [&](int original, int background) {
                return original + (background - original) * MyChannels::kDimming;
            };
            QVERIFY(std::abs(qRed(a) - blend(qRed(b), wash.red())) <= 2);
            QVERIFY(std::abs(qGreen(a) - blend(qGreen(b), wash.green())) <= 2);
            QVERIFY(std::abs(qBlue(a) - blend(qBlue(b), wash.blue())) <= 2);
            // Tracks the darkest pixel after dimming by qGray, for the contrast check.
            if (qGray(a) < qGray(darkest))
                darkest = a;
            if (qGray(b) < qGray(darkestBefore))
                darkestBefore = b;
        }
    }
    QVERIFY(before != after);
    // Still readable: the name's ink keeps 3:1 (large-text AA) on the row.
    const double ratio = (luminance(wash.rgb()) + 0.05) / (luminance(darkest) + 0.05);
    QVERIFY2(ratio >= 3.0, qPrintable(QString::number(ratio)));
    // A row of the subset is drawn as it was.
    ChannelRow *mine = m_section->channelBoard()->row(3);
    type(QStringLiteral("1-40"));
    const QImage mineAll = shot(mine);
    type(QStringLiteral("1-8"));
    // Row 3 looks the same with all 40 and with "1-8", so a member row gets no wash. Row 12
    // redraws exactly as its first faded picture.
    QCOMPARE(shot(mine), mineAll);
    QCOMPARE(shot(row), after);

    // The wash takes no clicks: a dimmed row is still listened to.
    QSignalSpy clicks(m_section, &MonitorSection::rowDoubleClicked);
    // The double-click lands on the name label's centre, where the wash lies over the row.
    QTest::mouseDClick(row, Qt::LeftButton, {}, row->nameLabel()->geometry().center());
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 12);
    // Gone again with the subset.
    type(QString());
    QVERIFY(dimmed().isEmpty());
    // Clearing the subset restores the original picture pixel for pixel.
    QCOMPARE(shot(row), before);
}

void TestMyChannels::summaryOverTheSubset()
{
    m_window->show();
    QLabel *line = m_window->findChild<QLabel *>(QStringLiteral("lbResumoMeus"));
    QCOMPARE(line, m_summary);
    // Hidden while all 40 are selected.
    QVERIFY(!line->isVisible());
    type(QStringLiteral("1-8"));
    QVERIFY(line->isVisible());
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QCOMPARE(line->text(),
             QStringLiteral("Meus canais (8) — Em ligação: 0 · Livres: 8 · Tempo excedido: 0 · "
                            "Ociosos: 0 · Desabilitados: 0"));
    ChannelMonitor *monitor = m_section->monitor();
    monitor->applyRecord(2, StatusRecord { "A", "-1", "", "" });
    monitor->applyRecord(30, StatusRecord { "B", "-1", "", "" });
    // Channel 2 is in a call inside 1-8, channel 30 is in a call outside it, and channel 7 is
    // disabled inside it.
    monitor->applyRecord(7, StatusRecord { "C", "0", "", "Desabilitado" });
    // In the event that changed the rows; channel 30 is not counted.
    QCOMPARE(line->text(),
             QStringLiteral("Meus canais (8) — Em ligação: 1 · Livres: 6 · Tempo excedido: 0 · "
                            "Ociosos: 0 · Desabilitados: 1"));
    // The board-wide summary still counts both calls, on channels 2 and 30.
    QCOMPARE(m_section->summary()->count(BoardSummary::Category::EmLigacao), 2);
    type(QStringLiteral("2,30"));
    // With "2,30", both members are in calls and channel 7 is no longer counted.
    QCOMPARE(line->text(),
             QStringLiteral("Meus canais (2) — Em ligação: 2 · Livres: 0 · Tempo excedido: 0 · "
                            "Ociosos: 0 · Desabilitados: 0"));
    type(QString());
    QVERIFY(!line->isVisible());
}

void TestMyChannels::rowMenuEditsTheValue()
{
    m_window->show();
    type(QStringLiteral("1-3"));
    // Builds the menu for a channel and schedules it for deletion at a later event-loop turn.
    // Returns its single action, or null if there is not exactly one.
    auto menuAction = [this](int channel) {
        QMenu *menu = m_mine->rowMenu(channel, m_window.get());
        menu->deleteLater();
        const QList<QAction *> actions = menu->actions();
        return actions.size() == 1 ? actions.first() : nullptr;
    };
    QAction *include = menuAction(12);
    QVERIFY(include);
    QCOMPARE(include->text(), QStringLiteral("Incluir em meus canais"));
    include->trigger();
    // Including 12 appends ",12" and keeps "1-3" as written.
    QCOMPARE(stored(), QStringLiteral("1-3,12"));
    QCOMPARE(m_mine->edMeusCanais()->text(), QStringLiteral("1-3,12"));
    QVERIFY(!dimmed().contains(12));

    QAction *remove = menuAction(2);
    QCOMPARE(remove->text(), QStringLiteral("Remover de meus canais"));
    QVERIFY(remove->isEnabled());
    remove->trigger();
    // Removing 2 from "1-3" rewrites the range as "1,3".
    QCOMPARE(stored(), QStringLiteral("1,3,12"));
    QVERIFY(dimmed().contains(2));

    menuAction(1)->trigger();
    menuAction(3)->trigger();
    // Removing 1 and then 3 leaves only 12.
    QCOMPARE(stored(), QStringLiteral("12"));
    // The last channel of a subset cannot be removed.
    QAction *last = menuAction(12);
    QCOMPARE(last->text(), QStringLiteral("Remover de meus canais"));
    QVERIFY(!last->isEnabled());
    // Even when triggered directly, the disabled action leaves the value at 12.
    last->trigger();
    QCOMPARE(stored(), QStringLiteral("12"));

    // With all 40 every row offers "Remover"; it leaves the other 39.
    type(QString());
    QAction *fromAll = menuAction(40);
    QCOMPARE(fromAll->text(), QStringLiteral("Remover de meus canais"));
    fromAll->trigger();
    // Removing 40 from all stores the other 39 as one range.
    QCOMPARE(stored(), QStringLiteral("1-39"));
    QCOMPARE(dimmed(), QList<int> { 40 });
    // The rows ask for their menu through the usual policy.
    QCOMPARE(m_section->channelBoard()->row(5)->contextMenuPolicy(), Qt::CustomContextMenu);
}

QTEST_MAIN(TestMyChannels)
#include "tst_mychannels.moc"
