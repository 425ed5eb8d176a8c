#pragma once

#include <QString>
#include <QStringList>

class RecordingsDb;

// The database copy of the access log, as statements on a connection that
// runs them off the window's thread. The table vorlan_acessos is the
// administrator's (scripts/mariadb/vorlan-acessos.sql): without it, or
// without the right to insert, the copy is off.
//
// What waits for the server is every line of the log after the mark kept in
// the pending file beside it (acessos/pendentes.json): the mark moves on
// only once the server has taken the lines, and an insertion already made
// is ignored by id, so a client killed at any point neither loses nor
// doubles an entry.
namespace AccessDbStatements {

inline constexpr const char *kTable = "vorlan_acessos";
inline constexpr const char *kPendingFile = "pendentes.json";

enum class Outcome {
    Sent, // the server took every line sent (maybe none waited)
    Off, // no table, or no right to insert into it
    Failed, // the server is down, restarted, full...: tried again later
};

struct SendResult
{
    Outcome outcome = Outcome::Sent;
    int sent = 0;
    bool more = false;
    QString message;
};

// Inserts up to batch entries that wait after the mark, then moves it.
SendResult sendPending(RecordingsDb &db, const QString &folder, int batch = 200);

// How many complete lines wait for the server.
int pendingCount(const QString &folder);

// The table's rows of this machine and login against the local chain.
struct Comparison
{
    bool readable = false; // false: no table or no right to read it
    QString message;
    int serverRows = 0;
    int localRows = 0;
    // Sent to the server and gone from it, and the other way round.
    QStringList deletedOnServer;
    QStringList deletedLocally;
};
Comparison compare(RecordingsDb &db, const QString &folder, const QString &machine,
                   const QString &login);

} // namespace AccessDbStatements
