#include "audit/AccessDbStatements.h"

#include "audit/AccessLogIndex.h"
#include "core/VorlanError.h"
#include "database/RecordingsDb.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace AccessDbStatements {

namespace {

const char *const kColumns[] = { "id",   "quando", "usuario_so", "usuario",   "maquina",
                                 "acao", "alvo",   "detalhe",    "resultado", "anterior" };
constexpr int kColumnCount = int(std::size(kColumns));

// Where the confirmed lines end: the month's file, the byte after the last
// confirmed line, and that line's id (which finds it again when the file
// was changed under it).
struct Mark
{
    QString file;
    qint64 position = 0;
    QString id;
};

QString pendingPath(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kPendingFile);
}

Mark readMark(const QString &folder)
{
    QFile file(pendingPath(folder));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return {};
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    return { o.value(QLatin1String("arquivo")).toString(),
             qint64(o.value(QLatin1String("posicao")).toDouble()),
             o.value(QLatin1String("id")).toString() };
}

bool writeMark(const QString &folder, const Mark &mark)
{
    QSaveFile file(pendingPath(folder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QJsonObject o { { QStringLiteral("arquivo"), mark.file },
                          { QStringLiteral("posicao"), double(mark.position) },
                          { QStringLiteral("id"), mark.id } };
    file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return file.commit();
}

// The complete lines after the mark, at most limit (all with -1), and the
// mark after the last one taken.
struct Waiting
{
    QList<QByteArray> lines;
    Mark next;
    bool more = false;
};

// The mark checked against its file: when the line before it is no longer
// the marked one (the file was changed), the line is looked for by its id;
// when it is gone, the whole file counts as waiting (sent again, ignored by
// id).
Mark checkedMark(const QString &folder, Mark mark)
{
    QFile file(folder + QLatin1Char('/') + mark.file);
    if (mark.id.isEmpty() || !file.open(QIODevice::ReadOnly))
        return mark;
    if (mark.position > 0 && mark.position <= file.size()) {
        const qint64 from = std::max<qint64>(0, mark.position - 64 * 1024);
        file.seek(from);
        const QByteArray before = file.read(mark.position - from).chopped(1);
        const QByteArray last = before.mid(before.lastIndexOf('\n') + 1);
        if (QString::fromUtf8(AccessLogIndex::rawField(last, "id")) == mark.id)
            return mark;
    }
    file.seek(0);
    qint64 position = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        position += line.size();
        if (QString::fromUtf8(AccessLogIndex::rawField(line, "id")) == mark.id)
            return { mark.file, position, mark.id };
    }
    return { mark.file, 0, {} };
}

Waiting waitingLines(const QString &folder, qsizetype limit)
{
    Waiting out;
    Mark mark = checkedMark(folder, readMark(folder));
    const QStringList files = AccessLogIndex::monthFiles(folder);
    qsizetype first = files.indexOf(mark.file);
    if (first < 0) {
        // No mark yet (or its month is gone): everything waits.
        first = 0;
        mark.position = 0;
    }
    out.next = mark;
    for (qsizetype f = first; f < files.size(); ++f) {
        QFile file(folder + QLatin1Char('/') + files.at(f));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        qint64 position = f == first ? mark.position : 0;
        if (position > file.size())
            position = 0; // a shorter file than marked: sent again, ignored by id
        file.seek(position);
        while (!file.atEnd()) {
            if (limit >= 0 && out.lines.size() >= limit) {
                out.more = true;
                return out;
            }
            const QByteArray line = file.readLine();
            if (!line.endsWith('\n'))
                break; // being written: the next round takes it
            position += line.size();
            out.lines.append(line.chopped(1));
            out.next = { files.at(f), position,
                         QString::fromUtf8(AccessLogIndex::rawField(line, "id")) };
        }
    }
    return out;
}

bool isOff(const QSqlError &error)
{
    // No such table; command denied on the table; denied on the database.
    const int code = error.nativeErrorCode().toInt();
    return code == 1146 || code == 1142 || code == 1044;
}

} // namespace

int pendingCount(const QString &folder)
{
    return int(waitingLines(folder, -1).lines.size());
}

SendResult sendPending(RecordingsDb &db, const QString &folder, int batch)
{
    SendResult result;
    const Waiting waiting = waitingLines(folder, batch);
    result.more = waiting.more;
    QList<QJsonObject> entries;
    for (const QByteArray &line : waiting.lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // A damaged line cannot be sent; the viewer shows it.
        if (!o.value(QLatin1String("id")).toString().isEmpty())
            entries.append(o);
    }
    if (!entries.isEmpty()) {
        try {
            db.exec(QStringLiteral("SELECT 1")); // connects, or reconnects after a restart
        } catch (const VorlanError &e) {
            result.outcome = Outcome::Failed;
            result.message = e.message();
            return result;
        }
        QString text = QStringLiteral("INSERT IGNORE INTO %1 (").arg(QLatin1String(kTable));
        for (int c = 0; c < kColumnCount; ++c)
            text += (c ? QStringLiteral(", ") : QString()) + QLatin1String(kColumns[c]);
        text += QStringLiteral(") VALUES ");
        const QString row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (qsizetype i = 0; i < entries.size(); ++i)
            text += (i ? QStringLiteral(", ") : QString()) + row;
        QSqlQuery query(db.database());
        bool ok = query.prepare(text);
        if (ok) {
            for (const QJsonObject &o : std::as_const(entries)) {
                for (int c = 0; c < kColumnCount; ++c) {
                    const QJsonValue v = o.value(QLatin1String(kColumns[c]));
                    query.addBindValue(
                        v.isObject() ? QString::fromUtf8(
                            QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
                                     : v.toString());
                }
            }
            ok = query.exec();
        }
        if (!ok) {
            const QSqlError error = query.lastError();
            result.outcome = isOff(error) ? Outcome::Off : Outcome::Failed;
            result.message = error.text();
            return result;
        }
        result.sent = int(entries.size());
    }
    if (!waiting.lines.isEmpty() && !writeMark(folder, waiting.next)) {
        // Taken by the server all the same; they go again, ignored by id.
        result.outcome = Outcome::Failed;
        result.message = QStringLiteral("não foi possível gravar ") + pendingPath(folder);
    }
    return result;
}

Comparison compare(RecordingsDb &db, const QString &folder, const QString &machine,
                   const QString &login)
{
    Comparison out;
    QSet<QString> server;
    try {
        db.exec(QStringLiteral("SELECT 1"));
    } catch (const VorlanError &e) {
        out.message = e.message();
        return out;
    }
    QSqlQuery query(db.database());
    query.setForwardOnly(true);
    const bool prepared
        = query.prepare(QStringLiteral("SELECT id FROM %1 WHERE maquina = ? AND usuario_so = ?")
                            .arg(QLatin1String(kTable)));
    if (prepared) {
        query.addBindValue(machine);
        query.addBindValue(login);
    }
    if (!prepared || !query.exec()) {
        out.message = query.lastError().text();
        return out;
    }
    while (query.next())
        server.insert(query.value(0).toString());
    out.readable = true;
    out.serverRows = int(server.size());

    // The lines before the mark were confirmed by the server; the ones
    // after it still wait and are no loss.
    const Mark mark = checkedMark(folder, readMark(folder));
    const QStringList files = AccessLogIndex::monthFiles(folder);
    const qsizetype markFile = files.indexOf(mark.file);
    QSet<QString> local;
    for (qsizetype f = 0; f < files.size(); ++f) {
        QFile file(folder + QLatin1Char('/') + files.at(f));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        qint64 position = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            position += line.size();
            const QString id = QString::fromUtf8(AccessLogIndex::rawField(line, "id"));
            if (id.isEmpty())
                continue;
            const QByteArrayView m = AccessLogIndex::rawField(line, "maquina");
            const QByteArrayView u = AccessLogIndex::rawField(line, "usuario_so");
            if (QString::fromUtf8(m) != machine || QString::fromUtf8(u) != login)
                continue;
            ++out.localRows;
            local.insert(id);
            const bool confirmed = f < markFile || (f == markFile && position <= mark.position);
            if (confirmed && !server.contains(id))
                out.deletedOnServer << id;
        }
    }
    for (const QString &id : std::as_const(server)) {
        if (!local.contains(id))
            out.deletedLocally << id;
    }
    out.deletedLocally.sort();
    return out;
}

} // namespace AccessDbStatements
