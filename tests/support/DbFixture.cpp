#include "tests/support/DbFixture.h"

#include <QFile>

namespace DbFixture {

QString dir()
{
    return qEnvironmentVariable("VORLAN_TEST_DB_DIR");
}

int portIn(const QString &fixtureDir)
{
    QFile f(fixtureDir + QStringLiteral("/port"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
}

int port()
{
    return portIn(dir());
}

QSqlDatabase addConnection(const QString &name, const QString &database)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(kHost);
    db.setPort(port());
    db.setUserName(kUser);
    db.setPassword(kPassword);
    db.setDatabaseName(database);
    return db;
}

} // namespace DbFixture
