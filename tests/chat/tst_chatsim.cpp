// The whole conversation with vorlan-sim playing the agents: a call, a chat
// line, a reply and the end of the chat, over real UDP.
#include "chat/AlertWindow.h"
#include "chat/ChatEndpoint.h"
#include "chat/ChatPanel.h"
#include "chat/ChatSection.h"
#include "chat/ChatServer.h"
#include "chat/ChatTranscript.h"
#include "core/ErrorReport.h"
#include "settings/SettingsStore.h"
#include "tests/support/SimPeer.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// One section and one SimPeer serve both functions: the section's server listens on a port the
// system picks, and the settings point all 40 channels at the peer's agents. The logs and alert
// carry over between functions, so conversation runs first and its checks assume a clean start.
class TestChatSim : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Started once in initTestCase and stopped in cleanupTestCase; it gives each of the 40
    // channels its own agent port.
    SimPeer m_sim;
    QWidget m_window;
    ChatSection *m_section = nullptr;
    QLineEdit *m_user = nullptr;
    QStringList m_logs;

    bool outputHas(const QByteArray &line) { return m_sim.printed(line); }
    void command(const QByteArray &line) { m_sim.command(QString::fromUtf8(line)); }
    template<typename W> W *child(const char *name) const
    {
        // Returns null for a missing widget, which the calls below would then dereference.
        return m_window.findChild<W *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                           m_dir.filePath(QStringLiteral("config.ini")));
        ErrorReport::setPresenter(
            [](const QString &m) { qWarning("error box: %s", qPrintable(m)); });
        m_section = new ChatSection(&m_window, &m_window);
        // A short slide keeps the alert's animation brief, so it is shown by the time the first
        // mark arrives.
        m_section->alert()->setSlideDuration(10);
        m_user = new QLineEdit(QStringLiteral("SUPERVISOR"), &m_window);
        m_section->setUserSource([user = m_user] { return user->text(); });
        // Port 0 lets the system pick; boundPort() gives the real port, which is handed to the
        // peer.
        m_section->configure({ .listenPort = 0 });
        QVERIFY(m_section->activateServer());
        connect(m_section, &ChatSection::logMessage, this,
                [this](const QString &m) { m_logs << m; });

        // The peer is told where the section listens and where to log what its agents receive.
        QVERIFY(m_sim.start({ QStringLiteral("--client-chat-port"),
                              QString::number(m_section->server()->boundPort()),
                              QStringLiteral("--agent-log"),
                              m_dir.filePath(QStringLiteral("agentes.log")) }));
        // Every channel must have an agent port; address and port are written before any test
        // selects a channel.
        for (int n = 1; n <= 40; ++n) {
            QVERIFY(m_sim.agentPort(n));
            SettingsStore().write(ChatEndpoint::addressName(n), QStringLiteral("127.0.0.1"));
            SettingsStore().write(ChatEndpoint::portName(n), QString::number(m_sim.agentPort(n)));
        }
    }

    void cleanupTestCase() { m_sim.stop(); }

    void conversation()
    {
        QSignalSpy marks(m_section, &ChatSection::callMark);
        command("chamada 17");
        // Returns at the first callMark emission, or false after 5 s.
        QVERIFY(marks.wait(5000));
        QCOMPARE(marks.at(0).at(0).toInt(), 17);
        // An incoming call marks its channel red; a send marks it grey, checked below.
        QCOMPARE(marks.at(0).at(1).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(m_section->alert()->text(),
                 QStringLiteral("O Usuário do Canal 17 esta <br> chamando."));
        QVERIFY(m_section->alert()->isVisible());

        command("say 17 Olá, supervisor: ação necessária");
        QTRY_COMPARE(m_section->chatPanel()->transcript()->lines(),
                     QStringList { QStringLiteral("Olá, supervisor: ação necessária") });

        child<QComboBox>("cbSelecCanal")->setCurrentIndex(16);
        child<QLineEdit>("edMensagem")->setText(QStringLiteral("JÁ VOU"));
        child<QPushButton>("btSend")->click();
        QTRY_VERIFY(outputHas(QStringLiteral("canal 17: SUPERVISOR DIZ:JÁ VOU").toUtf8()));
        // Two marks so far: the call and the send.
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks.at(1).at(1).value<QColor>(), QColor(244, 244, 244));

        child<QPushButton>("btFim")->click();
        QTRY_VERIFY(outputHas("canal 17: ENCERRAR"));
        // Sending logs the address, and ending logs the channel.
        QCOMPARE(m_logs,
                 (QStringList { QStringLiteral("Enviando Mensagem para o Canal 17 em 127.0.0.1"),
                                QStringLiteral("Chat encerrado com o Canal 17.") }));
        QFile log(m_dir.filePath(QStringLiteral("agentes.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The agent log holds both lines in the order sent, compared as UTF-8.
        QCOMPARE(log.readAll(),
                 QStringLiteral("canal 17: SUPERVISOR DIZ:JÁ VOU\ncanal 17: ENCERRAR\n").toUtf8());
    }

    void callsFromManyChannels()
    {
        QSignalSpy marks(m_section, &ChatSection::callMark);
        command("chamada 3");
        command("chamada 9");
        // Marks arrive in call order, and the alert shows the most recent caller.
        QTRY_COMPARE(marks.size(), 2);
        QCOMPARE(marks.at(0).at(0).toInt(), 3);
        QCOMPARE(marks.at(1).at(0).toInt(), 9);
        QCOMPARE(m_section->alert()->text(),
                 QStringLiteral("O Usuário do Canal 9 esta <br> chamando."));
    }
};

QTEST_MAIN(TestChatSim)
#include "tst_chatsim.moc"
