/*
 * Edits the stored chat address and port of one channel chosen from a list of Channels::kCount
 * entries. Choosing a channel saves its zero-based position as idCanal and loads that channel's
 * two texts into the fields. Each later field edit is written back under the chosen channel's
 * value name. A load blocks the field's own textChanged and calls the write-back directly, so the
 * load and its write happen within one guarded slot call.
 */
#include "chat/ChatEndpointEditor.h"

#include "chat/ChatEndpoint.h"
#include "chat/ChatProtocol.h"
#include "core/DesignName.h"
#include "core/ErrorReport.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>

ChatEndpointEditor::ChatEndpointEditor(QWidget *parent)
    : QWidget(parent)
    , m_cbCanal(named(new QComboBox(this), "cbCanal"))
    , m_edIPChat(named(new QLineEdit(this), "edIPChat"))
    , m_edPortaChat(named(new QLineEdit(this), "edPortaChat"))
{
    for (int n = 1; n <= Channels::kCount; ++n)
        m_cbCanal->addItem(ChatProtocol::channelItem(n));
    // No channel is chosen at start, so field edits write nothing until the user picks one.
    m_cbCanal->setCurrentIndex(-1);
    m_cbCanal->setMaxVisibleItems(20);

    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Canal"), m_cbCanal);
    form->addRow(QStringLiteral("IP Chat"), m_edIPChat);
    form->addRow(QStringLiteral("Porta Chat"), m_edPortaChat);

    using ErrorReport::guardedSlot;
    connect(m_cbCanal, &QComboBox::activated, this,
            guardedSlot(this, &ChatEndpointEditor::cbCanalChange));
    connect(m_edIPChat, &QLineEdit::textChanged, this,
            guardedSlot(this, &ChatEndpointEditor::edIPChatChange));
    connect(m_edPortaChat, &QLineEdit::textChanged, this,
            guardedSlot(this, &ChatEndpointEditor::edPortaChatChange));
}

void ChatEndpointEditor::cbCanalChange()
{
    const int position = m_cbCanal->currentIndex();
    if (position < 0)
        return;
    const SettingsStore store;
    store.createKey();
    store.writeNumber(QStringLiteral("idCanal"), position);
    // List positions start at 0 and channels at 1: position 0 reads IPChatC1 and PortaChatC1.
    const int channel = position + 1;
    loadField(m_edIPChat, store.read(ChatEndpoint::addressName(channel)),
              &ChatEndpointEditor::edIPChatChange);
    loadField(m_edPortaChat, store.read(ChatEndpoint::portName(channel)),
              &ChatEndpointEditor::edPortaChatChange);
}

void ChatEndpointEditor::loadField(QLineEdit *field, const QString &text,
                                   void (ChatEndpointEditor::*change)())
{
    // An unchanged text is skipped, so choosing the same channel again writes nothing back.
    if (field->text() == text)
        return;
    {
        // The write-back runs here rather than from textChanged, so that its
        // failure ends the channel choice instead of being reported apart.
        const QSignalBlocker blocker(field);
        field->setText(text);
    }
    (this->*change)();
}

void ChatEndpointEditor::edIPChatChange()
{
    // With no channel chosen this names channel 0, and writeField then returns before writing.
    writeField(m_edIPChat, ChatEndpoint::addressName(m_cbCanal->currentIndex() + 1));
}

void ChatEndpointEditor::edPortaChatChange()
{
    writeField(m_edPortaChat, ChatEndpoint::portName(m_cbCanal->currentIndex() + 1));
}

void ChatEndpointEditor::writeField(QLineEdit *field, const QString &valueName)
{
    const SettingsStore store;
    // The key is created before the index check, so an edit with no channel chosen still leaves
    // the key in place.
    store.createKey();
    if (m_cbCanal->currentIndex() < 0)
        return;
    store.write(valueName, field->text());
}
