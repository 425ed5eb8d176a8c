/*
 * Assembles the chat panel, the endpoint editor, the UDP listener and the alert window, and routes
 * between them. The panel's log and mark signals are re-emitted unchanged. Each datagram from the
 * server goes to ChatServerUDPRead, which treats an exact call payload as an alert and anything
 * else as transcript lines. The editor exists only after buildEndpointEditor has run, and the
 * server listens only after activateServer, on the port that configure set, if any.
 */
#include "chat/ChatSection.h"

#include "chat/AlertWindow.h"
#include "chat/ChatClient.h"
#include "chat/ChatEndpointEditor.h"
#include "chat/ChatPanel.h"
#include "chat/ChatProtocol.h"
#include "chat/ChatServer.h"
#include "chat/ChatTranscript.h"

#include <QLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <exception>

Q_LOGGING_CATEGORY(lcChat, "vorlan.chat")

ChatSection::ChatSection(QWidget *parentWidget, QObject *parent)
    : QObject(parent)
    , m_panel(new ChatPanel(parentWidget))
    , m_server(new ChatServer(this))
    , m_alert(std::make_unique<AlertWindow>())
{
    connect(m_panel, &ChatPanel::logMessage, this, &ChatSection::logMessage);
    connect(m_panel, &ChatPanel::callMark, this, &ChatSection::callMark);
    connect(m_server, &ChatServer::datagramReceived, this, &ChatSection::ChatServerUDPRead);
}

ChatSection::~ChatSection() = default;

QWidget *ChatSection::panel() const
{
    return m_panel;
}

void ChatSection::buildEndpointEditor(QWidget *group)
{
    m_editor = new ChatEndpointEditor(group);
    QLayout *layout = group->layout();
    // A group with no layout gets a vertical one; an existing layout of any kind is reused as it
    // is.
    if (!layout)
        layout = new QVBoxLayout(group);
    layout->addWidget(m_editor);
}

void ChatSection::setUserSource(std::function<QString()> source)
{
    m_panel->setUserSource(std::move(source));
}

void ChatSection::configure(const ChatSettings &settings)
{
    // Without a listen port the server keeps its current port, which starts at 0, the system's
    // choice.
    if (settings.listenPort)
        m_server->setPort(*settings.listenPort);
}

bool ChatSection::activateServer()
{
    return m_server->activate();
}

void ChatSection::shutdown()
{
    m_server->deactivate();
    m_panel->client()->close();
    m_alert->hide();
}

void ChatSection::ChatServerUDPRead(const QByteArray &payload)
{
    // A failure here must not stop the listener: it is dropped, not reported.
    try {
        if (const int channel = ChatProtocol::callChannel(payload)) {
            m_alert->setText(ChatProtocol::alertText(channel));
            m_alert->showAlert();
            Q_EMIT callMark(channel, QColor(255, 0, 0));
            Q_EMIT agentCalled(channel);
            return;
        }
        m_panel->transcript()->append(ChatProtocol::linesOf(payload));
    } catch (const std::exception &e) {
        qCWarning(lcChat) << "datagram dropped:" << e.what();
    }
}
