#pragma once

#include <QString>

// The one listening connection (ListeningConnection) and what the panel
// "Status da Conexão" shows of it. ListeningSection changes it; the panel
// only shows it.
struct ListeningState
{
    // Whether a connection is up: set by the listen reply, cleared when the
    // listening ends. The requests check it.
    bool connected = false;
    // The spinning wheel Roda, and lbConect "Conectado" (else "Desconectado").
    bool spinning = false;
    bool statusConnected = false;
    // The channel as given when the connection was shown; the stop request
    // reads its number from here.
    QString channel;
    QString address;
    QString user;
    // The connection time counters and their last shown text.
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    QString time = QStringLiteral("00:00:00");
};
