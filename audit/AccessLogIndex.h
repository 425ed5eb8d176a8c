#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What the viewer lists: the entries of a period, of one action and of one
// user (an empty field takes any).
struct AccessFilter
{
    QDate from;
    QDate to;
    QString acao;
    QString usuario;
};

// The hash chain as the files on disk hold it. When a link is broken,
// broken* name the last line that still chains on (the one changed, or the
// one after which lines were removed), or a line that is cut short itself.
struct AccessChainState
{
    bool intact = true;
    bool atStart = false; // the first line of all is already wrong
    qsizetype lines = 0;
    QString brokenFile;
    qsizetype brokenLine = 0; // 1-based line in brokenFile
    QString brokenAfterWhen; // "quando" of the line before the break
    QString text() const;
};

// One entry as shown.
struct AccessEntry
{
    QString id;
    QString quando;
    QString usuarioSo;
    QString usuario;
    QString maquina;
    QString acao;
    QString alvo;
    QJsonObject detalhe;
    QString resultado;
    QString anterior;
    bool complete = false;

    static AccessEntry parse(const QByteArray &line);
    QString detalheText() const;
};

// A scan of the access log's folder: the chain checked over every line, and
// the places of the lines that pass the filter, newest first. Only the
// places are kept; an entry is read from its file when it is shown.
class AccessLogIndex
{
public:
    struct Place
    {
        int file = 0;
        int length = 0;
        qint64 offset = 0;
    };

    static AccessLogIndex scan(const QString &folder, const AccessFilter &filter = {});
    static QStringList monthFiles(const QString &folder);
    // The escaped text of a top-level string field of a line, as written.
    static QByteArrayView rawField(QByteArrayView line, QByteArrayView key);

    QString folder() const { return m_folder; }
    QStringList files() const { return m_files; }
    const QList<Place> &places() const { return m_places; }
    const AccessChainState &chain() const { return m_chain; }
    QStringList users() const { return m_users; }

    // Reads the line at place (for tests, the model and the export).
    QByteArray readLine(const Place &place) const;

private:
    QString m_folder;
    QStringList m_files;
    QList<Place> m_places;
    AccessChainState m_chain;
    QStringList m_users;
};
