/*
 * Tests how channel-list text is parsed into a ChannelSubset and written back. Each good row gives
 * a text, the channels it must select and its shortest rewrite. goodTexts checks membership,
 * count, isAll, text() and that the rewrite parses to an equal subset. Each bad row must yield no
 * subset and a reason starting with the expected message. editsAndShortestText checks the default
 * subset and the copies made by with and without.
 */
#include "monitor/ChannelSubset.h"

#include <QTest>

// The text of "Meus canais": what is read, what is refused and why.
class TestChannelSubset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goodTexts_data();
    void goodTexts();
    void badTexts_data();
    void badTexts();
    void editsAndShortestText();
};

namespace {
// Lists the held channels in ascending order by asking contains for each number
// 1..Channels::kCount, so the result compares directly with the sorted expected lists.
QList<int> members(const ChannelSubset &subset)
{
    QList<int> list;
    for (int n = 1; n <= Channels::kCount; ++n) {
        if (subset.contains(n))
            list.append(n);
    }
    return list;
}

// Inclusive list first..last; empty if first is greater than last.
QList<int> span(int first, int last)
{
    QList<int> list;
    for (int n = first; n <= last; ++n)
        list.append(n);
    return list;
}
} // namespace

void TestChannelSubset::goodTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<QString>("shortest");

    // Empty or blank text selects every channel, and the whole set writes back as an empty text.
    QTest::newRow("empty means all") << QString() << span(1, 40) << QString();
    QTest::newRow("blanks mean all") << QStringLiteral("  \t ") << span(1, 40) << QString();
    QTest::newRow("example") << QStringLiteral("1-10,15,22-24")
                             << (span(1, 10) + QList<int> { 15, 22, 23, 24 })
                             << QStringLiteral("1-10,15,22-24");
    QTest::newRow("blanks anywhere") << QStringLiteral(" 1 - 3 ,\t7 , 9-9 ")
                                     << QList<int> { 1, 2, 3, 7, 9 } << QStringLiteral("1-3,7,9");
    QTest::newRow("single") << QStringLiteral("40") << QList<int> { 40 } << QStringLiteral("40");
    QTest::newRow("ends") << QStringLiteral("1,40") << QList<int> { 1, 40 }
                          << QStringLiteral("1,40");
    // Naming the whole range explicitly still writes back as the empty text, the same as giving no
    // text.
    QTest::newRow("whole range is all") << QStringLiteral("1-40") << span(1, 40) << QString();
    QTest::newRow("overlaps and repeats")
        << QStringLiteral("5-8,6,7-12,5") << span(5, 12) << QStringLiteral("5-12");
    QTest::newRow("out of order") << QStringLiteral("30,2,21-22") << QList<int> { 2, 21, 22, 30 }
                                  << QStringLiteral("2,21-22,30");
    // Leading zeros are accepted and dropped from the rewrite.
    QTest::newRow("leading zeros")
        << QStringLiteral("01-003") << span(1, 3) << QStringLiteral("1-3");
    // Touching items merge: 1-4, 5 and 6-8 leave no gap, so the rewrite is "1-8".
    QTest::newRow("neighbours join")
        << QStringLiteral("1-4,5,6-8") << span(1, 8) << QStringLiteral("1-8");
}

void TestChannelSubset::goodTexts()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, channels);
    QFETCH(QString, shortest);
    const ChannelSubset::Parsed parsed = ChannelSubset::parse(text);
    // On a failed parse the failure message prints the parser's reason.
    QVERIFY2(parsed.subset, qPrintable(parsed.reason));
    QVERIFY(parsed.reason.isEmpty());
    QCOMPARE(members(*parsed.subset), channels);
    QCOMPARE(parsed.subset->count(), channels.size());
    // isAll must hold exactly when all 40 channels are selected, as in the "1-40" and empty rows.
    QCOMPARE(parsed.subset->isAll(), channels.size() == 40);
    QCOMPARE(parsed.subset->text(), shortest);
    // The shortest text reads back as the same set.
    QCOMPARE(ChannelSubset::parse(shortest).subset, parsed.subset);
}

void TestChannelSubset::badTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    // badTexts matches these with startsWith, so the parser may add detail after each message.
    const QString unknown = QStringLiteral("Texto não reconhecido");
    const QString outside = QStringLiteral("Canal fora de 1 a 40");
    const QString reversed = QStringLiteral("Intervalo invertido");
    const QString missing = QStringLiteral("Falta um canal entre as vírgulas");
    QTest::newRow("zero") << QStringLiteral("0") << outside;
    QTest::newRow("41") << QStringLiteral("1-10,41") << outside;
    QTest::newRow("range end past 40") << QStringLiteral("35-41") << outside;
    // A number too large for any integer is still reported as outside 1 to 40, not as unrecognised
    // text.
    QTest::newRow("huge number") << QStringLiteral("99999999999999999999999") << outside;
    QTest::newRow("reversed") << QStringLiteral("10-1") << reversed;
    // A leading minus is malformed text, not a channel below 1, so "-5" gets the unknown reason
    // while "0" gets outside.
    QTest::newRow("negative") << QStringLiteral("-5") << unknown;
    QTest::newRow("open range") << QStringLiteral("5-") << unknown;
    QTest::newRow("two dashes") << QStringLiteral("1-2-3") << unknown;
    QTest::newRow("blank between numbers") << QStringLiteral("1 2") << unknown;
    QTest::newRow("semicolon") << QStringLiteral("1;2") << unknown;
    QTest::newRow("word") << QStringLiteral("todos") << unknown;
    QTest::newRow("en dash") << QStringLiteral("1–5") << unknown;
    QTest::newRow("full-width digit") << QStringLiteral("１") << unknown;
    QTest::newRow("plus sign") << QStringLiteral("+3") << unknown;
    QTest::newRow("decimal") << QStringLiteral("1.5") << unknown;
    // An empty item between or after commas is refused, unlike a wholly blank text, which means
    // all.
    QTest::newRow("empty item") << QStringLiteral("1,,2") << missing;
    QTest::newRow("trailing comma") << QStringLiteral("1-3,") << missing;
    QTest::newRow("only a comma") << QStringLiteral(",") << missing;
    QTest::newRow("markup") << QStringLiteral("<b>1</b>") << unknown;
}

void TestChannelSubset::badTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const ChannelSubset::Parsed parsed = ChannelSubset::parse(text);
    QVERIFY(!parsed.subset);
    QVERIFY2(parsed.reason.startsWith(reason), qPrintable(parsed.reason));
}

void TestChannelSubset::editsAndShortestText()
{
    // A default-constructed subset holds all 40 channels; 0 and 41 are never members.
    const ChannelSubset all;
    QVERIFY(all.isAll());
    QCOMPARE(all.count(), 40);
    QVERIFY(!all.contains(0));
    QVERIFY(!all.contains(41));

    // without returns an edited copy: dropping 5 splits the whole range into "1-4,6-40", and
    // adding 5 back compares equal to the full set.
    const ChannelSubset no5 = all.without(5);
    QCOMPARE(no5.text(), QStringLiteral("1-4,6-40"));
    QCOMPARE(no5.with(5), all);

    ChannelSubset few = *ChannelSubset::parse(QStringLiteral("1-8")).subset;
    // From 1-8, adding 12 and dropping 1 gives "2-8,12".
    few = few.with(12).without(1);
    QCOMPARE(few.text(), QStringLiteral("2-8,12"));
    QCOMPARE(few.without(2).without(3).text(), QStringLiteral("4-8,12"));
    // Numbers outside the channels change nothing.
    QCOMPARE(few.with(0).with(41).without(99), few);
}

// The tests use no GUI objects, so no application object is created.
QTEST_APPLESS_MAIN(TestChannelSubset)
#include "tst_channelsubset.moc"
