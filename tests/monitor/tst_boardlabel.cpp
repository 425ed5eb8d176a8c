// The board's labels draw their text as a plain QLabel would, and a new
// text, font or colour shows at the next paint; the board's window is
// painted at most once a frame, and nothing asked for is left unpainted.
#include "monitor/BoardLabel.h"
#include "monitor/FramePacer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>

namespace {
// The box of the pixels that differ from the top-left one (the background).
QRect ink(const QImage &image)
{
    const QRgb background = image.pixel(0, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

class PaintCount final : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

QImage shot(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
} // namespace

class TestBoardLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsLikeQLabel_data();
    void drawsLikeQLabel();
    void newTextFontAndColourShow();
    void windowPaintedOnceAFrame();
};

void TestBoardLabel::drawsLikeQLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::newRow("duration, centred") << QStringLiteral("00:12:34") << int(Qt::AlignCenter);
    QTest::newRow("status, left") << QStringLiteral("Gravando")
                                  << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("name with a line break")
        << QStringLiteral("Ramal\n201") << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("longer than the label, clipped")
        << QStringLiteral("Atendimento ao cliente do turno da noite, segundo andar")
        << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("markup shown as text") << QStringLiteral("<b>x</b>") << int(Qt::AlignRight);
    QTest::newRow("empty") << QString() << int(Qt::AlignCenter);
}

void TestBoardLabel::drawsLikeQLabel()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    BoardLabel board(text);
    QLabel plain(text);
    plain.setTextFormat(Qt::PlainText);
    for (QLabel *label : { static_cast<QLabel *>(&board), &plain }) {
        label->setAlignment(Qt::Alignment(alignment));
        label->setFixedSize(120, 40);
        label->setAutoFillBackground(true);
    }
    const QRect drawn = ink(shot(&board));
    const QRect expected = ink(shot(&plain));
    QCOMPARE(drawn.isNull(), expected.isNull());
    if (expected.isNull())
        return;
    // The same glyphs in the same place, give or take a pixel of rounding.
    QVERIFY2(qAbs(drawn.left() - expected.left()) <= 1 && qAbs(drawn.top() - expected.top()) <= 1
                 && qAbs(drawn.right() - expected.right()) <= 1
                 && qAbs(drawn.bottom() - expected.bottom()) <= 1,
             qPrintable(QStringLiteral("drawn %1,%2 %3x%4, QLabel %5,%6 %7x%8")
                            .arg(drawn.x())
                            .arg(drawn.y())
                            .arg(drawn.width())
                            .arg(drawn.height())
                            .arg(expected.x())
                            .arg(expected.y())
                            .arg(expected.width())
                            .arg(expected.height())));
}

void TestBoardLabel::newTextFontAndColourShow()
{
    BoardLabel label(QStringLiteral("00:00:01"));
    label.setFixedSize(120, 40);
    label.setAutoFillBackground(true);
    const QImage first = shot(&label);
    QCOMPARE(shot(&label), first); // nothing changed, the same picture

    label.setText(QStringLiteral("00:00:02"));
    const QImage second = shot(&label);
    QVERIFY(second != first);

    QFont bold = label.font();
    bold.setBold(true);
    label.setFont(bold);
    const QImage third = shot(&label);
    QVERIFY(third != second);

    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label.setPalette(palette);
    const QImage red = shot(&label);
    const QRect box = ink(red);
    bool reddish = false;
    for (int y = box.top(); y <= box.bottom() && !reddish; ++y) {
        for (int x = box.left(); x <= box.right() && !reddish; ++x) {
            const QColor c = red.pixelColor(x, y);
            reddish = c.red() > 200 && c.green() < 100 && c.blue() < 100;
        }
    }
    QVERIFY(reddish);
}

void TestBoardLabel::windowPaintedOnceAFrame()
{
    PaintCount window;
    window.resize(100, 40);
    FramePacer pacer;
    pacer.pace(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.paints > 0);
    QTest::qWait(2 * FramePacer::kFrameMs); // past the frame of the first paint

    // The first change after a quiet frame is painted at once.
    const int before = window.paints;
    QElapsedTimer frame;
    frame.start();
    window.update();
    QCoreApplication::processEvents();
    QCOMPARE(window.paints, before + 1);
    // Changes in the passes that follow, within the frame, wait for its end
    // and are painted together, once.
    for (int pass = 0; pass < 5; ++pass) {
        window.update();
        QCoreApplication::processEvents();
    }
    if (frame.elapsed() < FramePacer::kFrameMs)
        QCOMPARE(window.paints, before + 1);
    QTRY_COMPARE(window.paints, before + 2);
    QTest::qWait(3 * FramePacer::kFrameMs);
    QCOMPARE(window.paints, before + 2);
}

QTEST_MAIN(TestBoardLabel)
#include "tst_boardlabel.moc"
