/*
 * Unit tests, run without a database, for the archive's text and file helpers: splitting paths
 * into words, mapping a stored recording path onto a copy directory by its year folder, SQL
 * quoting, the full statement text of each search kind, rewriting named placeholders as positional
 * ones, accent-free column matching, the packed cell store, and writing and repairing wave
 * headers. Most checks are data driven. A _data slot declares columns and named rows, and QTest
 * runs the slot of the same name once per row, which reads the values with QFETCH. The repair
 * tests write real files in a temporary directory and read them back.
 */
#include "archive/CellStore.h"
#include "archive/ColumnLookup.h"
#include "archive/RecordingLocation.h"
#include "database/ResultStream.h"
#include "archive/SearchStatement.h"
#include "archive/WaveRepair.h"
#include "core/VorlanError.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <limits>
#include <unistd.h>

using namespace RecordingLocation;

// Each private slot is a test. QTest runs them in declaration order, and each _data slot runs
// before the test of the same name.
class TestArchiveCore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
    void location_data();
    void location();
    void sqlQuote_data();
    void sqlQuote();
    void cellsAcrossBlocks();
    void cellsKeepEveryShape();
    void placeholders_data();
    void placeholders();
    void statements_data();
    void statements();
    void columnFold_data();
    void columnFold();
    void header();
    void repairSizes_data();
    void repairSizes();
    void repairThatCannotWrite();
};

// Each row gives a text, the separator characters and the expected words in order. Any one
// character of separators splits the text, and runs of separators or separators at the ends give
// no empty word.
void TestArchiveCore::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separators");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("words");

    const QString bs = QStringLiteral("\\");
    QTest::newRow("path") << QStringLiteral("D:\\Gravacoes\\2012\\05\\a.wav") << bs << 5
                          << QStringList { QStringLiteral("D:"), QStringLiteral("Gravacoes"),
                                           QStringLiteral("2012"), QStringLiteral("05"),
                                           QStringLiteral("a.wav") };
    QTest::newRow("runs and ends") << QStringLiteral("\\\\a\\\\\\b\\") << bs << 2
                                   << QStringList { QStringLiteral("a"), QStringLiteral("b") };
    QTest::newRow("empty") << QString() << bs << 0 << QStringList {};
    QTest::newRow("only separators")
        << QStringLiteral("///") << QStringLiteral("/") << 0 << QStringList {};
    QTest::newRow("no separator") << QStringLiteral("abc") << bs << 1
                                  << QStringList { QStringLiteral("abc") };
    // The double slash after http: collapses into one split, so the first word keeps its colon and
    // the words are http:, srv and x.
    QTest::newRow("url") << QStringLiteral("http://srv/x") << QStringLiteral("/") << 3
                         << QStringList { QStringLiteral("http:"), QStringLiteral("srv"),
                                          QStringLiteral("x") };
    // With ";," as the separators, either character splits, so a;b,c gives three words.
    QTest::newRow("two separators")
        << QStringLiteral("a;b,c") << QStringLiteral(";,") << 3
        << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
}

// Checks the count, then each word by its 1-based position and ContainsWord for that word.
// Positions 0 and count+1 lie outside the text and must give a null QString.
void TestArchiveCore::words()
{
    QFETCH(QString, text);
    QFETCH(QString, separators);
    QFETCH(int, count);
    QFETCH(QStringList, words);
    QCOMPARE(CountWords(text, separators), count);
    for (int n = 1; n <= count; ++n) {
        QCOMPARE(NthWord(n, text, separators), words.at(n - 1));
        QVERIFY(ContainsWord(words.at(n - 1), text, separators));
    }
    QCOMPARE(NthWord(count + 1, text, separators), QString());
    QCOMPARE(NthWord(0, text, separators), QString());
    // An empty word is never found, even in the empty text or in a text made only of separators.
    QVERIFY(!ContainsWord(QString(), text, separators));
    // The first word in upper case with an x appended cannot equal any word of the row, so
    // ContainsWord must reject it. The guard skips rows that have no words.
    if (count > 0)
        QVERIFY(!ContainsWord(words.first().toUpper() + QStringLiteral("x"), text, separators));
}

// Rows map a stored recording path into the given directory, keeping the path from its year on. An
// empty expected location means no usable year was found, and the name part is then empty as well.
void TestArchiveCore::location_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("fileName");

    const QString e = QStringLiteral("E:\\Copia");
    // Everything before the 2012 folder is dropped and E:\Copia takes its place, which gives
    // E:\Copia\2012\05\14\ramal2001.wav.
    QTest::newRow("example") << QStringLiteral("D:\\Gravacoes\\2012\\05\\14\\ramal2001.wav") << e
                             << QStringLiteral("E:\\Copia\\2012\\05\\14\\ramal2001.wav")
                             << QStringLiteral("ramal2001.wav");
    // The 2010 and 2020 rows map, while the 2009 and 2021 rows give an empty location, so both
    // ends of the accepted year range are inclusive.
    QTest::newRow("2010") << QStringLiteral("D:\\G\\2010\\a.wav") << e
                          << QStringLiteral("E:\\Copia\\2010\\a.wav") << QStringLiteral("a.wav");
    QTest::newRow("2020") << QStringLiteral("D:\\G\\2020\\a.wav") << e
                          << QStringLiteral("E:\\Copia\\2020\\a.wav") << QStringLiteral("a.wav");
    QTest::newRow("2021") << QStringLiteral("D:\\G\\2021\\a.wav") << e << QString() << QString();
    QTest::newRow("2009") << QStringLiteral("D:\\G\\2009\\a.wav") << e << QString() << QString();
    // When the path starts with the year word, the expected location is the path unchanged, with
    // no directory added.
    QTest::newRow("starts with year")
        << QStringLiteral("2012\\05\\a.wav") << e << QStringLiteral("2012\\05\\a.wav")
        << QStringLiteral("a.wav");
    // rec2012x holds the digits only inside a longer word, so no year folder is found.
    QTest::newRow("year inside a name")
        << QStringLiteral("D:\\rec2012x\\05\\a.wav") << e << QString() << QString();
    // The expected location keeps 2012 twice. The cut therefore falls where the characters 2012
    // first appear, inside rec2012, even though rec2012 alone does not count as a year (see the
    // row above).
    QTest::newRow("year also earlier")
        << QStringLiteral("D:\\rec2012\\2012\\a.wav") << e
        << QStringLiteral("E:\\Copia\\2012\\2012\\a.wav") << QStringLiteral("a.wav");
    // There are two year folders and the later one, 2013, decides, so 2011 and x are dropped.
    QTest::newRow("latest year decides")
        << QStringLiteral("D:\\2011\\x\\2013\\a.wav") << e
        << QStringLiteral("E:\\Copia\\2013\\a.wav") << QStringLiteral("a.wav");
    // A directory that is a web address is joined as is, with backslashes after it, and
    // fileNamePart still finds a.wav.
    QTest::newRow("web address") << QStringLiteral("D:\\G\\2012\\a.wav")
                                 << QStringLiteral("http://srv/grav")
                                 << QStringLiteral("http://srv/grav\\2012\\a.wav")
                                 << QStringLiteral("a.wav");
    // http as a middle word does not make the directory a web address. The expected location uses
    // slashes throughout, and fileNamePart returns the whole text.
    QTest::newRow("http word") << QStringLiteral("D:\\G\\2012\\a.wav") << QStringLiteral("x/http/y")
                               << QStringLiteral("x/http/y/2012/a.wav")
                               << QStringLiteral("x/http/y/2012/a.wav");
    // A text with no year word, such as this stored marker for an unanswered call, maps to
    // nothing.
    QTest::newRow("not answered") << QStringLiteral("Não Atendida") << e << QString() << QString();
    QTest::newRow("empty") << QString() << e << QString() << QString();
}

// Every row also checks that forThisSystem leaves no backslash, including for the empty and
// web-address locations.
void TestArchiveCore::location()
{
    QFETCH(QString, path);
    QFETCH(QString, directory);
    QFETCH(QString, location);
    QFETCH(QString, fileName);
    QCOMPARE(map(path, directory), location);
    QCOMPARE(fileNamePart(location), fileName);
    QVERIFY(!forThisSystem(location).contains(QLatin1Char('\\')));
}

// SqlQuote wraps the text in single quotes and doubles every single quote and every backslash
// inside it.
void TestArchiveCore::sqlQuote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << QStringLiteral("2001") << QStringLiteral("'2001'");
    QTest::newRow("empty") << QString() << QStringLiteral("''");
    QTest::newRow("quote") << QStringLiteral("A'B") << QStringLiteral("'A''B'");
    QTest::newRow("backslash at end") << QStringLiteral("X\\") << QStringLiteral("'X\\\\'");
    // In the input \' OR 1=1 -- , the backslash becomes two backslashes and the quote becomes two
    // quotes. The whole input therefore stays inside one literal, which ends at the added closing
    // quote.
    QTest::newRow("escaped quote attempt")
        << QStringLiteral("\\' OR 1=1 -- ") << QStringLiteral("'\\\\'' OR 1=1 -- '");
    // Non-ASCII letters pass through untouched.
    QTest::newRow("accents") << QStringLiteral("NÃO") << QStringLiteral("'NÃO'");
}

void TestArchiveCore::sqlQuote()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(SearchStatement::SqlQuote(text), quoted);
}

void TestArchiveCore::cellsAcrossBlocks()
{
    // Enough text to fill several blocks, lengths on both sides of each
    // length-byte boundary, one text larger than a block, nulls and numbers
    // between: every cell reads back as stored.
    CellStore cells;
    // Rows where i%7==0 take a length of i%300, up to 299, and the others take i%131, up to 130.
    // For example, i=252 gives 252 bytes, and i=253 gives 253%131 = 122 bytes.
    auto textOf = [](int i) {
        const int length = (i % 7 == 0) ? (i % 300) : (i % 131);
        return QByteArray(length, char('a' + i % 26));
    };
    // 3 << 20 is 3145728 bytes. It takes the place of the null cell that i=20000, a multiple of 5,
    // would otherwise get.
    const QByteArray huge(3 << 20, 'z');
    // Cells cycle by i%5: a null, a negative number, then three texts. qint64(i) is cast before
    // the multiplication, so -39996*1000003 = -39996119988, which is beyond 32 bits, is computed
    // exactly.
    for (int i = 0; i < 40000; ++i) {
        if (i == 20000)
            cells.appendText(huge);
        else if (i % 5 == 0)
            cells.appendNull();
        else if (i % 5 == 1)
            cells.appendValue(-qint64(i) * 1000003);
        else
            cells.appendText(textOf(i));
    }
    // size counts cells of every kind, including the huge text.
    QCOMPARE(cells.size(), 40000);
    for (int i = 0; i < 40000; ++i) {
        if (i == 20000) {
            // Comparing with == inside QVERIFY means a mismatch does not print the 3 MiB texts, as
            // QCOMPARE would.
            QVERIFY(cells.text(i) == huge);
        } else if (i % 5 == 0) {
            QVERIFY(cells.isNull(i));
        } else if (i % 5 == 1) {
            QVERIFY(!cells.isNull(i));
            QCOMPARE(cells.value(i), -qint64(i) * 1000003);
        } else {
            // QVERIFY2 names the failing index, because the plain == comparison reports no values.
            QVERIFY2(cells.text(i) == textOf(i), qPrintable(QString::number(i)));
        }
    }
    // clear empties the store, so size returns to 0.
    cells.clear();
    QCOMPARE(cells.size(), 0);
}

void TestArchiveCore::cellsKeepEveryShape()
{
    // Rows of four columns: a number at both ends of the range, a real, a
    // text shaped like a clock or almost, and a text that repeats or not.
    // Each comes back byte for byte, read in any order.
    const QList<QByteArray> clocks = { "00:00:00", "23:59:59", "99:59:59", "08:60:00",
                                       "8:00:00",  "08:00:0x", "-1:00:00", "08:00:00 " };
    // The empty string is one of the repeated texts. Rows with row%4==3, unless row%3==0,
    // therefore store a zero-length text.
    const QList<QByteArray> repeated = { "1003", "Entrada", "Saída", "" };
    // The base number is chosen by row%7. Indexes 3 and 4 are the qint64 extremes, and 1<<60 needs
    // more than 32 bits.
    const qint64 numbers[] = { 0,
                               -1,
                               1,
                               std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::max(),
                               qint64(1) << 60,
                               10000000 };
    // The two ends of the range stay exact: moving them would overflow.
    auto numberOf = [&](int row) {
        const int i = row % 7;
        // Row 8 gives index 1 and -1-8 = -9. Row 10 gives index 3, and the minimum is kept
        // unchanged.
        return numbers[i] - (i == 3 || i == 4 ? 0 : row);
    };
    auto textOf = [&](int row) {
        // One row in three gets a text of its own; for example, row 9 gives "único 9". The other
        // rows draw from the four repeated values.
        return row % 3 == 0 ? QByteArray("único ") + QByteArray::number(row)
                            : repeated[row % repeated.size()];
    };
    // The 4 matches the four cells appended for each row, so the cell for a row and column sits at
    // row*4 + column.
    CellStore cells(4);
    const int rows = 20000;
    for (int row = 0; row < rows; ++row) {
        cells.appendValue(numberOf(row));
        // Every eleventh row, starting at row 0, stores a null instead of the real, so column 1
        // mixes nulls and reals.
        if (row % 11 == 0)
            cells.appendNull();
        else
            cells.appendReal(row / 7.0);
        cells.appendText(clocks[row % clocks.size()]);
        cells.appendText(textOf(row));
    }
    // 20000 rows of four cells give 80000 cells.
    QCOMPARE(cells.size(), rows * 4);
    // Reads run from row 19999 down in steps of 3, and within a row in the column order 3, 2, 0,
    // 1. The checks therefore do not depend on reading in the order the cells were appended.
    for (int row = rows - 1; row >= 0; row -= 3) {
        const qsizetype at = qsizetype(row) * 4;
        // string decodes the stored UTF-8, so "único 9" comes back with its accented letter
        // intact.
        QCOMPARE(cells.string(at + 3), QString::fromUtf8(textOf(row)));
        QCOMPARE(cells.text(at + 2), clocks[row % clocks.size()]);
        QCOMPARE(cells.value(at), numberOf(row));
        QCOMPARE(cells.isNull(at + 1), row % 11 == 0);
        // real is read only where no null was stored, and row/7.0 must match exactly.
        if (row % 11 != 0)
            QCOMPARE(cells.real(at + 1), row / 7.0);
    }
    // The repeated texts and the clocks cost far less than their letters.
    QVERIFY2(cells.bytesUsed() < qint64(rows) * 40, QByteArray::number(cells.bytesUsed()));
}

// Each row gives a statement with :name placeholders, the same text with each placeholder replaced
// by ?, and the names in the order they appear.
void TestArchiveCore::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("dates") << QStringLiteral("a between :pInicial and :pFinal")
                           << QStringLiteral("a between ? and ?")
                           << QStringList { QStringLiteral("pInicial"), QStringLiteral("pFinal") };
    // A repeated name is listed each time it appears, so values bind by position.
    QTest::newRow("repeated name") << QStringLiteral(":x=:x") << QStringLiteral("?=?")
                                   << QStringList { QStringLiteral("x"), QStringLiteral("x") };
    // :b inside the single-quoted literal is left alone, and only :pHoraIni, outside the quotes,
    // is replaced.
    QTest::newRow("colon in a value") << QStringLiteral("obs like '%a :b%' and h>:pHoraIni")
                                      << QStringLiteral("obs like '%a :b%' and h>?")
                                      << QStringList { QStringLiteral("pHoraIni") };
    // The doubled quote in 'it''s :no' keeps the literal open, so :no stays text.
    QTest::newRow("doubled quote")
        << QStringLiteral("x='it''s :no' and y=:p") << QStringLiteral("x='it''s :no' and y=?")
        << QStringList { QStringLiteral("p") };
    // At run time the text is x='C:\' and y=:p. The quote after the backslash is expected to close
    // the literal, so the :p that follows is a placeholder.
    QTest::newRow("escaped backslash before quote")
        << QStringLiteral("x='C:\\' and y=:p") << QStringLiteral("x='C:\\' and y=?")
        << QStringList { QStringLiteral("p") };
    // Backquoted and double-quoted texts protect their colons as well.
    QTest::newRow("other quotes") << QStringLiteral("`a:b` \"c:d\" :e")
                                  << QStringLiteral("`a:b` \"c:d\" ?")
                                  << QStringList { QStringLiteral("e") };
    // A double colon, a colon followed by a space and a lone colon at the end are not names. The
    // text comes back unchanged and no names are collected.
    QTest::newRow("not a name") << QStringLiteral("a::b, 10 : 20, :")
                                << QStringLiteral("a::b, 10 : 20, :") << QStringList {};
}

void TestArchiveCore::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QString, positional);
    QFETCH(QStringList, names);
    QStringList got;
    // positional returns the rewritten text and fills got with the names through the pointer.
    QCOMPARE(ResultStream::positional(text, &got), positional);
    QCOMPARE(got, names);
}

// Each row gives a search kind, its value, the fallback flag and the expected text that follows
// the fixed select head. The comparison is character by character, spacing included.
void TestArchiveCore::statements_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("tail");

    // Kind 0 filters on busy='NÃO' and orders by date and time. With fallback set, the busy test
    // is dropped and the order is kept.
    QTest::newRow("0") << 0 << QString() << false
                       << QStringLiteral(
                              "where Registro.Data_Ini >=:pInicial and Registro.Data_Ini "
                              "<=:pFinal and busy='NÃO' order by "
                              "registro.data_ini,Registro.hora_ini");
    QTest::newRow("0 fallback")
        << 0 << QString() << true
        << QStringLiteral("where Registro.Data_Ini >=:pInicial and Registro.Data_Ini <=:pFinal "
                          "order by registro.data_ini,Registro.hora_ini");
    // The quoted value is followed directly by "and" with no space, and the expected text requires
    // exactly that.
    QTest::newRow("1") << 1 << QStringLiteral("2001") << false
                       << QStringLiteral("where integra.ramal ='2001'and Registro.Data_Ini "
                                         ">=:pInicial and Registro.Data_Ini <=:pFinal");
    QTest::newRow("2") << 2 << QString() << false
                       << QStringLiteral(
                              "where Registro.Data_Ini >=:pInicial and Registro.Data_Ini "
                              "<=:pFinal and Registro.Hora_Ini >=:pHoraIni and "
                              "Registro.Hora_Ini <=:pHoraFin");
    QTest::newRow("3") << 3 << QStringLiteral("2001") << false
                       << QStringLiteral("where integra.ramal ='2001'and Registro.Data_Ini "
                                         ">=:pInicial and Registro.Data_Ini <=:pFinal and "
                                         "Registro.Hora_Ini >=:pHoraIni and Registro.Hora_Ini "
                                         "<=:pHoraFin");
    // Kind 4 uses the value alone, with no dates. An empty value still gives a quoted empty
    // literal, =''.
    QTest::newRow("4") << 4 << QStringLiteral("2001") << false
                       << QStringLiteral("where integra.ramal ='2001'");
    QTest::newRow("4 empty") << 4 << QString() << false
                             << QStringLiteral("where integra.ramal =''");
    // Kind 5 wraps the value in % signs for LIKE, and an empty value gives '%%'.
    QTest::newRow("5") << 5 << QStringLiteral("3333") << false
                       << QStringLiteral("where integra.numero like '%3333%'");
    QTest::newRow("5 empty") << 5 << QString() << false
                             << QStringLiteral("where integra.numero like '%%'");
    QTest::newRow("6") << 6 << QStringLiteral("3333") << false
                       << QStringLiteral("where integra.numero like '%3333%' and Registro.Data_Ini "
                                         ">=:pInicial and Registro.Data_Ini <=:pFinal");
    QTest::newRow("8") << 8 << QStringLiteral("O'B") << false
                       << QStringLiteral("where Registro.obs like '%O''B%'");
    // The C++ literal holds eight backslashes, which the compiler halves to four in the SQL text.
    // The one backslash in C:\T therefore becomes four in the statement.
    QTest::newRow("8 backslash") << 8 << QStringLiteral("C:\\T") << false
                                 << QStringLiteral("where Registro.obs like '%C:\\\\\\\\T%'");
    // Kind 9 ignores the value. It always filters on the extension 'N/B' and on busy='NÃO'.
    QTest::newRow("9") << 9 << QStringLiteral("ignored") << false
                       << QStringLiteral("where integra.ramal ='N/B'and Registro.Data_Ini "
                                         ">=:pInicial and Registro.Data_Ini <=:pFinal and "
                                         "busy='NÃO'");
}

void TestArchiveCore::statements()
{
    QFETCH(int, kind);
    QFETCH(QString, value);
    QFETCH(bool, fallback);
    QFETCH(QString, tail);
    // The select list and the join are the same for every kind. Each column alias follows its
    // column in quotes, with no space between them.
    const QString head = QStringLiteral(
        "SELECT integra.id_reg,integra.ramal'Ramal',Registro.id,Registro.data_ini'Data',"
        "Registro.hora_ini'Hora',integra.duracao'Duração',integra.numero'Número',"
        "Integra.bilhete'Bilhete',registro.path,registro.obs,registro.sentido'Sentido' "
        "from (integra inner join registro on integra.id_reg=registro.id) ");
    QCOMPARE(SearchStatement::statement(kind, value, fallback), head + tail);
}

// Rows with same=true must fold equal despite differences of case and accent, for example numero
// and Número. The row with false guards against everything folding alike.
void TestArchiveCore::columnFold_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("same");
    QTest::newRow("número") << QStringLiteral("número") << QStringLiteral("Número") << true;
    QTest::newRow("duração") << QStringLiteral("duração") << QStringLiteral("Duração") << true;
    QTest::newRow("DURAÇÃO") << QStringLiteral("DURAÇÃO") << QStringLiteral("Duração") << true;
    QTest::newRow("data") << QStringLiteral("data") << QStringLiteral("Data") << true;
    QTest::newRow("numero") << QStringLiteral("numero") << QStringLiteral("Número") << true;
    QTest::newRow("different") << QStringLiteral("hora") << QStringLiteral("Data") << false;
}

void TestArchiveCore::columnFold()
{
    QFETCH(QString, asked);
    QFETCH(QString, column);
    QFETCH(bool, same);
    QCOMPARE(ColumnLookup::fold(asked) == ColumnLookup::fold(column), same);
}

// MontaWave writes only the header into the buffer. The expected bytes are the complete header for
// the arguments 1, 8 and 8000, compared byte for byte, so any field of the wrong width or in the
// wrong order fails.
void TestArchiveCore::header()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WaveRepair::MontaWave(buffer, 1, 8, 8000);
    const QByteArray expected = QByteArray::fromHex("52494646"
                                                    "24000000"
                                                    "57415645"
                                                    "666d7420"
                                                    "10000000"
                                                    "0600"
                                                    "0100"
                                                    "401f0000"
                                                    "401f0000"
                                                    "0100"
                                                    "0800"
                                                    "64617461"
                                                    "00000000");
    QCOMPARE(bytes, expected);
}

// The sizes lie above, at and below 44 bytes, and one file is empty.
void TestArchiveCore::repairSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("1000 bytes") << 1000;
    QTest::newRow("44 bytes") << 44;
    QTest::newRow("10 bytes") << 10;
    QTest::newRow("empty") << 0;
}

// Each file is filled with a byte pattern so the data after the header can be checked, and is then
// repaired in place.
void TestArchiveCore::repairSizes()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.wav"));
    // The pattern i*7+3 wraps within char and gives varied bytes. Only the bytes past offset 44
    // must survive the repair.
    QByteArray original(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        original[i] = char(i * 7 + 3);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    WaveRepair::repairFile(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray out = f.readAll();
    // Files shorter than 44 bytes grow to 44. For example, the 10-byte file comes back as 44
    // bytes, with 36 at offset 4 and 0 at offset 40.
    const int length = std::max(size, 44);
    QCOMPARE(out.size(), length);
    QCOMPARE(out.left(4), QByteArray("RIFF"));
    // Offset 4 holds the file length minus 8 and offset 40 holds the length minus 44, both
    // little-endian.
    QCOMPARE(qFromLittleEndian<quint32>(out.constData() + 4), quint32(length - 8));
    QCOMPARE(qFromLittleEndian<quint32>(out.constData() + 40), quint32(length - 44));
    // Offset 20 must hold 6, the same value the header test expects there.
    QCOMPARE(qFromLittleEndian<quint16>(out.constData() + 20), quint16(6));
    // The bytes past 44 are the original ones. For sizes up to 44 both sides are empty.
    QCOMPARE(out.mid(44), original.mid(44));
    if (size == 1000) {
        // For 1000 bytes the values are 1000-8 = 992 and 1000-44 = 956.
        QCOMPARE(qFromLittleEndian<quint32>(out.constData() + 4), 992u);
        QCOMPARE(qFromLittleEndian<quint32>(out.constData() + 40), 956u);
    }
}

// A repair that cannot write must throw VorlanError. Where the file exists, it must also leave the
// file unchanged.
void TestArchiveCore::repairThatCannotWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.wav"));
    const QByteArray original(200, 'x');
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    // The read-only case runs only for a non-root user, because root may write regardless of the
    // owner permission bits.
    if (geteuid() != 0) {
        // With ReadOwner as the only permission, the owner can no longer write the file.
        QFile::setPermissions(path, QFile::ReadOwner);
        QVERIFY_THROWS_EXCEPTION(VorlanError, WaveRepair::repairFile(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // After the throw, the file still holds its 200 original bytes.
        QCOMPARE(f.readAll(), original);
    }
    // Even root cannot write a /proc entry.
    QVERIFY(QFile::exists(QStringLiteral("/proc/self/cmdline")));
    QVERIFY_THROWS_EXCEPTION(VorlanError,
                             WaveRepair::repairFile(QStringLiteral("/proc/self/cmdline")));
    // A path with no file behind it also throws.
    QVERIFY_THROWS_EXCEPTION(VorlanError,
                             WaveRepair::repairFile(dir.filePath(QStringLiteral("gone.wav"))));
}

// QTEST_GUILESS_MAIN builds main around a non-GUI application object. The moc include that follows
// is needed because Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestArchiveCore)
#include "tst_archive_core.moc"
