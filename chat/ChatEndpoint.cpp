/*
 * Names the two settings values of a channel's endpoint and reads both texts afresh from a
 * SettingsStore on each call; Conversions::toPort alone turns the port text into a number.
 */
#include "chat/ChatEndpoint.h"

#include "settings/Conversions.h"
#include "settings/SettingsStore.h"

QString ChatEndpoint::addressName(int channel)
{
    return QStringLiteral("IPChatC%1").arg(channel);
}

QString ChatEndpoint::portName(int channel)
{
    return QStringLiteral("PortaChatC%1").arg(channel);
}

ChatEndpoint ChatEndpoint::read(int channel)
{
    const SettingsStore store;
    ChatEndpoint endpoint;
    endpoint.address = store.read(addressName(channel));
    endpoint.port = store.read(portName(channel));
    return endpoint;
}

quint16 ChatEndpoint::portNumber() const
{
    return Conversions::toPort(port);
}
