/*
 * TimeMark::text and TimeMark::at are plain functions checked through data rows, with -1 standing
 * for "no mark". CommentMarks is attached to a shown QPlainTextEdit. It inserts a mark at the
 * cursor, and when a mark is double-clicked it emits seekRequested with that mark's milliseconds.
 */
#include "archive/CommentMarks.h"
#include "archive/TimeMark.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

// Time marks in a recording's comment: their text, finding the mark under a
// position, and the comment editor inserting one and asking to seek to one
// that is double-clicked.
class TestCommentMarks final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeMarkText_data();
    void timeMarkText();
    void timeMarkAt_data();
    void timeMarkAt();
    void marksInsertAndSeek();
};

void TestCommentMarks::timeMarkText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << QStringLiteral("[00:00] ");
    // 75900 ms is cut to 75 whole seconds, giving 01:15 rather than 01:16.
    QTest::newRow("75.9 s") << qint64(75900) << QStringLiteral("[01:15] ");
    // Below one hour the text is minutes and seconds, both two digits.
    QTest::newRow("last of the first hour") << qint64(3599999) << QStringLiteral("[59:59] ");
    // From one hour on, an unpadded hour field comes first.
    QTest::newRow("one hour") << qint64(3600000) << QStringLiteral("[1:00:00] ");
    // (2*3600 + 5*60 + 3)*1000 = 7503000 ms.
    QTest::newRow("2:05:03") << qint64((2 * 3600 + 5 * 60 + 3) * 1000)
                             << QStringLiteral("[2:05:03] ");
}

void TestCommentMarks::timeMarkText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(TimeMark::text(ms), text);
}

void TestCommentMarks::timeMarkAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<qint64>("ms"); // -1: no mark there
    const QString note = QStringLiteral("ok [01:15] cliente irritado [1:02:03] fim");
    QTest::newRow("on the bracket") << note << 3 << qint64(75000);
    QTest::newRow("inside") << note << 6 << qint64(75000);
    // "[01:15]" covers positions 3 to 9 of the note, so position 10, just past ']', still finds
    // it.
    QTest::newRow("right after") << note << 10 << qint64(75000);
    QTest::newRow("in the words") << note << 15 << qint64(-1);
    // Position 32 lies inside "[1:02:03]", which is 3600 + 120 + 3 = 3723 s.
    QTest::newRow("hour mark") << note << 32 << qint64(3723000);
    QTest::newRow("seconds out of range") << QStringLiteral("[01:75]") << 3 << qint64(-1);
    QTest::newRow("minutes out of range") << QStringLiteral("[75:00]") << 3 << qint64(-1);
    QTest::newRow("no closing bracket") << QStringLiteral("[01:15 x") << 3 << qint64(-1);
    QTest::newRow("past the end") << QStringLiteral("[01:15]") << 99 << qint64(-1);
}

void TestCommentMarks::timeMarkAt()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(qint64, ms);
    const auto at = TimeMark::at(text, position);
    // value_or(-1) lets an empty result compare against the -1 rows.
    QCOMPARE(at.value_or(-1), ms);
}

void TestCommentMarks::marksInsertAndSeek()
{
    QPlainTextEdit editor;
    CommentMarks marks(&editor);
    QSignalSpy seeks(&marks, &CommentMarks::seekRequested);
    editor.setPlainText(QStringLiteral("cliente pediu segunda via"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(8);
    editor.setTextCursor(cursor);
    // Position 8 is just after "cliente "; the eight characters "[01:15] " go in there and leave
    // the cursor at 16.
    marks.insert(75400);
    QCOMPARE(editor.toPlainText(), QStringLiteral("cliente [01:15] pediu segunda via"));
    QVERIFY(editor.hasFocus());
    QCOMPARE(editor.textCursor().position(), 16);
    marks.insert(3725000);
    QCOMPARE(editor.toPlainText(), QStringLiteral("cliente [01:15] [1:02:05] pediu segunda via"));

    auto pointAt = [&](int position) {
        QTextCursor c(editor.document());
        c.setPosition(position);
        // The point is moved one pixel right so the click lands on the character after the
        // position.
        return editor.cursorRect(c).center() + QPoint(1, 0);
    };
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, pointAt(11));
    QCOMPARE(seeks.size(), 1);
    // The seek is 75000, not the 75400 inserted, because the mark keeps only whole seconds.
    QCOMPARE(seeks.takeFirst().first().toLongLong(), qint64(75000));
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, pointAt(20));
    QCOMPARE(seeks.takeFirst().first().toLongLong(), qint64(3725000));
    // Position 30 falls in "pediu", past both marks, so no seek is asked for.
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, pointAt(30));
    QVERIFY(seeks.isEmpty());
}

QTEST_MAIN(TestCommentMarks)
#include "tst_commentmarks.moc"
