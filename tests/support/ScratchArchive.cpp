/*
 * Makes a scratch archive on the fixture's server through a Qt SQL connection named
 * scratch-<name>, and drops it again in the destructor. create() adds that connection or reuses an
 * existing one, so it can be called again. query() and the destructor find the connection by the
 * same name.
 */
#include "tests/support/ScratchArchive.h"

#include "tests/support/DbFixture.h"

#include <QSqlDatabase>
#include <QSqlError>

ScratchArchive::ScratchArchive(const QString &name)
    : m_name(name)
    , m_connection(QStringLiteral("scratch-") + name)
{
}

ScratchArchive::~ScratchArchive()
{
    // With no connection added, create() returned before connecting, so there is nothing to drop.
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The inner block ends this handle before removeDatabase(), which Qt otherwise reports as
        // a connection still in use. Passing false means it is not opened here.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString ScratchArchive::create(const QStringList &statements)
{
    if (DbFixture::port() <= 0)
        return QStringLiteral("the private database server is not running");
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection)
                                                           : DbFixture::addConnection(m_connection);
    if (!db.isOpen() && !db.open())
        return db.lastError().text();
    QSqlQuery q(db);
    // The fixture's statements run first, so the caller's statements find both tables. The loop
    // stops at the first failure and reports that statement with the error.
    for (const QString &s : DbFixture::emptyArchiveStatements(m_name) + statements) {
        if (!q.exec(s))
            return s + QLatin1Char(' ') + q.lastError().text();
    }
    return {};
}

QSqlQuery ScratchArchive::query() const
{
    return QSqlQuery(QSqlDatabase::database(m_connection));
}
