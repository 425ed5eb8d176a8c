/*
 * Checks how the recordings database connection handles TLS against two private servers, one
 * offering TLS and one plain. The ports come from DbFixture and from the directory named by
 * VORLAN_TEST_TLS_DB_DIR. Data rows pair a server, host, switch and CA file with either an
 * encrypted session or a refusal whose message starts with the fixed connect-error text. Other
 * tests check that streamed rows and reconnections stay encrypted, and how ArchiveSection reads
 * its stored switch and reports its startup line. initTestCase must run first, since it finds the
 * ports and builds the oddly named CA files.
 */
#include "archive/ArchiveSection.h"
#include "database/RecordingsDb.h"
#include "database/ResultStream.h"
#include "core/VorlanError.h"
#include "tests/support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

namespace {
// Read from the environment on every call; initTestCase takes the TLS server's port from this
// directory and both CA files from its tls/ subfolder.
QString tlsDir()
{
    return qEnvironmentVariable("VORLAN_TEST_TLS_DB_DIR");
}

// What the session reports as its cipher: empty on a plain-text connection.
QString cipherOf(RecordingsDb &db)
{
    // Each status row is a name and a value, so column 1 holds the cipher.
    QSqlQuery q = db.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
    // A missing row yields the text "no row" rather than an empty string, so it is never taken for
    // a plain-text session.
    return q.next() ? q.value(1).toString() : QStringLiteral("no row");
}

} // namespace

class TestArchiveTls final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void connect_data();
    void connect();
    void searchResultsTravelEncrypted();
    void reconnectKeepsTls();
    void storedSwitch_data();
    void storedSwitch();
    void startupLogLine();

private:
    // Each call builds a fresh RecordingsDb aimed by DbFixture, so no test shares a connection
    // with another.
    std::unique_ptr<RecordingsDb> db(int port, const QString &host = QStringLiteral("127.0.0.1"));

    QTemporaryDir m_tmp;
    // Both ports stay zero until initTestCase finds the servers; its check stops the test case
    // while either is still zero.
    int m_tlsPort = 0;
    int m_plainPort = 0;
    QString m_ca;
    QString m_otherCa;
};

void TestArchiveTls::initTestCase()
{
    m_tlsPort = DbFixture::portIn(tlsDir());
    m_plainPort = DbFixture::port();
    QVERIFY2(m_tlsPort > 0 && m_plainPort > 0, "the private servers are not running");
    m_ca = tlsDir() + QStringLiteral("/tls/ca.pem");
    m_otherCa = tlsDir() + QStringLiteral("/tls/other-ca.pem");
    QVERIFY(QFile::exists(m_ca));

    // The client library reads the CA path out of a list of options: these
    // characters must not cut it short or start an option of their own.
    QVERIFY(QDir(m_tmp.path()).mkpath(QStringLiteral("a dir;ssl-ca=x{")));
    // The copy inside that folder adds a space, ';' and '=' to its own name; the connect row
    // expects it to work like the plain CA.
    QVERIFY(QFile::copy(m_ca, m_tmp.filePath(QStringLiteral("a dir;ssl-ca=x{/ca ;=.pem"))));
    QVERIFY(QFile::copy(m_ca, m_tmp.filePath(QStringLiteral("brace}.pem"))));
    // A named pipe with a .pem name, readable and writable by the owner only; the CA must be
    // refused as not a regular file rather than read.
    QCOMPARE(
        mkfifo(QFile::encodeName(m_tmp.filePath(QStringLiteral("fifo.pem"))).constData(), 0600), 0);
}

std::unique_ptr<RecordingsDb> TestArchiveTls::db(int port, const QString &host)
{
    auto d = std::make_unique<RecordingsDb>(QStringLiteral("tls"));
    DbFixture::aimAt(*d, port, host);
    return d;
}

void TestArchiveTls::connect_data()
{
    QTest::addColumn<bool>("tlsServer");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("ca"); // "right", "other" or a file in the temp dir
    QTest::addColumn<QString>("refusal"); // empty: connects; else part of the reason

    const QString ip = QStringLiteral("127.0.0.1");
    const QString right = QStringLiteral("right");
    const QString tlsError = QStringLiteral("TLS/SSL");
    QTest::newRow("right CA") << true << ip << true << right << QString();
    QTest::newRow("right CA, path with ; = { and spaces")
        << true << ip << true << QStringLiteral("a dir;ssl-ca=x{/ca ;=.pem") << QString();
    QTest::newRow("other CA") << true << ip << true << QStringLiteral("other") << tlsError;
    QTest::newRow("host name not in the certificate")
        << true << QStringLiteral("127.0.0.2") << true << right << tlsError;
    // An empty CA leaves verification to the system's authorities, which the row expects not to
    // know the test CA.
    QTest::newRow("no CA: only the system's authorities")
        << true << ip << true << QString() << tlsError;
    QTest::newRow("server without TLS") << false << ip << true << right << tlsError;
    QTest::newRow("server without TLS, no CA") << false << ip << true << QString() << tlsError;
    QTest::newRow("CA is a FIFO") << true << ip << true << QStringLiteral("fifo.pem")
                                  << QStringLiteral("não é um arquivo comum");
    QTest::newRow("CA is a directory") << true << ip << true << QStringLiteral("a dir;ssl-ca=x{")
                                       << QStringLiteral("não é um arquivo comum");
    QTest::newRow("CA missing") << true << ip << true << QStringLiteral("missing.pem")
                                << QStringLiteral("não existe");
    QTest::newRow("CA path with a closing brace")
        << true << ip << true << QStringLiteral("brace}.pem")
        << QStringLiteral("Caractere não suportado");
    // The host tries to end its value with '}' and add an option that turns off the certificate
    // check; it must be refused for the brace.
    QTest::newRow("host with a closing brace")
        << true << QStringLiteral("127.0.0.1};ssl-verify-server-cert=0") << true << right
        << QStringLiteral("Caractere não suportado");
    // Off: as before TLS existed, whatever the server offers.
    QTest::newRow("off, server with TLS") << true << ip << false << right << QString();
    QTest::newRow("off, server without TLS") << false << ip << false << QString() << QString();
}

void TestArchiveTls::connect()
{
    QFETCH(bool, tlsServer);
    QFETCH(QString, host);
    QFETCH(bool, tls);
    QFETCH(QString, ca);
    QFETCH(QString, refusal);
    // "right" and "other" map to the two CA files, a name such as "fifo.pem" to that file in the
    // temporary directory, and an empty CA stays empty.
    QString caFile = ca;
    if (ca == QLatin1String("right"))
        caFile = m_ca;
    else if (ca == QLatin1String("other"))
        caFile = m_otherCa;
    else if (!ca.isEmpty())
        caFile = m_tmp.filePath(ca);

    auto d = db(tlsServer ? m_tlsPort : m_plainPort, host);
    d->setTls(tls, caFile);
    if (refusal.isEmpty()) {
        d->connect();
        QVERIFY(d->isConnected());
        // The session's own view: encrypted exactly when TLS is on.
        QCOMPARE(cipherOf(*d).isEmpty(), !tls);
        return;
    }
    try {
        d->connect();
        // Reaching this means a row meant to be refused connected; the cipher in the failure text
        // shows whether that session was at least encrypted.
        QFAIL(qPrintable(QStringLiteral("connected, cipher: ") + cipherOf(*d)));
    } catch (const VorlanError &e) {
        const QString fixed = RecordingsDb::connectErrorText();
        // The message is the fixed connect-error text, one space, then the reason, which must
        // contain the row's refusal words.
        QVERIFY2(e.message().startsWith(fixed + QLatin1Char(' ')), qPrintable(e.message()));
        QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
    }
    QVERIFY(!d->isConnected());
}

// The rows of a search are read off the wire by ResultStream on the handle
// Qt's driver opened; they must come over the same encrypted connection.
void TestArchiveTls::searchResultsTravelEncrypted()
{
    auto d = db(m_tlsPort);
    d->setTls(true, m_ca);
    // No connect() comes first; the query pairs every archive row with the session's SSL_CIPHER
    // status, so each row carries the cipher of the connection it arrived on.
    auto stream = d->stream(
        QStringLiteral(
            "SELECT r.id, s.VARIABLE_VALUE FROM registro r, information_schema.SESSION_STATUS s "
            "WHERE s.VARIABLE_NAME='SSL_CIPHER' AND r.data_ini>=:pInicial ORDER BY r.id"),
        { { QStringLiteral("pInicial"), QDate(2000, 1, 1) } });
    int rows = 0;
    while (stream->next()) {
        ++rows;
        QVERIFY(!stream->bytes(1).isEmpty());
    }
    // At least one row is needed, so that the per-row cipher check above actually ran.
    QVERIFY(rows > 0);
}

// A dropped TLS connection reports a TLS error rather than a lost one; both
// statement paths must still open a new connection (with TLS) and go on.
void TestArchiveTls::reconnectKeepsTls()
{
    auto d = db(m_tlsPort);
    d->setTls(true, m_ca);
    d->connect();
    auto connectionId = [&] {
        QSqlQuery q = d->exec(QStringLiteral("SELECT CONNECTION_ID()"));
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    const qint64 first = connectionId();
    // Killing its own connection makes the exec path throw; the next statement, through stream,
    // must open a new one.
    QVERIFY_THROWS_EXCEPTION(VorlanError, d->exec(QStringLiteral("KILL CONNECTION_ID()")));
    auto stream = d->stream(QStringLiteral("SELECT CONNECTION_ID(), VARIABLE_VALUE FROM "
                                           "information_schema.SESSION_STATUS "
                                           "WHERE VARIABLE_NAME='SSL_CIPHER'"));
    QVERIFY(stream->next());
    const qint64 second = stream->integer(0);
    // A different connection id shows a new connection, and the non-empty cipher checked below
    // shows it is encrypted again.
    QVERIFY(second != first);
    QVERIFY(!stream->bytes(1).isEmpty());
    QVERIFY(!stream->next());
    stream.reset();

    QVERIFY_THROWS_EXCEPTION(VorlanError, d->exec(QStringLiteral("KILL CONNECTION_ID()")));
    const qint64 third = connectionId();
    QVERIFY(third != second && third > 0);
    QVERIFY(!cipherOf(*d).isEmpty());
}

void TestArchiveTls::storedSwitch_data()
{
    QTest::addColumn<QString>("tlsbd");
    QTest::addColumn<bool>("on");
    // Absent or blank text leaves TLS off; only false values also keep it off, as the rows from
    // "sim" onward show.
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("blank") << QStringLiteral("  ") << false;
    QTest::newRow("True") << QStringLiteral("True") << true;
    QTest::newRow("true") << QStringLiteral("true") << true;
    QTest::newRow("-1") << QStringLiteral("-1") << true;
    QTest::newRow("False") << QStringLiteral("False") << false;
    QTest::newRow("0") << QStringLiteral("0") << false;
    // A value that is no Boolean must not send the password in clear.
    QTest::newRow("sim") << QStringLiteral("sim") << true;
    QTest::newRow("Verdadeiro") << QStringLiteral("Verdadeiro") << true;
}

void TestArchiveTls::storedSwitch()
{
    QFETCH(QString, tlsbd);
    QFETCH(bool, on);
    QWidget window;
    ArchiveSection section(&window);
    // The plain server is used, so whether connectDatabase succeeds tells whether the switch took
    // effect.
    DbFixture::aimAt(section, m_plainPort);
    section.setTls(tlsbd, m_ca);
    QCOMPARE(section.tlsEnabled(), on);
    // The plain server is refused exactly when the switch is on.
    QString line;
    QCOMPARE(section.connectDatabase(&line), !on);
    QCOMPARE(line.isEmpty(), !on);
}

void TestArchiveTls::startupLogLine()
{
    QWidget window;
    ArchiveSection section(&window);
    DbFixture::aimAt(section, m_tlsPort);
    // A wrong password, with TLS not yet switched on.
    section.configure({ .password = QStringLiteral("errada") });

    // Off: the fixed line of today, whatever went wrong.
    QString line;
    QVERIFY(!section.connectDatabase(&line));
    QCOMPARE(line, RecordingsDb::connectErrorText());

    // On: the same line with the library's reason behind it.
    section.configure({ .password = QStringLiteral("vorlan") });
    section.setTls(QStringLiteral("True"), m_otherCa);
    QVERIFY(!section.connectDatabase(&line));
    QVERIFY2(line.startsWith(RecordingsDb::connectErrorText() + QStringLiteral(" TLS/SSL")),
             qPrintable(line));

    section.setTls(QStringLiteral("True"), m_ca);
    QVERIFY(section.connectDatabase(&line));
    QVERIFY(!cipherOf(*section.database()).isEmpty());
}

QTEST_MAIN(TestArchiveTls)
#include "tst_archive_tls.moc"
