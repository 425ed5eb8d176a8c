#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>

// An empty archive of its own name on the suite's database server, beside
// the fixture's, so that a test's rows never reach the other tests: made by
// create(), dropped when the object goes.
class ScratchArchive final
{
public:
    explicit ScratchArchive(const QString &name);
    ~ScratchArchive();
    Q_DISABLE_COPY_MOVE(ScratchArchive)

    // Connects, makes the two tables (text columns wide enough for any
    // value a test stores) and runs statements after them. Empty on
    // success, else what failed.
    QString create(const QStringList &statements = {});

    // A query on the setup connection (statements name the database).
    QSqlQuery query() const;
    const QString &name() const { return m_name; }

private:
    QString m_name;
    QString m_connection;
};
