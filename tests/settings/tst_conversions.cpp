/*
 * Table-driven tests for the text conversions in Conversions and for WindowsVersion::classify.
 * Each conversion test calls the function inside a try and treats a thrown VorlanError as the
 * failing case, checking the exact message that quotes the input. Each data row gives either the
 * expected value or a marker that the call must fail. The class needs no application object, so it
 * runs under QTEST_APPLESS_MAIN.
 */
#include "core/VorlanError.h"
#include "settings/Conversions.h"
#include "settings/WindowsVersion.h"

#include <QTest>

class TstConversions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Accepted: leading blanks, a sign, $ or 0x hex, and the full int range. Rejected: empty text,
    // trailing blanks, trailing letters, a bare sign, a decimal point and one past the int
    // maximum.
    void integer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << QStringLiteral("8501") << true << 8501;
        QTest::newRow("leading blanks") << QStringLiteral("  42") << true << 42;
        QTest::newRow("sign") << QStringLiteral("-1") << true << -1;
        QTest::newRow("plus") << QStringLiteral("+7") << true << 7;
        QTest::newRow("dollar hex") << QStringLiteral("$1F") << true << 31;
        QTest::newRow("0x hex") << QStringLiteral("0x10") << true << 16;
        QTest::newRow("max") << QStringLiteral("2147483647") << true << 2147483647;
        // Built from a long long literal, because 2147483648 does not fit in int before the minus
        // is applied.
        QTest::newRow("min") << QStringLiteral("-2147483648") << true << int(-2147483648LL);
        QTest::newRow("empty") << QString() << false << 0;
        QTest::newRow("trailing blank") << QStringLiteral("42 ") << false << 0;
        QTest::newRow("letters") << QStringLiteral("abc") << false << 0;
        QTest::newRow("digits then letters") << QStringLiteral("12a") << false << 0;
        QTest::newRow("overflow") << QStringLiteral("2147483648") << false << 0;
        QTest::newRow("sign only") << QStringLiteral("-") << false << 0;
        QTest::newRow("decimal") << QStringLiteral("1.5") << false << 0;
    }

    void integer()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        try {
            const int got = Conversions::toInteger(text);
            // Reached only when nothing was thrown, so a row marked as failing fails here.
            QVERIFY2(ok, "conversion should have failed");
            QCOMPARE(got, value);
        } catch (const VorlanError &e) {
            QVERIFY2(!ok, qPrintable(e.message()));
            // The message quotes the input exactly as given, blanks included.
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }

    void port_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value"); // -1: the conversion fails
        QTest::newRow("zero") << QStringLiteral("0") << 0;
        QTest::newRow("highest") << QStringLiteral("65535") << 65535;
        QTest::newRow("hex highest") << QStringLiteral("$FFFF") << 65535;
        QTest::newRow("blanks and sign") << QStringLiteral("  +8501") << 8501;
        // The range is 0 to 65535; 70000 is rejected rather than wrapped modulo 65536, which would
        // give 70000 − 65536 = 4464.
        QTest::newRow("one past") << QStringLiteral("65536") << -1;
        QTest::newRow("would wrap to 4464") << QStringLiteral("70000") << -1;
        QTest::newRow("hex past") << QStringLiteral("0x10000") << -1;
        QTest::newRow("negative") << QStringLiteral("-1") << -1;
        // Out-of-range ports fail with the same integer message as toInteger.
        QTest::newRow("all ones") << QStringLiteral("$FFFFFFFF") << -1;
        QTest::newRow("int max") << QStringLiteral("2147483647") << -1;
        QTest::newRow("letters") << QStringLiteral("abc") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void port()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        try {
            const quint16 got = Conversions::toPort(text);
            QVERIFY2(value >= 0, "conversion should have failed");
            QCOMPARE(int(got), value);
        } catch (const VorlanError &e) {
            QVERIFY2(value < 0, qPrintable(e.message()));
            // The same message as toInteger, so callers cannot tell a range failure from a parse
            // failure by its text.
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }

    void boolean_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // 1 on, 0 off, -1 error
        // Any nonzero integer is true, including -1 and 5; true and false match in any letter
        // case; other words such as yes, and empty text, fail.
        QTest::newRow("-1") << QStringLiteral("-1") << 1;
        QTest::newRow("0") << QStringLiteral("0") << 0;
        QTest::newRow("5") << QStringLiteral("5") << 1;
        QTest::newRow("True") << QStringLiteral("True") << 1;
        QTest::newRow("tRUE") << QStringLiteral("tRUE") << 1;
        QTest::newRow("false") << QStringLiteral("false") << 0;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("yes") << QStringLiteral("yes") << -1;
    }

    void boolean()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        try {
            const bool got = Conversions::toBoolean(text);
            QVERIFY(expected >= 0);
            QCOMPARE(int(got), expected);
        } catch (const VorlanError &e) {
            QCOMPARE(expected, -1);
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid boolean value").arg(text));
        }
    }

    void versionClass_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("expected");
        // A failed query gives 0 whatever version numbers are passed; the other rows map major,
        // minor and platform family to the class number in the last column.
        QTest::newRow("query fails") << false << 6 << 2 << 2 << 0;
        QTest::newRow("2000") << true << 5 << 0 << 2 << 3;
        QTest::newRow("XP") << true << 5 << 1 << 2 << 4;
        QTest::newRow("Vista") << true << 6 << 0 << 2 << 5;
        QTest::newRow("8.1 told 6.2") << true << 6 << 2 << 2 << 5;
        QTest::newRow("98") << true << 4 << 10 << 1 << 1;
        QTest::newRow("NT4") << true << 4 << 0 << 2 << 2;
        QTest::newRow("10 with manifest") << true << 10 << 0 << 2 << 2;
    }

    void versionClass()
    {
        QFETCH(bool, ok);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, family);
        QFETCH(int, expected);
        // family is converted from the table's int into the PlatformFamily enum before the call.
        QCOMPARE(WindowsVersion::classify(ok, major, minor, WindowsVersion::PlatformFamily(family)),
                 expected);
    }
};

QTEST_APPLESS_MAIN(TstConversions)
#include "tst_conversions.moc"
