// What the listener makes of the agents' datagrams, sent over real UDP on
// the loopback interface.
#include "chat/AlertWindow.h"
#include "chat/ChatPanel.h"
#include "chat/ChatSection.h"
#include "chat/ChatServer.h"
#include "chat/ChatTranscript.h"
#include "core/Win1252.h"
#include "tests/support/DeadProxy.h"

#include <QFile>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>

// Starts a chat section listening on a free loopback port and sends it datagrams from an agent
// socket, checking transcript lines, call marks and the alert. Each test gets a new window and
// section, and log messages are collected.
class TestChatReceive : public QObject
{
    Q_OBJECT

private:
    QWidget *m_window = nullptr;
    ChatSection *m_section = nullptr;
    QUdpSocket *m_agent = nullptr;
    QStringList m_logs;

    // Fails unless the whole payload went out as one datagram.
    void send(const QByteArray &payload)
    {
        QCOMPARE(m_agent->writeDatagram(payload, QHostAddress::LocalHost,
                                        m_section->server()->boundPort()),
                 qint64(payload.size()));
    }
    const QStringList &lines() const { return m_section->chatPanel()->transcript()->lines(); }
    // A chat line after the datagram under test: once it is shown, the
    // datagram before it has been handled too.
    void sendMarkerAndWait()
    {
        const int before = int(lines().size());
        send(QByteArrayLiteral("MARCA"));
        // Polls the event loop until the marker is the newest line; the agent's datagrams on
        // loopback arrive in the order they were sent.
        QTRY_VERIFY(lines().size() > before && lines().last() == QStringLiteral("MARCA"));
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_window = new QWidget;
        m_section = new ChatSection(m_window, m_window);
        // A short slide lets fullyShown arrive well inside the waits below.
        m_section->alert()->setSlideDuration(10);
        // Port 0 lets the system pick a free port; boundPort then gives the one actually bound.
        m_section->configure({ .listenPort = 0 });
        QVERIFY(m_section->activateServer());
        QVERIFY(m_section->server()->boundPort() != 0);
        m_agent = new QUdpSocket(m_window);
        m_logs.clear();
        // Connected after activation, so only messages caused by the datagrams are caught.
        connect(m_section, &ChatSection::logMessage, m_window,
                [this](const QString &m) { m_logs << m; });
    }

    void cleanup()
    {
        // The listener is shut down before its window is deleted.
        m_section->shutdown();
        delete m_window;
    }

    void datagrams_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("call");
        QTest::addColumn<QStringList>("expectedLines");
        // The first, last and inner channels each count as a call and add no chat line.
        const auto calls = { 1, 7, 20, 21, 40 };
        for (int n : calls) {
            QTest::addRow("call %d", n)
                << QByteArrayLiteral("CHAMADA DO Canal ") + QByteArray::number(n) << n
                << QStringList();
        }
        // Near misses are shown verbatim as chat: out of range, a leading zero, other case,
        // surrounding blanks.
        QTest::newRow("41") << QByteArrayLiteral("CHAMADA DO Canal 41") << 0
                            << QStringList { QStringLiteral("CHAMADA DO Canal 41") };
        QTest::newRow("0") << QByteArrayLiteral("CHAMADA DO Canal 0") << 0
                           << QStringList { QStringLiteral("CHAMADA DO Canal 0") };
        QTest::newRow("leading zero") << QByteArrayLiteral("CHAMADA DO Canal 07") << 0
                                      << QStringList { QStringLiteral("CHAMADA DO Canal 07") };
        QTest::newRow("lower case") << QByteArrayLiteral("chamada do canal 7") << 0
                                    << QStringList { QStringLiteral("chamada do canal 7") };
        QTest::newRow("trailing blank") << QByteArrayLiteral("CHAMADA DO Canal 7 ") << 0
                                        << QStringList { QStringLiteral("CHAMADA DO Canal 7 ") };
        QTest::newRow("leading blank") << QByteArrayLiteral(" CHAMADA DO Canal 7") << 0
                                       << QStringList { QStringLiteral(" CHAMADA DO Canal 7") };
        // The break splits off an empty second line, so the first line is no longer an exact call.
        QTest::newRow("trailing CR LF")
            << QByteArrayLiteral("CHAMADA DO Canal 7\r\n") << 0
            << QStringList { QStringLiteral("CHAMADA DO Canal 7"), QString() };
        QTest::newRow("ENCERRAR") << QByteArrayLiteral("ENCERRAR") << 0
                                  << QStringList { QStringLiteral("ENCERRAR") };
        // An empty datagram still adds one empty line.
        QTest::newRow("empty") << QByteArray() << 0 << QStringList { QString() };
        // CR LF, LF and a lone CR each end a line.
        QTest::newRow("line breaks")
            << QByteArrayLiteral("UM\r\nDOIS\nTRES\rQUATRO") << 0
            << QStringList { QStringLiteral("UM"), QStringLiteral("DOIS"), QStringLiteral("TRES"),
                             QStringLiteral("QUATRO") };
        // Bytes above ASCII are decoded as Windows-1252, not as UTF-8 or Latin-1.
        QTest::newRow("Windows-1252") << QByteArray("Ol\xe1, a\xe7\xe3o \x80 5") << 0
                                      << QStringList { QStringLiteral("Olá, ação € 5") };
        // 8192 bytes is still accepted; one byte more is dropped.
        QTest::newRow("8192 bytes")
            << QByteArray(8192, 'x') << 0 << QStringList { QString(8192, QLatin1Char('x')) };
    }
    void datagrams()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, call);
        QFETCH(QStringList, expectedLines);
        QSignalSpy marks(m_section, &ChatSection::callMark);
        QSignalSpy shown(m_section->alert(), &AlertWindow::fullyShown);
        send(payload);
        sendMarkerAndWait();
        // The marker comes last, which shows the payload was handled before it.
        QCOMPARE(lines(), expectedLines + QStringList { QStringLiteral("MARCA") });
        QVERIFY(m_logs.isEmpty());
        if (call) {
            QCOMPARE(marks.size(), 1);
            QCOMPARE(marks.at(0).at(0).toInt(), call);
            // A call marks its channel in red.
            QCOMPARE(marks.at(0).at(1).value<QColor>(), QColor(255, 0, 0));
            QCOMPARE(m_section->alert()->text(),
                     QStringLiteral("O Usuário do Canal %1 esta <br> chamando.").arg(call));
            QVERIFY(m_section->alert()->isVisible());
            // fullyShown may already have fired while the marker was being awaited, so an earlier
            // signal counts as well.
            QVERIFY(shown.wait(2000) || shown.size() == 1);
        } else {
            QCOMPARE(marks.size(), 0);
            QVERIFY(!m_section->alert()->isVisible());
        }
        auto *view = m_section->panel()->findChild<QPlainTextEdit *>(QStringLiteral("mChat"));
        QVERIFY(view);
        // The view shows the transcript's lines joined by LF.
        QCOMPARE(view->toPlainText(), lines().join(QLatin1Char('\n')));
    }

    void everyChannelCalls()
    {
        QSignalSpy marks(m_section, &ChatSection::callMark);
        // The calls are sent back to back, without waiting between them.
        for (int n = 1; n <= 40; ++n)
            send(QByteArrayLiteral("CHAMADA DO Canal ") + QByteArray::number(n));
        QTRY_COMPARE(marks.size(), 40);
        for (int n = 1; n <= 40; ++n)
            QCOMPARE(marks.at(n - 1).at(0).toInt(), n);
        // One alert window: it shows the latest call.
        QCOMPARE(m_section->alert()->text(),
                 QStringLiteral("O Usuário do Canal 40 esta <br> chamando."));
        // Calls add nothing to the transcript.
        QVERIFY(lines().isEmpty());
    }

    void oversizedDatagramIsDropped()
    {
        send(QByteArray(8193, 'y'));
        sendMarkerAndWait();
        QCOMPARE(lines(), QStringList { QStringLiteral("MARCA") });
    }

    // Line breaks from any host cannot grow the view without end: it keeps
    // the newest lines, and "Salvar" writes exactly what it shows.
    void viewKeepsNewestLines()
    {
        auto *view = m_section->panel()->findChild<QPlainTextEdit *>(QStringLiteral("mChat"));
        QVERIFY(view);
        const auto viewLines = [view] {
            return view->toPlainText().split(QLatin1Char('\n'));
        };
        constexpr int kMax = 5000;

        // One datagram of 8 KB of line breaks is already more than the view keeps.
        send(QByteArray(8192, '\n'));
        QTRY_COMPARE(lines().size(), qsizetype(kMax));
        QCOMPARE(lines(), QStringList(kMax, QString()));
        QCOMPARE(viewLines(), lines());

        // Three datagrams of 4000 lines each, then a line: the oldest go first.
        for (const char letter : { 'A', 'B', 'C' }) {
            QByteArray payload;
            for (int i = 0; i < 4000; ++i)
                payload += QByteArray(1, letter) + (i < 3999 ? "\n" : "");
            send(payload);
        }
        send(QByteArrayLiteral("MARCA"));
        QTRY_COMPARE(lines().last(), QStringLiteral("MARCA"));
        // 5000 kept lines minus 4000 C lines and the marker leave 999 B lines; the empty lines and
        // every A line are gone.
        const QStringList expected = QStringList(kMax - 4001, QStringLiteral("B"))
            + QStringList(4000, QStringLiteral("C")) + QStringList { QStringLiteral("MARCA") };
        QCOMPARE(lines(), expected);
        // The view's document is trimmed too, not just the transcript.
        QCOMPARE(view->document()->blockCount(), kMax);
        QCOMPARE(viewLines(), expected);

        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("conversa"));
        // The asker replaces the file dialog and returns a name without an extension; ".txt" is
        // added when saving.
        m_section->chatPanel()->setSaveAsker([&](QWidget *) { return chosen; });
        m_section->chatPanel()->btSaveClick();
        QFile saved(chosen + QStringLiteral(".txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Every line, the last one included, ends with CR LF; these lines are ASCII, so Latin-1
        // bytes match.
        QCOMPARE(saved.readAll(),
                 (viewLines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }

    // A proxy set for the whole application (a desktop's proxy settings may
    // set one) is not asked: the listener binds and hears the agent directly.
    void listenerBypassesAProxy()
    {
        // The proxy stays in force until the test ends.
        const TestSupport::DeadProxy proxy;
        // The listener is restarted so that its socket is created while the proxy is in force.
        m_section->shutdown();
        QVERIFY(m_section->activateServer());
        // Only the listener's proxy handling is under test here.
        m_agent->setProxy(QNetworkProxy::NoProxy); // the agent's own socket
        sendMarkerAndWait();
    }

    void takenPortFailsActivation()
    {
        QUdpSocket holder;
        // DontShareAddress keeps this port exclusive, so a second bind to it must fail.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        QWidget window;
        // Declared after window, so it is destroyed first.
        ChatSection other(&window);
        other.configure({ .listenPort = holder.localPort() });
        QVERIFY(!other.activateServer());
    }
};

QTEST_MAIN(TestChatReceive)
#include "tst_chatreceive.moc"
