// The alert window: its text, where it comes to rest, and when it hides.
#include "chat/AlertWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Tests the alert window's initial flags and label, where it rests once the slide ends, how a
// second alert replaces the first, and how hover, the hide delay and the close button decide when
// it hides.
class TestAlertWindow : public QObject
{
    Q_OBJECT

private:
    // The pointer goes to the screen origin, away from the lower-right corner where the alert
    // rests, because a pointer over the alert keeps it shown.
    static void parkPointer() { QCursor::setPos(0, 0); }

private Q_SLOTS:
    // Done before any test so that a pointer left over the corner cannot keep an alert up and
    // stall the hide checks.
    void initTestCase() { parkPointer(); }

    void startsHiddenAsAToolWindow()
    {
        AlertWindow alert;
        QVERIFY(!alert.isVisible());
        const Qt::WindowFlags flags = alert.windowFlags();
        // A caption bar shows "Alerta".
        QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        // The mask drops the hint bits and leaves only the window type, so the window must be
        // exactly a tool window.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        auto *text = alert.findChild<QLabel *>(QStringLiteral("AlertaTexto"));
        QVERIFY(text);
        QCOMPARE(text->textFormat(), Qt::RichText);
    }

    void slidesToTheLowerRightAndHides()
    {
        AlertWindow alert;
        // A short slide and a short hide delay keep the test fast; fullyShown is emitted once the
        // slide has ended.
        alert.setSlideDuration(50);
        alert.setHideDelay(100);
        QSignalSpy shown(&alert, &AlertWindow::fullyShown);
        alert.setText(QStringLiteral("O Usuário do Canal 7 esta <br> chamando."));
        alert.showAlert();
        QVERIFY(alert.isVisible());
        // Position is only checked after fullyShown, since during the slide the window is still
        // moving.
        QVERIFY(shown.wait(2000));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // This is the client size; the caption bar and frame are measured through frameGeometry
        // below.
        QCOMPARE(alert.size(), QSize(211, 116));
        // The frame, caption bar included, stands in the corner.
        const QRect g = alert.frameGeometry();
        // The sums use x plus width rather than right(), which is one pixel less; on an area 1920
        // wide starting at 0, the frame must end at 1904.
        QCOMPARE(area.x() + area.width() - (g.x() + g.width()), 16);
        QCOMPARE(g.y() + g.height(), area.y() + area.height());
        QCOMPARE(alert.text(), QStringLiteral("O Usuário do Canal 7 esta <br> chamando."));
        // The pointer is parked and the delay is 100 ms, so the window must hide on its own.
        QTRY_VERIFY_WITH_TIMEOUT(!alert.isVisible(), 2000);
    }

    void showingAgainReplacesTheText()
    {
        AlertWindow alert;
        alert.setSlideDuration(10);
        QSignalSpy shown(&alert, &AlertWindow::fullyShown);
        alert.setText(QStringLiteral("O Usuário do Canal 3 esta <br> chamando."));
        alert.showAlert();
        alert.setText(QStringLiteral("O Usuário do Canal 9 esta <br> chamando."));
        // The second call comes before the first slide can finish, and the label must end up with
        // the second text.
        alert.showAlert();
        QVERIFY(shown.wait(2000));
        QCOMPARE(alert.text(), QStringLiteral("O Usuário do Canal 9 esta <br> chamando."));
        QVERIFY(alert.isVisible());
        // The default delay keeps it up well beyond the slide.
        QVERIFY(!QTest::qWaitFor([&] { return !alert.isVisible(); }, 200));
    }

    void pointerKeepsItShownAndCloseHides()
    {
        AlertWindow alert;
        alert.setSlideDuration(10);
        alert.setHideDelay(60);
        QSignalSpy shown(&alert, &AlertWindow::fullyShown);
        alert.showAlert();
        QVERIFY(shown.wait(2000));
        // Some platforms ignore a request to move the pointer, so the position is read back before
        // anything relies on it.
        QCursor::setPos(alert.geometry().center());
        if (QCursor::pos() != alert.geometry().center())
            QSKIP("this platform cannot place the pointer");
        // Several hide delays pass while the pointer rests on it.
        QVERIFY(!QTest::qWaitFor([&] { return !alert.isVisible(); }, 300));
        // Once the pointer leaves, the ordinary delay applies again and the window must hide.
        parkPointer();
        QTRY_VERIFY_WITH_TIMEOUT(!alert.isVisible(), 2000);

        // A delay far longer than any wait here means only the close button can hide it.
        alert.setHideDelay(9000);
        alert.showAlert();
        QVERIFY(shown.wait(2000));
        alert.findChild<QToolButton *>(QStringLiteral("AlertaFechar"))->click();
        // No wait is needed: the click hides the window before it returns.
        QVERIFY(!alert.isVisible());
    }
};

QTEST_MAIN(TestAlertWindow)
#include "tst_alertwindow.moc"
