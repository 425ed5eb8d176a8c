#pragma once

#include <QString>

// What a connection to the recorder's database is opened with. Every
// connection of the archive is made from one copy of these.
struct ConnectionSettings
{
    QString host;
    int port = 3306;
    QString user;
    QString password;
    QString databaseName;
    // Seconds a connect or write may take before it fails; a read may take
    // six times as long (a long search sends nothing until it has sorted).
    int timeoutSeconds = 5;
    // TLS on every connect, never falling back to plain text. The server's
    // certificate and host name are checked against caFile, or against the
    // system's trusted authorities when it is empty.
    bool tls = false;
    QString caFile;
};
