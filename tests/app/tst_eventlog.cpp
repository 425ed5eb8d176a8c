/*
 * Checks how EventLog formats and trims its lines. Each entry becomes one line of time, " - " and
 * text; the log's name and accessible description are "Memo1" and it is read-only. A call to
 * tLimpaMemoTimer empties the whole log once 300 or more lines are visible and keeps every line
 * below that. An entry that wraps counts once for each line it fills on screen.
 */
#include "app/EventLog.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>

class TstEventLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineFormat()
    {
        EventLog log;
        log.add(QStringLiteral("Inicializando sistema de comunicação."));
        const QString line = log.toPlainText();
        // The pattern is anchored at both ends, so the text must be exactly one line: two digits
        // each for hours, minutes and seconds, then " - " and the message.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d - Inicializando sistema de "
                                              "comunicação\\.$"))
                .match(line)
                .hasMatch(),
            qPrintable(line));
        QCOMPARE(log.objectName(), QStringLiteral("Memo1"));
        QCOMPARE(log.accessibleDescription(), QStringLiteral("Memo1"));
        QVERIFY(log.isReadOnly());
    }

    void trimming_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("left");
        QTest::newRow("299 stay") << 299 << 299;
        // 299 is the last count kept and 300 the first emptied; 301 shows that anything above the
        // threshold empties the log as well.
        QTest::newRow("300 emptied") << 300 << 0;
        QTest::newRow("301 emptied") << 301 << 0;
    }

    void trimming()
    {
        QFETCH(int, entries);
        QFETCH(int, left);
        EventLog log;
        // At this width a short "linha N" entry never wraps, so the visible line count equals the
        // number of entries before the trim.
        log.resize(937, 209);
        log.show();
        for (int i = 0; i < entries; ++i)
            log.add(QStringLiteral("linha %1").arg(i));
        QCOMPARE(log.visibleLineCount(), entries);
        log.tLimpaMemoTimer();
        QCOMPARE(log.visibleLineCount(), left);
    }

    void wrappedEntriesCountTwice()
    {
        EventLog log;
        log.resize(300, 209);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        // At 300 pixels wide each 120-character entry takes at least two lines, so 150 entries
        // reach the 300-line threshold that 150 unwrapped lines would not.
        for (int i = 0; i < 150; ++i)
            log.add(QString(120, QLatin1Char('x')));
        // Polled rather than read at once, since the wrapped layout is only known after the window
        // is exposed.
        QTRY_VERIFY(log.visibleLineCount() >= 300);
        log.tLimpaMemoTimer();
        QCOMPARE(log.visibleLineCount(), 0);
    }
};

QTEST_MAIN(TstEventLog)
#include "tst_eventlog.moc"
