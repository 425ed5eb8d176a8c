/*
 * Finds the suite's private database server from the folder named in VORLAN_TEST_DB_DIR and builds
 * test connections on it. port() reads that folder's port file again on each call, so a connection
 * made after serverScript() restarts the server uses whatever port the file then holds.
 * addConnection() only registers a connection, and the caller opens it.
 */
#include "tests/support/DbFixture.h"

#include <QFile>
#include <QProcess>

namespace DbFixture {

QString dir()
{
    return qEnvironmentVariable("VORLAN_TEST_DB_DIR");
}

int portIn(const QString &fixtureDir)
{
    QFile f(fixtureDir + QStringLiteral("/port"));
    // A missing or unreadable file gives 0, and so does text that toInt() cannot parse; trimmed()
    // drops trailing whitespace such as a newline.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
}

int port()
{
    return portIn(dir());
}

QSqlDatabase addConnection(const QString &name, const QString &database)
{
    // Qt replaces any earlier connection that has the same name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(kHost);
    db.setPort(port());
    db.setUserName(kUser);
    db.setPassword(kPassword);
    db.setDatabaseName(database);
    return db;
}

QStringList emptyArchiveStatements(const QString &database)
{
    // arg() splices the name in unquoted, so it must be a plain identifier. The DROP comes first
    // so the list also works over a leftover archive of that name.
    return {
        QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database),
        QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(database),
        QStringLiteral("CREATE TABLE %1.integra (id INT AUTO_INCREMENT PRIMARY KEY, "
                       "id_reg INT NOT NULL, ramal TEXT, duracao TEXT, numero TEXT, "
                       "bilhete TEXT) CHARACTER SET latin1")
            .arg(database),
        QStringLiteral("CREATE TABLE %1.registro (id INT AUTO_INCREMENT PRIMARY KEY, "
                       "data_ini DATE, hora_ini TIME, path TEXT, obs TEXT, sentido TEXT, "
                       "busy VARCHAR(5) DEFAULT 'NÃO') CHARACTER SET latin1")
            .arg(database),
    };
}

bool serverScript(const QStringList &args)
{
    const QString script
        = qEnvironmentVariable("VORLAN_TEST_DB_SCRIPTS") + QStringLiteral("/server.sh");
    // execute() returns -2 when the script cannot start and -1 when it crashes, so only a clean
    // exit with code 0 counts as success.
    return QProcess::execute(script, args) == 0;
}

} // namespace DbFixture
