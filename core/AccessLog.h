#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class AccessLogWriter;

// The access log: who listened to, searched, played, exported or changed
// what, and with which result. One compact JSON object per line, one file a
// month (acessos-AAAA-MM.jsonl), each line carrying in "anterior" the SHA-256
// of the line before it, across months, so that an edited or removed line
// shows. append() only queues: a worker thread appends each line in one
// write() and fdatasync()s it, so no action waits for the disk.
class AccessLog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessLog)

public:
    // The per-user folder, acessos/ under the application's data folder.
    static QString defaultFolder();
    static QString fileNameFor(const QDate &day);
    // SHA-256 of a line without its line break, in lowercase hex.
    static QByteArray lineHash(QByteArrayView line);
    // The operating system's login of this process.
    static QString loginName();
    static QString ok();
    static QString failed(const QString &message);

    // The one entry point of every subsystem: forwards to the installed log,
    // and does nothing when none is (a subsystem's own tests).
    static void record(const QString &acao, const QString &alvo, const QJsonObject &detalhe,
                       const QString &resultado);
    static void install(AccessLog *log);
    static AccessLog *installed();

    explicit AccessLog(const QString &folder, QObject *parent = nullptr);
    // Writes what is still queued, for a bounded time.
    ~AccessLog() override;

    QString folder() const;
    // UsuarioClient as the settings page shows it when the entry is made.
    void setUserSource(std::function<QString()> source);
    // Tests: the time an entry is stamped with, and the pause between tries
    // of a write that failed.
    void setClock(std::function<QDateTime()> clock);
    void setRetryInterval(int milliseconds);

    void append(const QString &acao, const QString &alvo, const QJsonObject &detalhe,
                const QString &resultado);
    // Waits until every queued entry is on disk, at most timeout; false when
    // some are still waiting (a write keeps failing).
    bool flush(int timeoutMilliseconds);

Q_SIGNALS:
    // A line reached the disk (the database copy sends it on).
    void appended();
    // A write failed; told once until writing works again. The entry stays
    // queued and is tried again.
    void writeFailed(const QString &message);

private:
    std::shared_ptr<AccessLogWriter> m_writer;
    QString m_folder;
    std::function<QString()> m_user;
    std::function<QDateTime()> m_clock;
    QString m_login;
    QString m_machine;
};
