/*
 * Checks the Windows-1252 codec over all 256 byte values and with characters it cannot hold, the
 * parsing of time-of-day text and formatting of counters with the inputs they reject, and that
 * Escreve appends CRLF-ended single-byte lines and fails quietly when its folder is missing.
 */
#include "core/Escreve.h"
#include "core/TimeText.h"
#include "core/Win1252.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TstCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void win1252RoundTrip()
    {
        QByteArray all;
        // Every byte value once, in order, so each decoded character can be checked by its byte.
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = Win1252::decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0x80), QChar(0x20AC)); // euro sign, not a C1 control
        QCOMPARE(text.at(0xC3), QChar(0x00C3));
        bool ok = false;
        QCOMPARE(Win1252::encode(text, &ok), all);
        QVERIFY(ok);
    }

    void win1252Unencodable()
    {
        bool ok = true;
        // The emoji is two UTF-16 units, so it becomes two '?' and ok is set to false.
        QCOMPARE(Win1252::encode(QStringLiteral("a\U0001F600"), &ok), QByteArray("a??"));
        QVERIFY(!ok);
        // ok may be left out when the caller does not need it.
        QCOMPARE(Win1252::encode(QStringLiteral("NÃO")), QByteArray("N\xC3O"));
    }

    // Hours run 0 to 23, minutes and seconds 0 to 59, seconds may be left out and a blank hour
    // digit counts as zero; anything else gives an empty result, read back as -1. "0:1:5" is
    // 0·3600 + 1·60 + 5 = 65.
    void parseTimeOfDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("full") << QStringLiteral("00:05:00") << 300;
        QTest::newRow("plain counter") << QStringLiteral("0:1:5") << 65;
        QTest::newRow("last second") << QStringLiteral("23:59:59") << 86399;
        QTest::newRow("masked blank hour") << QStringLiteral(" 1:00:00") << 3600;
        QTest::newRow("no seconds") << QStringLiteral("1:30") << 5400;
        QTest::newRow("empty mask") << QStringLiteral("  :  :  ") << -1;
        QTest::newRow("a day") << QStringLiteral("24:0:0") << -1;
        QTest::newRow("minutes 60") << QStringLiteral("0:60:0") << -1;
        QTest::newRow("letters") << QStringLiteral("ab:cd:ef") << -1;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("too many parts") << QStringLiteral("1:2:3:4") << -1;
        QTest::newRow("negative") << QStringLiteral("-1:00:00") << -1;
    }

    void parseTimeOfDay()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        const auto parsed = TimeText::parseTimeOfDay(text);
        QCOMPARE(parsed.value_or(-1), seconds);
    }

    // Pads each part to two digits and gives no result for hour 24.
    void formatCounter()
    {
        QCOMPARE(TimeText::formatCounter(0, 1, 5).value_or(QString()), QStringLiteral("00:01:05"));
        QCOMPARE(TimeText::formatCounter(23, 59, 59).value_or(QString()),
                 QStringLiteral("23:59:59"));
        QVERIFY(!TimeText::formatCounter(24, 0, 0));
    }

    void escreveAppendsWithCrLf()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("out.txt"));
        Escreve(QStringLiteral("primeira;NÃO"), name);
        Escreve(QStringLiteral("segunda"), name);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("primeira;N\xC3O\r\nsegunda\r\n"));
    }

    // A missing folder neither throws nor gets created.
    void escreveSwallowsErrors()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("missing/out.txt"));
        Escreve(QStringLiteral("x"), name); // must neither throw nor create anything
        QVERIFY(!QFile::exists(name));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
    }
};

// No QApplication is built, since these tests use no widgets.
QTEST_APPLESS_MAIN(TstCore)
#include "tst_core.moc"
