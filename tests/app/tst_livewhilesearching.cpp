// The live side never waits for the archive. A search waits on the server
// for seconds (another connection holds LOCK TABLES registro WRITE, as a
// sort of ten million rows would hold it): meanwhile the board's status
// poll goes on and a live audio datagram is played; once the table is free
// the rows arrive and the count shows.
#include "app/EventLog.h"
#include "app/MainFormRemoteClient.h"
#include "archive/ArchiveSection.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "listen/ListeningSection.h"
#include "listen/WavePlayer.h"
#include "monitor/TDM.h"
#include "settings/SettingsStore.h"
#include "tests/support/DbFixture.h"
#include "tests/support/DemoStore.h"
#include "tests/support/Ports.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaveBuilder.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

class TestLiveWhileSearching final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void boardAndAudioGoOnWhileSearchWaits();

private:
    QTemporaryDir m_dir;
    QStringList m_errors;
};

void TestLiveWhileSearching::initTestCase()
{
    QVERIFY2(DbFixture::port() > 0, "the archive_db fixture did not start");
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_dir.filePath(QStringLiteral("config.ini")));
    ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
    for (const char *name : { "locker", "watcher" }) {
        QSqlDatabase db = DbFixture::addConnection(QString::fromLatin1(name));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }
}

void TestLiveWhileSearching::cleanupTestCase()
{
    for (const char *name : { "locker", "watcher" }) {
        QSqlDatabase::database(QString::fromLatin1(name)).close();
        QSqlDatabase::removeDatabase(QString::fromLatin1(name));
    }
    ErrorReport::setPresenter({});
}

void TestLiveWhileSearching::boardAndAudioGoOnWhileSearchWaits()
{
    // The recorders' status port, where the polls arrive, each noted with
    // the time it came.
    QUdpSocket recorder;
    QVERIFY(recorder.bind(QHostAddress::LocalHost, 0));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> polls;
    connect(&recorder, &QUdpSocket::readyRead, this, [&] {
        while (recorder.hasPendingDatagrams()) {
            recorder.receiveDatagram();
            polls << clock.elapsed();
        }
    });
    const quint16 audioPort = TestSupport::freePort();
    DemoStore()
        .set(QStringLiteral("PortaStatus"), QString::number(recorder.localPort()))
        .set(QStringLiteral("PortaStatus2"), QString::number(recorder.localPort()))
        .set(QStringLiteral("HostBD"), DbFixture::kHost)
        .set(QStringLiteral("PortaBD"), QString::number(DbFixture::port()))
        .set(QStringLiteral("UserBD"), DbFixture::kUser)
        .set(QStringLiteral("SenhaBD"), DbFixture::kPassword)
        .set(QStringLiteral("NomeBanco"), DbFixture::kDatabase)
        .write();
    TDM dm;
    TMainFormRemoteClient window(&dm);
    window.listening()->setAudioPorts(audioPort, TestSupport::freePort());
    QCOMPARE(window.FormCreate(), 16);
    QTRY_VERIFY_WITH_TIMEOUT(!window.eventLog()->isHeld(), 30000);
    QCOMPARE(window.eventLog()->messages().value(0),
             QStringLiteral("Conectando ao bando de dados."));

    QSqlQuery locker(QSqlDatabase::database(QStringLiteral("locker")));
    QVERIFY2(locker.exec(QStringLiteral("LOCK TABLES registro WRITE")),
             qPrintable(locker.lastError().text()));
    SearchPage *page = window.archive()->searchPage();
    page->findChild<QComboBox *>(QStringLiteral("cbSelcRelat"))->setCurrentIndex(7);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    const auto waiting = [] {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("watcher")));
        q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                              "WHERE INFO LIKE 'SELECT integra.id_reg%'"));
        return q.next() ? q.value(0).toInt() : 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(waiting() >= 1, 20000);

    // Three seconds of a waiting search, a live clip in the middle.
    QSignalSpy played(window.listening()->player(), &WavePlayer::clipStarted);
    QUdpSocket sender;
    const qint64 begin = clock.elapsed();
    polls.clear();
    QTest::qWait(1000);
    const QByteArray clip = WaveBuilder::alawOfSize(8044, char(0x55));
    QCOMPARE(sender.writeDatagram(clip, QHostAddress::LocalHost, audioPort), qint64(clip.size()));
    QTest::qWait(2000);
    const qint64 end = clock.elapsed();
    QVERIFY(page->isSearching());
    QVERIFY(waiting() >= 1); // still held by the lock all along

    QVERIFY2(played.count() >= 1, "the live clip was not played while the search waited");
    // Two servers polled every 200 and 400 ms: a blocked window would show
    // a gap of the whole three seconds. The bound is generous for a
    // loaded machine.
    QVERIFY2(polls.size() >= 5, qPrintable(QString::number(polls.size())));
    qint64 longest = polls.isEmpty() ? end - begin : polls.first() - begin;
    for (qsizetype i = 1; i < polls.size(); ++i)
        longest = qMax(longest, polls.at(i) - polls.at(i - 1));
    longest = qMax(longest, end - (polls.isEmpty() ? begin : polls.last()));
    QVERIFY2(longest < 1500, qPrintable(QString::number(longest)));

    QVERIFY2(locker.exec(QStringLiteral("UNLOCK TABLES")), qPrintable(locker.lastError().text()));
    auto *count = page->findChild<QLabel *>(QStringLiteral("lbregistros"));
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("11"), 30000);
    QVERIFY(!page->isSearching());
    QCOMPARE(page->currentRow(), 0);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestLiveWhileSearching)
#include "tst_livewhilesearching.moc"
