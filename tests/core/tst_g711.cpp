#include "core/G711.h"

#include <QTest>
#include <cstdlib>

// The µ-law compression against known codes, its round trip through the
// expansion, and its error over every 16-bit sample.
class TestG711 final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mulawKnownValues_data();
    void mulawKnownValues();
    void mulawRoundTrip_data();
    void mulawRoundTrip();
    void mulawEverySample();
};

void TestG711::mulawKnownValues_data()
{
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("code");
    QTest::newRow("zero") << 0 << 0xFF;
    QTest::newRow("1 rounds to zero") << 1 << 0xFF;
    QTest::newRow("-1 negative zero") << -1 << 0x7F;
    QTest::newRow("8") << 8 << 0xFE;
    QTest::newRow("-8") << -8 << 0x7E;
    QTest::newRow("100") << 100 << 0xF2;
    QTest::newRow("1000") << 1000 << 0xCE;
    QTest::newRow("-1000") << -1000 << 0x4E;
    QTest::newRow("4000") << 4000 << 0xAF;
    QTest::newRow("5000") << 5000 << 0xAB;
    QTest::newRow("32124 largest code") << 32124 << 0x80;
    QTest::newRow("32635 clip level") << 32635 << 0x80;
    QTest::newRow("32767 clipped") << 32767 << 0x80;
    QTest::newRow("-32635 clip level") << -32635 << 0x00;
    QTest::newRow("-32768 clipped") << -32768 << 0x00;
}

void TestG711::mulawKnownValues()
{
    QFETCH(int, sample);
    QFETCH(int, code);
    QCOMPARE(int(G711::linearToMulaw(qint16(sample))), code);
}

void TestG711::mulawRoundTrip_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("encoded");
    for (int code = 0; code < 256; ++code) {
        // Negative zero expands to 0, which is coded as positive zero.
        QTest::addRow("0x%02X", code) << code << (code == 0x7F ? 0xFF : code);
    }
}

void TestG711::mulawRoundTrip()
{
    QFETCH(int, code);
    QFETCH(int, encoded);
    QCOMPARE(int(G711::linearToMulaw(G711::ulawToLinear(quint8(code)))), encoded);
}

void TestG711::mulawEverySample()
{
    int previous = G711::ulawToLinear(G711::linearToMulaw(-32768));
    for (int sample = -32768; sample <= 32767; ++sample) {
        const quint8 code = G711::linearToMulaw(qint16(sample));
        const int decoded = G711::ulawToLinear(code);
        // Within half a step of the (clipped) sample; a step is 1/16 of its
        // segment, whose start is at least the biased magnitude's half.
        const int clipped = qBound(-32635, sample, 32635);
        const int error = std::abs(decoded - clipped);
        if (32 * error > std::abs(clipped) + 0x84)
            QFAIL(qPrintable(QStringLiteral("%1 -> 0x%2 -> %3")
                                 .arg(sample)
                                 .arg(code, 2, 16, QLatin1Char('0'))
                                 .arg(decoded)));
        // Louder samples never give quieter codes.
        QVERIFY2(decoded >= previous, qPrintable(QString::number(sample)));
        previous = decoded;
        if (sample > 0)
            QCOMPARE(int(G711::linearToMulaw(qint16(-sample))), code ^ 0x80);
    }
}

QTEST_APPLESS_MAIN(TestG711)
#include "tst_g711.moc"
