#pragma once

#include <QNetworkProxy>
#include <QUdpSocket>

// A UDP socket that talks to its peer directly. The recorders and the agents
// are on the local network and no proxy carries their datagrams. A socket
// left to the application's default asks the system's proxy settings at
// every bind (on Linux through libproxy: a hop to its thread and a read of
// the name-service files each time, most of an idle board's cost), and a
// SOCKS proxy set for the whole desktop would carry the datagrams away or
// refuse them.
inline QUdpSocket *newDirectUdpSocket(QObject *parent)
{
    auto *socket = new QUdpSocket(parent);
    socket->setProxy(QNetworkProxy::NoProxy);
    return socket;
}
