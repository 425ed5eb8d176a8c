// Sending, ending, saving and clearing from the chat panel, with an agent
// socket of the test's own on the loopback interface as the peer.
#include "chat/ChatEndpoint.h"
#include "chat/ChatEndpointEditor.h"
#include "chat/ChatPanel.h"
#include "chat/ChatSection.h"
#include "chat/ChatTranscript.h"
#include "core/ErrorReport.h"
#include "core/widgets/Confirmation.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

// Drives a ChatSection in a plain window through its send, end, save and clear buttons. It checks
// what reaches a UDP socket bound on loopback, what the transcript and view hold, and which log,
// mark and error events fire, in order. Each test function gets a fresh window and section from
// init(), a settings file named after the function, and a new agent socket on a port the system
// picks; cleanup() deletes the window and every child with it. Endpoints are written to the
// settings store, and later rewrites change where the next click sends. Error reports, the save
// dialog and the overwrite question are replaced by lambdas that record into the test's lists.
class TestChatSend : public QObject
{
    Q_OBJECT

private:
    // Holds the per-test settings files and lives for the whole run, so each function's file stays
    // apart from the others.
    QTemporaryDir m_dir;
    // Parent of everything built in init(), so deleting it in cleanup() also frees the section,
    // the user field and the agent socket.
    QWidget *m_window = nullptr;
    ChatSection *m_section = nullptr;
    // Its current text is what the section reads as the user name, so changing it changes what
    // comes before " DIZ:" in sent lines.
    QLineEdit *m_user = nullptr;
    // Bound to port 0 in init(), so the system picks a free port; agentPort() reports it for
    // writing into the settings.
    QUdpSocket *m_agent = nullptr;
    // Every observable effect in order: "log TEXT", "mark N R,G,B", "error TEXT".
    QStringList m_events;
    // Each path the save asker returned, in order, so a test can tell whether the panel asked for
    // a file name at all.
    QStringList m_asked;
    // What the save asker returns; the test that clears it expects nothing to be written.
    QString m_saveAnswer;

    // Finds a widget by object name anywhere under the window and ends the run with qFatal instead
    // of returning null, so a renamed widget fails at once rather than crashing on a null pointer
    // later.
    template<typename W> W *child(const char *name) const
    {
        auto *w = m_window->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("missing %s", name);
        return w;
    }
    QLineEdit *message() const { return child<QLineEdit>("edMensagem"); }
    // The transcript's stored lines, checked apart from the text shown in mChat.
    const QStringList &lines() const { return m_section->chatPanel()->transcript()->lines(); }
    // Writes through a fresh SettingsStore to the file chosen in init(); the port goes in as text,
    // so values such as "abc" or "70000" reach the section unparsed.
    void setEndpoint(int channel, const QString &address, const QString &port)
    {
        const SettingsStore store;
        store.write(ChatEndpoint::addressName(channel), address);
        store.write(ChatEndpoint::portName(channel), port);
    }
    // A null argument means the default agent socket.
    QString agentPort(QUdpSocket *agent = nullptr) const
    {
        return QString::number((agent ? agent : m_agent)->localPort());
    }
    // Combo rows are zero-based and channels start at 1, so channel 12 selects row 11.
    void select(int channel) { child<QComboBox>("cbSelecCanal")->setCurrentIndex(channel - 1); }
    // Takes a datagram already waiting without delay, otherwise waits up to 5 s; on timeout it
    // returns the marker text so QCOMPARE shows a readable mismatch instead of an empty array.
    QByteArray nextDatagram(QUdpSocket *agent = nullptr)
    {
        agent = agent ? agent : m_agent;
        if (!agent->hasPendingDatagrams()
            && !QTest::qWaitFor([&] { return agent->hasPendingDatagrams(); }, 5000))
            return QByteArrayLiteral("<nothing>");
        return agent->receiveDatagram().data();
    }
    // Formats a mark event the way the callMark handler in init() does, with one value for red,
    // green and blue: mark(5, 244) gives "mark 5 244,244,244".
    static QString mark(int channel, int grey)
    {
        return QStringLiteral("mark %1 %2,%2,%2").arg(channel).arg(grey);
    }

private Q_SLOTS:
    // Test mode keeps QStandardPaths away from the user's real folders; the presenter turns each
    // error report into an "error " event so it is ordered among the log and mark events.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        ErrorReport::setPresenter(
            [this](const QString &m) { m_events << QStringLiteral("error ") + m; });
    }

    void init()
    {
        // Named after the current test function, so no function sees endpoints left by another;
        // rows of one data-driven function share the file and each writes its own endpoint before
        // use.
        SettingsStore::setLocationOverride(
            SettingsStore::Key::Main,
            m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction())
                           + QStringLiteral(".ini")));
        m_events.clear();
        m_asked.clear();
        m_window = new QWidget;
        m_section = new ChatSection(m_window, m_window);
        auto *layout = new QVBoxLayout(m_window);
        layout->addWidget(m_section->panel());
        m_user = new QLineEdit(QStringLiteral("SUPERVISOR"), m_window);
        // The lambda captures the field pointer, so each call reads the field's text at that
        // moment.
        m_section->setUserSource([user = m_user] { return user->text(); });
        // Takes the place of the file dialog: records the answer and returns it as the chosen
        // path.
        m_section->chatPanel()->setSaveAsker([this](QWidget *) {
            m_asked << m_saveAnswer;
            return m_saveAnswer;
        });
        // The window is the connection context, so these lambdas are dropped with it in cleanup()
        // and never fire into the next test's lists.
        connect(m_section, &ChatSection::logMessage, m_window,
                [this](const QString &m) { m_events << QStringLiteral("log ") + m; });
        connect(m_section, &ChatSection::callMark, m_window, [this](int n, const QColor &c) {
            m_events << QStringLiteral("mark %1 %2,%3,%4")
                            .arg(n)
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue());
        });
        // Parented to the window, so cleanup() deletes it and the next test binds a new port.
        m_agent = new QUdpSocket(m_window);
        QVERIFY(m_agent->bind(QHostAddress::LocalHost, 0));
        // Shown and activated so the focus checks can succeed; a widget only has focus inside the
        // active window.
        m_window->show();
        m_window->activateWindow();
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void panelStartsEmpty()
    {
        auto *list = child<QComboBox>("cbSelecCanal");
        // Forty channel rows with nothing selected; row 30 reads "Canal 31", the same one-based
        // offset that select() undoes.
        QCOMPARE(list->count(), 40);
        QCOMPARE(list->currentIndex(), -1);
        QCOMPARE(list->itemText(30), QStringLiteral("Canal 31"));
        QCOMPARE(child<QPushButton>("btSend")->text(), QStringLiteral("Enviar"));
        QCOMPARE(child<QPushButton>("btSave")->text(), QStringLiteral("Salvar"));
        QCOMPARE(child<QPushButton>("btClear")->text(), QStringLiteral("Limpar"));
        QCOMPARE(child<QPushButton>("btFim")->text(), QStringLiteral("Encerrar"));
        QVERIFY(child<QPlainTextEdit>("mChat")->isReadOnly());
        QCOMPARE(message()->accessibleDescription(), QStringLiteral("edMensagem"));
        // Enter in the message field sends nothing.
        setEndpoint(1, QStringLiteral("127.0.0.1"), agentPort());
        select(1);
        message()->setFocus();
        QTest::keyClicks(message(), QStringLiteral("oi"));
        // The field turns typed letters into capitals, so keyClicks of "oi" reads back as "OI".
        QCOMPARE(message()->text(), QStringLiteral("OI"));
        // Even with a valid endpoint and a channel selected, Return leaves the text, sends no
        // datagram and raises no event.
        QTest::keyClick(message(), Qt::Key_Return);
        QCOMPARE(message()->text(), QStringLiteral("OI"));
        QVERIFY(m_events.isEmpty());
        QVERIFY(!m_agent->hasPendingDatagrams());
    }

    // Each row gives the channel, the user name, the message and the exact datagram: name, "
    // DIZ:", text. An empty name leaves the leading blank, blanks in the text are sent as they
    // are, and the last row expects one byte per character, as its name says, rather than UTF-8.
    void sendReachesTheEndpoint_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("bom dia") << 12 << QStringLiteral("SUPERVISOR") << QStringLiteral("BOM DIA")
                                 << QByteArrayLiteral("SUPERVISOR DIZ:BOM DIA");
        QTest::newRow("no name") << 1 << QString() << QStringLiteral("OI")
                                 << QByteArrayLiteral(" DIZ:OI");
        QTest::newRow("blanks") << 40 << QStringLiteral("SUP") << QStringLiteral("   ")
                                << QByteArrayLiteral("SUP DIZ:   ");
        QTest::newRow("Windows-1252") << 31 << QStringLiteral("JOÃO") << QStringLiteral("AÇÃO €")
                                      << QByteArray("JO\xc3O DIZ:A\xc7\xc3O \x80");
    }
    // After a click: the datagram arrives, the transcript and view hold the one line, a mark comes
    // before the log, the field is emptied and gets focus back, and the channel stays selected.
    void sendReachesTheEndpoint()
    {
        QFETCH(int, channel);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        setEndpoint(channel, QStringLiteral("127.0.0.1"), agentPort());
        m_user->setText(name);
        select(channel);
        message()->setText(text);
        child<QPushButton>("btSend")->click();
        QCOMPARE(nextDatagram(), bytes);
        // Built from the QString row data, so the transcript keeps the characters that the
        // datagram carries as single bytes.
        const QString line = name + QStringLiteral(" DIZ:") + text;
        QCOMPARE(lines(), QStringList { line });
        QCOMPARE(child<QPlainTextEdit>("mChat")->toPlainText(), line);
        QCOMPARE(m_events,
                 (QStringList { mark(channel, 244),
                                QStringLiteral("log Enviando Mensagem para o Canal %1 em 127.0.0.1")
                                    .arg(channel) }));
        QVERIFY(message()->text().isEmpty());
        // QTRY because focus can move back through the event loop after the click returns.
        QTRY_VERIFY(message()->hasFocus());
        QCOMPARE(child<QComboBox>("cbSelecCanal")->currentIndex(), channel - 1);
    }

    void hostNameIsResolvedWithoutBlocking_data()
    {
        QTest::addColumn<QString>("host");
        // The log repeats the host as written, so the capitals row also shows it is not lowercased
        // in the message.
        QTest::newRow("localhost") << QStringLiteral("localhost");
        QTest::newRow("host name in capitals") << QStringLiteral("LOCALHOST");
    }
    void hostNameIsResolvedWithoutBlocking()
    {
        QFETCH(QString, host);
        setEndpoint(5, host, agentPort());
        select(5);
        message()->setText(QStringLiteral("PELO NOME"));
        child<QPushButton>("btSend")->click();
        // The lookup runs in the background; meanwhile the message cannot go twice.
        if (m_events.size() == 1) {
            QVERIFY(!child<QPushButton>("btSend")->isEnabled());
            QVERIFY(!child<QPushButton>("btFim")->isEnabled());
        }
        QCOMPARE(nextDatagram(), QByteArrayLiteral("SUPERVISOR DIZ:PELO NOME"));
        QTRY_VERIFY(child<QPushButton>("btSend")->isEnabled());
        QVERIFY(child<QPushButton>("btFim")->isEnabled());
        // The log comes only once the name is resolved, hence the wait after the datagram.
        QTRY_COMPARE(m_events.size(), 2);
        QCOMPARE(
            m_events,
            (QStringList { mark(5, 244),
                           QStringLiteral("log Enviando Mensagem para o Canal 5 em ") + host }));
        QCOMPARE(lines(), QStringList { QStringLiteral("SUPERVISOR DIZ:PELO NOME") });
        QVERIFY(message()->text().isEmpty());
    }

    // The port must parse as an integer within UDP range, and the error quotes it as written,
    // including a trailing blank. A port that parses, and an address that cannot be found, each
    // give their own message.
    void sendFailures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("error");
        QTest::newRow("letters") << QStringLiteral("127.0.0.1") << QStringLiteral("abc")
                                 << QStringLiteral("'abc' is not a valid integer value");
        QTest::newRow("empty port") << QStringLiteral("127.0.0.1") << QString()
                                    << QStringLiteral("'' is not a valid integer value");
        QTest::newRow("trailing blank") << QStringLiteral("127.0.0.1") << QStringLiteral("9800 ")
                                        << QStringLiteral("'9800 ' is not a valid integer value");
        // A port beyond 16 bits must not wrap (70000 would go to 4464).
        QTest::newRow("beyond UDP") << QStringLiteral("127.0.0.1") << QStringLiteral("70000")
                                    << QStringLiteral("'70000' is not a valid integer value");
        QTest::newRow("negative") << QStringLiteral("127.0.0.1") << QStringLiteral("-1")
                                  << QStringLiteral("'-1' is not a valid integer value");
        // Zero parses, so the failure comes from the send and names both address and port.
        QTest::newRow("port zero")
            << QStringLiteral("127.0.0.1") << QStringLiteral("0")
            << QStringLiteral("Não foi possível enviar para 127.0.0.1 na porta 0.");
        // The .invalid domain is reserved and never resolves, so the lookup always fails here.
        QTest::newRow("unknown host")
            << QStringLiteral("agente.invalid") << QStringLiteral("9800")
            << QStringLiteral("Não foi possível encontrar o endereço 'agente.invalid'.");
        QTest::newRow("empty address")
            << QString() << QStringLiteral("9800")
            << QStringLiteral("Não foi possível encontrar o endereço ''.");
    }
    // A bad endpoint still gives the mark first, then an error instead of the log; the transcript
    // stays empty and the typed message is kept so it can be sent again.
    void sendFailures()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, error);
        setEndpoint(9, address, port);
        select(9);
        message()->setText(QStringLiteral("NAO VAI"));
        child<QPushButton>("btSend")->click();
        // QTRY because the host rows fail only after the background lookup.
        QTRY_COMPARE(m_events.size(), 2);
        QCOMPARE(m_events, (QStringList { mark(9, 244), QStringLiteral("error ") + error }));
        QTRY_VERIFY(child<QPushButton>("btSend")->isEnabled());
        QVERIFY(lines().isEmpty());
        QCOMPARE(message()->text(), QStringLiteral("NAO VAI"));

        // Nothing was sent: the first datagram the agent gets is the next good one.
        m_events.clear();
        // Only the settings change between clicks, so the next click picks up the new endpoint.
        setEndpoint(9, QStringLiteral("127.0.0.1"), agentPort());
        child<QPushButton>("btSend")->click();
        QCOMPARE(nextDatagram(), QByteArrayLiteral("SUPERVISOR DIZ:NAO VAI"));

        // Ending fails the same way and leaves the message alone.
        m_events.clear();
        // With the same bad endpoint, "Encerrar" reports the error without a mark and keeps the
        // typed text.
        setEndpoint(9, address, port);
        message()->setText(QStringLiteral("FICA"));
        child<QPushButton>("btFim")->click();
        QTRY_COMPARE(m_events.size(), 1);
        QCOMPARE(m_events, QStringList { QStringLiteral("error ") + error });
        QCOMPARE(message()->text(), QStringLiteral("FICA"));
        // The transcript holds only the earlier good send; a failed end adds nothing.
        QCOMPARE(lines(), QStringList { QStringLiteral("SUPERVISOR DIZ:NAO VAI") });
    }

    // With no channel chosen, both Send and End only log that no channel is selected, even with
    // text typed; with a channel and an empty field, Send logs that the message is blank.
    void nothingChosenOrNothingTyped()
    {
        setEndpoint(3, QStringLiteral("127.0.0.1"), agentPort());
        message()->setText(QStringLiteral("OI"));
        child<QPushButton>("btSend")->click();
        child<QPushButton>("btFim")->click();
        select(3);
        message()->clear();
        child<QPushButton>("btSend")->click();
        QCOMPARE(m_events,
                 (QStringList { QStringLiteral("log Nenhum canal foi selecionado"),
                                QStringLiteral("log Nenhum canal foi selecionado"),
                                QStringLiteral("log O campo mensagem está em branco.") }));
        QVERIFY(lines().isEmpty());
        // Waits 100 ms to give any stray datagram time to arrive.
        QVERIFY(!QTest::qWaitFor([this] { return m_agent->hasPendingDatagrams(); }, 100));
    }

    // Ending sends the fixed word ENCERRAR, not the typed text, yet still clears the field; the
    // transcript and the selected channel stay as they were.
    void endingTheChat()
    {
        setEndpoint(5, QStringLiteral("127.0.0.1"), agentPort());
        // Appended straight to the transcript to show that ending the chat does not clear it.
        m_section->chatPanel()->transcript()->append({ QStringLiteral("AGENTE: OI") });
        select(5);
        message()->setText(QStringLiteral("NAO ENVIADA"));
        child<QPushButton>("btFim")->click();
        QCOMPARE(nextDatagram(), QByteArrayLiteral("ENCERRAR"));
        // No mark: a red row stays red after "Encerrar".
        QCOMPARE(m_events, QStringList { QStringLiteral("log Chat encerrado com o Canal 5.") });
        QVERIFY(message()->text().isEmpty());
        QCOMPARE(lines(), QStringList { QStringLiteral("AGENTE: OI") });
        QCOMPARE(child<QComboBox>("cbSelecCanal")->currentIndex(), 4);
    }

    void editedEndpointIsUsedByTheNextMessage()
    {
        auto *group = new QGroupBox(QStringLiteral("Canais"), m_window);
        m_section->buildEndpointEditor(group);
        ChatEndpointEditor *editor = m_section->endpointEditor();
        // A second agent on its own free port, so the test can tell which socket the next message
        // reached.
        QUdpSocket second;
        QVERIFY(second.bind(QHostAddress::LocalHost, 0));
        setEndpoint(31, QStringLiteral("127.0.0.1"), agentPort());
        select(31);
        message()->setText(QStringLiteral("PRIMEIRA"));
        child<QPushButton>("btSend")->click();
        QCOMPARE(nextDatagram(), QByteArrayLiteral("SUPERVISOR DIZ:PRIMEIRA"));

        // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the
        // test emits it to load channel 31 into the editor.
        editor->channelList()->setCurrentIndex(30);
        Q_EMIT editor->channelList()->activated(30);
        QCOMPARE(editor->portEditor()->text(), agentPort());
        // Only the editor's port field changes here, with no setEndpoint call, and the next send
        // reaches the second socket.
        editor->portEditor()->setText(agentPort(&second));
        message()->setText(QStringLiteral("SEGUNDA"));
        child<QPushButton>("btSend")->click();
        QCOMPARE(nextDatagram(&second), QByteArrayLiteral("SUPERVISOR DIZ:SEGUNDA"));
        // The first agent got nothing more after the edit.
        QVERIFY(!m_agent->hasPendingDatagrams());
    }

    void saving_data()
    {
        // The name chosen, the file already there, the answer to the
        // question, the question asked, and the file that then holds the view.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("written");
        QTest::newRow("conversa, new") << QStringLiteral("conversa") << QString() << false
                                       << QString() << QStringLiteral("conversa.txt");
        // Rows cover a new file, an overwrite answered yes or no, and a name already ending in
        // .txt, which still gets another .txt.
        QTest::newRow("conversa over conversa.txt, Sim")
            << QStringLiteral("conversa") << QStringLiteral("conversa.txt") << true
            << QStringLiteral("conversa.txt") << QStringLiteral("conversa.txt");
        QTest::newRow("conversa over conversa.txt, Não")
            << QStringLiteral("conversa") << QStringLiteral("conversa.txt") << false
            << QStringLiteral("conversa.txt") << QString();
        // conversa.txt becomes conversa.txt.txt, which does not exist, so no question is asked and
        // the old file is left as it was.
        QTest::newRow("conversa.txt beside conversa.txt")
            << QStringLiteral("conversa.txt") << QStringLiteral("conversa.txt") << false
            << QString() << QStringLiteral("conversa.txt.txt");
        QTest::newRow("conversa.txt over conversa.txt.txt, Sim")
            << QStringLiteral("conversa.txt") << QStringLiteral("conversa.txt.txt") << true
            << QStringLiteral("conversa.txt.txt") << QStringLiteral("conversa.txt.txt");
    }
    // ".txt" is appended to the name chosen: the question, when there is
    // one, is about the file actually written.
    void saving()
    {
        QFETCH(QString, name);
        QFETCH(QString, existing);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QString, written);
        // A fresh directory per row, so entryList sees only this row's files.
        QTemporaryDir dir;
        // Longer than the view, so a write that did not truncate would leave this tail behind and
        // fail the compare.
        const QByteArray old("antigo conteúdo que é mais longo que o novo\r\n");
        if (!existing.isEmpty()) {
            QFile file(dir.filePath(existing));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        QStringList questions;
        // The previous asker is restored right after the click, so this one, which captures locals
        // by reference, is not used after the function returns.
        const Confirmation::Asker previous = Confirmation::setAsker([&](const QString &q) {
            questions << q;
            return yes;
        });
        // The CRLF splits the first packet into two lines and the empty packet adds an empty
        // third; the file holds each line ending in CRLF, hence the closing "\r\n\r\n" of the
        // view, with the non-ASCII byte written back unchanged.
        m_section->ChatServerUDPRead(QByteArray("AGENTE: ol\xe1\r\nSEGUNDA"));
        m_section->ChatServerUDPRead(QByteArray());
        m_saveAnswer = dir.filePath(name);
        child<QPushButton>("btSave")->click();
        Confirmation::setAsker(previous);

        QCOMPARE(m_asked, QStringList { m_saveAnswer });
        QCOMPARE(m_events, QStringList { QStringLiteral("log Salvando janela do Chat.") });
        // The question quotes the path of the file that would be written, in native separators.
        const QStringList asked = question.isEmpty()
            ? QStringList()
            : QStringList { QStringLiteral("O arquivo %1 já existe. Deseja substituí-lo?")
                                .arg(QDir::toNativeSeparators(dir.filePath(question))) };
        QCOMPARE(questions, asked);
        const QByteArray view("AGENTE: ol\xe1\r\nSEGUNDA\r\n\r\n");
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        // The existing file plus the one written, with blanks and duplicates removed:
        // {conversa.txt, conversa.txt} gives {conversa.txt}, and a declined overwrite gives just
        // the existing file.
        QStringList expected = { existing, written };
        expected.removeAll(QString());
        expected.removeDuplicates();
        expected.sort();
        QCOMPARE(files, expected);
        for (const QString &file : files) {
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The written file holds the view; any other file, including one whose overwrite was
            // declined, keeps its old bytes.
            QCOMPARE(f.readAll(), file == written ? view : old);
        }
        // Saving leaves the transcript's three lines in place.
        QCOMPARE(lines().size(), 3);
    }

    // The dialog itself asks nothing about the name chosen, and adds no
    // filter or extension of its own.
    void saveDialogAsksNothing()
    {
        // A panel of its own, outside the window. The zero timer runs once the modal dialog's
        // event loop starts; it checks the dialog's settings and rejects it, so btSaveClick
        // returns.
        ChatPanel panel;
        panel.transcript()->append({ QStringLiteral("LINHA") });
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // A failed QVERIFY returns only from the lambda, so seen stays false and the check
            // after btSaveClick fails.
            QVERIFY(dialog);
            seen = true;
            QCOMPARE(dialog->objectName(), QStringLiteral("SaveDialog"));
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QVERIFY(dialog->defaultSuffix().isEmpty());
            dialog->reject();
        });
        panel.btSaveClick();
        QVERIFY(seen);
    }

    // With an empty transcript Save only logs that there is nothing to save and never asks for a
    // name. With an empty answer it logs and writes nothing, and a path that cannot be created
    // gives an error while the transcript stays.
    void savingNothingCancelledOrUnwritable()
    {
        child<QPushButton>("btSave")->click();
        QVERIFY(m_asked.isEmpty());
        QCOMPARE(
            m_events,
            QStringList { QStringLiteral("log Não há nada para ser salvo na janela do chat.") });

        QTemporaryDir dir;
        m_section->ChatServerUDPRead(QByteArrayLiteral("LINHA"));
        m_events.clear();
        m_saveAnswer.clear();
        child<QPushButton>("btSave")->click();
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(m_events, QStringList { QStringLiteral("log Salvando janela do Chat.") });
        QVERIFY(QDir(dir.path()).isEmpty());

        // Below a plain file no file can be created.
        QFile blocker(dir.filePath(QStringLiteral("arquivo")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_events.clear();
        // Uses a plain file as if it were a directory, so the file cannot be created.
        m_saveAnswer = blocker.fileName() + QStringLiteral("/conversa");
        child<QPushButton>("btSave")->click();
        QCOMPARE(m_events.size(), 2);
        // Only the start is compared, since the rest holds the path and the system's own message.
        QVERIFY(m_events.at(1).startsWith(QStringLiteral("error Cannot create file \"")));
        QCOMPARE(lines(), QStringList { QStringLiteral("LINHA") });
    }

    void clearing()
    {
        // The newline splits the packet into two lines.
        m_section->ChatServerUDPRead(QByteArrayLiteral("UM\nDOIS"));
        child<QPushButton>("btClear")->click();
        QVERIFY(lines().isEmpty());
        QVERIFY(child<QPlainTextEdit>("mChat")->toPlainText().isEmpty());
        QCOMPARE(m_events, QStringList { QStringLiteral("log Limpando janela do Chat.") });
        // Focus goes back to the message field through the event loop, hence QTRY.
        QTRY_VERIFY(message()->hasFocus());
        // After clearing, the view starts again from its first line.
        m_section->ChatServerUDPRead(QByteArrayLiteral("TRES"));
        // No leading blank line or leftover text from before the clear.
        QCOMPARE(child<QPlainTextEdit>("mChat")->toPlainText(), QStringLiteral("TRES"));
    }
};

QTEST_MAIN(TestChatSend)
#include "tst_chatsend.moc"
