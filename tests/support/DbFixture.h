#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The suite's private MariaDB server (the archive_db fixture): where it runs
// and how a test connects to it. Its folder comes in VORLAN_TEST_DB_DIR.
namespace DbFixture {

inline const QString kHost = QStringLiteral("127.0.0.1");
inline const QString kUser = QStringLiteral("vorlan");
inline const QString kPassword = QStringLiteral("vorlan");
inline const QString kDatabase = QStringLiteral("vorlan");

QString dir();
// The port a fixture folder's server listens on: 0 when it is not running.
int portIn(const QString &fixtureDir);
int port();

// Aims a connection at the fixture's account on the server at host and
// port: RecordingsDb through its setters, ArchiveSection through its
// settings slice.
template<typename Connection>
void aimAt(Connection &connection, int serverPort, const QString &host = kHost,
           const QString &database = kDatabase)
{
    if constexpr (requires { connection.setHost(host); }) {
        connection.setHost(host);
        connection.setPort(serverPort);
        connection.setUser(kUser);
        connection.setPassword(kPassword);
        connection.setDatabaseName(database);
    } else {
        connection.configure({ .host = host,
                               .port = quint16(serverPort),
                               .user = kUser,
                               .password = kPassword,
                               .name = database });
    }
}

// The same at the fixture's own server.
template<typename Connection> void aim(Connection &connection, const QString &database = kDatabase)
{
    aimAt(connection, port(), kHost, database);
}

// A plain Qt SQL connection of that name to the fixture's server, not yet open.
QSqlDatabase addConnection(const QString &name, const QString &database = kDatabase);

// The statements that make an empty archive of that name beside the
// fixture's own, so that a test's rows never reach the other tests: the two
// tables with text columns wide enough for any value a test stores.
QStringList emptyArchiveStatements(const QString &database);

// Runs the fixture's server script (scripts/mariadb/server.sh) with args,
// e.g. to stop and start the server under a test; true when it succeeded.
bool serverScript(const QStringList &args);

} // namespace DbFixture
