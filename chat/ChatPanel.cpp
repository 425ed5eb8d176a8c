#include "chat/ChatPanel.h"

#include "chat/ChatClient.h"
#include "chat/ChatEndpoint.h"
#include "chat/ChatProtocol.h"
#include "chat/ChatTranscript.h"
#include "core/AccessScope.h"
#include "core/DesignName.h"
#include "core/ErrorReport.h"
#include "core/widgets/Confirmation.h"
#include "core/widgets/UpperCaseLineEdit.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = named(new QPushButton(caption, parent), name);
    // Enter in the message field must not press any button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// The dialog asks nothing about replacing the chosen name: ".txt" is
// appended to it, so the file written is another one (btSaveClick asks).
QString askSaveFile(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

ChatPanel::ChatPanel(QWidget *parent)
    : QGroupBox(QStringLiteral("Chat"), parent)
    , m_mChat(named(new QPlainTextEdit(this), "mChat"))
    , m_cbSelecCanal(named(new QComboBox(this), "cbSelecCanal"))
    , m_edMensagem(named(new UpperCaseLineEdit(this), "edMensagem"))
    , m_btSend(button(this, "btSend", QStringLiteral("Enviar")))
    , m_btSave(button(this, "btSave", QStringLiteral("Salvar")))
    , m_btClear(button(this, "btClear", QStringLiteral("Limpar")))
    , m_btFim(button(this, "btFim", QStringLiteral("Encerrar")))
    , m_transcript(new ChatTranscript(this))
    , m_client(new ChatClient(this))
    , m_saveAsker(askSaveFile)
{
    named(this, QStringLiteral("ChatPanel"));

    m_mChat->setReadOnly(true);
    // Nothing to undo in a read-only view, and the undo history would keep
    // a copy of every line after "Limpar".
    m_mChat->setUndoRedoEnabled(false);
    // The view drops its oldest lines as the transcript does, so that it
    // always shows what "Salvar" writes.
    m_mChat->setMaximumBlockCount(int(ChatTranscript::kMaxLines));
    m_mChat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int n = 1; n <= Channels::kCount; ++n)
        m_cbSelecCanal->addItem(ChatProtocol::channelItem(n));
    m_cbSelecCanal->setCurrentIndex(-1);
    m_cbSelecCanal->setMaxVisibleItems(20);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_mChat, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Selecione o Canal"), this), 1, 0);
    grid->addWidget(m_cbSelecCanal, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Mensagem"), this), 2, 0);
    grid->addWidget(m_edMensagem, 2, 1, 1, 3);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : { m_btSend, m_btSave, m_btClear, m_btFim })
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 3, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    connect(m_transcript, &ChatTranscript::appended, this, &ChatPanel::showLines);
    connect(m_transcript, &ChatTranscript::cleared, this, [this] {
        m_mChat->clear();
        m_viewLines = 0;
    });

    using ErrorReport::guardedSlot;
    connect(m_btSend, &QPushButton::clicked, this, guardedSlot(this, &ChatPanel::btSendClick));
    connect(m_btFim, &QPushButton::clicked, this, guardedSlot(this, &ChatPanel::btFimClick));
    connect(m_btSave, &QPushButton::clicked, this, guardedSlot(this, &ChatPanel::btSaveClick));
    connect(m_btClear, &QPushButton::clicked, this, guardedSlot(this, &ChatPanel::btClearClick));
}

void ChatPanel::showLines(const QStringList &lines)
{
    // One edit of the document, which drops the oldest lines itself before
    // adding the new ones. QPlainTextEdit::appendPlainText trims to the block
    // limit only afterwards, and lays out every line it drops on the way: a
    // datagram of 8 KB of line breaks took tens of milliseconds of the loop.
    if (lines.isEmpty())
        return;
    QTextDocument *document = m_mChat->document();
    const qsizetype excess = m_viewLines + lines.size() - ChatTranscript::kMaxLines;
    if (excess >= m_viewLines && m_viewLines > 0) {
        // Every line shown goes: dropping the document whole is cheaper
        // than removing its blocks one by one.
        m_mChat->clear();
        m_viewLines = 0;
    }
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (excess > 0 && m_viewLines > 0) {
        cursor.setPosition(document->findBlockByNumber(int(excess)).position(),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        m_viewLines -= excess;
    }
    // The first line goes into the document's own empty block; every later
    // one starts a block of its own (an empty line included).
    cursor.setPosition(document->characterCount() - 1);
    const QString text = lines.join(QLatin1Char('\n'));
    cursor.insertText(m_viewLines == 0 ? text : QLatin1Char('\n') + text);
    cursor.endEditBlock();
    m_viewLines += lines.size();
    // The view's own cursor moves along with text added where it stands: it
    // follows the newest line unless the user placed it elsewhere. Scrolled
    // to once all the datagrams of this pass are in: it lays out the lines
    // that come into sight.
    if (!m_scrollPending) {
        m_scrollPending = true;
        QTimer::singleShot(0, this, [this] {
            m_scrollPending = false;
            m_mChat->ensureCursorVisible();
        });
    }
}

void ChatPanel::btSendClick()
{
    const int position = m_cbSelecCanal->currentIndex();
    if (position < 0) {
        Q_EMIT logMessage(QStringLiteral("Nenhum canal foi selecionado"));
        return;
    }
    if (m_edMensagem->text().isEmpty()) {
        Q_EMIT logMessage(QStringLiteral("O campo mensagem está em branco."));
        return;
    }
    const int channel = position + 1;
    // A reply answers the agent's call, whatever happens to the send.
    Q_EMIT callMark(channel, QColor(244, 244, 244));
    const ChatEndpoint endpoint = ChatEndpoint::read(channel);
    const int port = endpoint.portNumber();
    const QString name = m_user ? m_user() : QString();
    const QString text = name + QStringLiteral(" DIZ:") + m_edMensagem->text();
    const QString item = m_cbSelecCanal->itemText(position);
    setSending(true);
    m_client->send(endpoint.address, port, ChatProtocol::messagePayload(name, m_edMensagem->text()),
                   [this, text, item, address = endpoint.address](const QString &error) {
                       setSending(false);
                       if (!error.isEmpty()) {
                           ErrorReport::show(error);
                           return;
                       }
                       m_transcript->append({ text });
                       Q_EMIT logMessage(
                           QStringLiteral("Enviando Mensagem para o %1 em %2").arg(item, address));
                       m_edMensagem->clear();
                       m_edMensagem->setFocus();
                   });
}

void ChatPanel::btFimClick()
{
    const int position = m_cbSelecCanal->currentIndex();
    if (position < 0) {
        Q_EMIT logMessage(QStringLiteral("Nenhum canal foi selecionado"));
        return;
    }
    const ChatEndpoint endpoint = ChatEndpoint::read(position + 1);
    const int port = endpoint.portNumber();
    const QString item = m_cbSelecCanal->itemText(position);
    setSending(true);
    m_client->send(endpoint.address, port, ChatProtocol::endPayload(),
                   [this, item](const QString &error) {
                       setSending(false);
                       if (!error.isEmpty()) {
                           ErrorReport::show(error);
                           return;
                       }
                       Q_EMIT logMessage(QStringLiteral("Chat encerrado com o %1.").arg(item));
                       m_edMensagem->clear();
                       m_edMensagem->setFocus();
                   });
}

void ChatPanel::setSending(bool sending)
{
    // While a host name is looked up the message is still in the field; a
    // second click must not send it twice.
    m_btSend->setEnabled(!sending);
    m_btFim->setEnabled(!sending);
}

void ChatPanel::btSaveClick()
{
    if (m_transcript->isEmpty()) {
        Q_EMIT logMessage(QStringLiteral("Não há nada para ser salvo na janela do chat."));
        return;
    }
    Q_EMIT logMessage(QStringLiteral("Salvando janela do Chat."));
    const QString chosen = m_saveAsker ? m_saveAsker(this) : QString();
    if (chosen.isEmpty())
        return;
    const QString path = chosen + QStringLiteral(".txt");
    const QFileInfo written(path);
    if ((written.exists() || written.isSymLink())
        && !Confirmation::ask(this,
                              QStringLiteral("O arquivo %1 já existe. Deseja substituí-lo?")
                                  .arg(QDir::toNativeSeparators(path))))
        return;
    AccessScope access(QStringLiteral("conversa_salva"), path,
                       { { QStringLiteral("arquivo"), path } });
    m_transcript->save(path);
}

void ChatPanel::btClearClick()
{
    m_transcript->clear();
    m_edMensagem->setFocus();
    Q_EMIT logMessage(QStringLiteral("Limpando janela do Chat."));
}
