#include "audit/AccessLogIndex.h"

#include "core/AccessLog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>

namespace {

constexpr int kMaxUsers = 500;

// The JSON text of a string value, without its quotes, as the writer
// escapes it.
QByteArray escapedJson(const QString &value)
{
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(2, array.size() - 4);
}

QString unescaped(QByteArrayView raw)
{
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    const QByteArray array = QByteArray("[\"") + raw.toByteArray() + QByteArray("\"]");
    return QJsonDocument::fromJson(array).array().at(0).toString();
}

} // namespace

QString AccessChainState::text() const
{
    if (intact)
        return QStringLiteral("Registro íntegro");
    // The entries' own time, as written: the label tells where to look.
    if (atStart || brokenAfterWhen.isEmpty())
        return QStringLiteral("Registro alterado ou incompleto a partir do início (%1)")
            .arg(brokenFile);
    return QStringLiteral("Registro alterado ou incompleto a partir de %1 (%2, linha %3)")
        .arg(brokenAfterWhen, brokenFile)
        .arg(brokenLine);
}

AccessEntry AccessEntry::parse(const QByteArray &line)
{
    AccessEntry e;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // A damaged line is still shown, as it stands.
        e.alvo = QString::fromUtf8(line.left(200));
        e.resultado = QStringLiteral("(linha incompleta ou alterada)");
        return e;
    }
    const QJsonObject o = doc.object();
    auto text = [&](const char *key) {
        return o.value(QLatin1String(key)).toString();
    };
    e.id = text("id");
    e.quando = text("quando");
    e.usuarioSo = text("usuario_so");
    e.usuario = text("usuario");
    e.maquina = text("maquina");
    e.acao = text("acao");
    e.alvo = text("alvo");
    e.detalhe = o.value(QLatin1String("detalhe")).toObject();
    e.resultado = text("resultado");
    e.anterior = text("anterior");
    e.complete = true;
    return e;
}

QString AccessEntry::detalheText() const
{
    QStringList parts;
    for (auto it = detalhe.constBegin(); it != detalhe.constEnd(); ++it) {
        const QJsonValue v = it.value();
        QString value;
        if (v.isString())
            value = v.toString();
        else if (v.isDouble())
            value = QString::number(v.toDouble(), 'g', 15);
        else if (v.isBool())
            value = v.toBool() ? QStringLiteral("sim") : QStringLiteral("não");
        else
            value
                = QString::fromUtf8(QJsonDocument(QJsonArray { v }).toJson(QJsonDocument::Compact));
        parts << it.key() + QStringLiteral(": ") + value;
    }
    return parts.join(QStringLiteral("; "));
}

QStringList AccessLogIndex::monthFiles(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("acessos-*.jsonl") }, QDir::Files, QDir::Name);
}

QByteArrayView AccessLogIndex::rawField(QByteArrayView line, QByteArrayView key)
{
    // The writer's keys are its own and plain, and written in sorted order; a
    // quote inside any value is escaped, so "key":" only matches a key. The
    // one object inside, "detalhe", may repeat a key: a key before it is the
    // first match, a key after it the last.
    QByteArray needle;
    needle.reserve(key.size() + 5);
    needle.append('"').append(key).append("\":\"");
    const qsizetype at
        = key.compare("detalhe") < 0 ? line.indexOf(needle) : line.lastIndexOf(needle);
    if (at < 0)
        return {};
    const qsizetype start = at + needle.size();
    qsizetype end = start;
    while (end < line.size()) {
        const char c = line.at(end);
        if (c == '\\') {
            end += 2;
            continue;
        }
        if (c == '"')
            break;
        ++end;
    }
    if (end >= line.size())
        return {};
    return line.sliced(start, end - start);
}

AccessLogIndex AccessLogIndex::scan(const QString &folder, const AccessFilter &filter)
{
    AccessLogIndex index;
    index.m_folder = folder;
    index.m_files = monthFiles(folder);
    const QByteArray wantedAcao = filter.acao.toUtf8();
    const QByteArray wantedUser = escapedJson(filter.usuario);
    const QByteArray fromText
        = filter.from.isValid() ? filter.from.toString(Qt::ISODate).toLatin1() : QByteArray();
    const QByteArray toText
        = filter.to.isValid() ? filter.to.toString(Qt::ISODate).toLatin1() : QByteArray();
    QSet<QByteArray> users;

    QByteArray previousHash;
    QByteArrayView previousWhen;
    QByteArray previousWhenCopy;
    QString previousFile;
    qsizetype previousLine = 0;
    AccessChainState &chain = index.m_chain;
    for (int f = 0; f < index.m_files.size(); ++f) {
        QFile file(folder + QLatin1Char('/') + index.m_files.at(f));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const qint64 size = file.size();
        if (size == 0)
            continue;
        const uchar *mapped = file.map(0, size);
        QByteArray readCopy;
        if (!mapped) {
            readCopy = file.readAll();
            mapped = reinterpret_cast<const uchar *>(readCopy.constData());
        }
        const QByteArrayView data(reinterpret_cast<const char *>(mapped), size);
        qsizetype pos = 0;
        qsizetype lineNumber = 0;
        while (pos < data.size()) {
            qsizetype end = data.indexOf('\n', pos);
            const bool terminated = end >= 0;
            if (!terminated)
                end = data.size();
            const QByteArrayView line = data.sliced(pos, end - pos);
            ++lineNumber;
            ++chain.lines;
            const QByteArrayView anterior = rawField(line, "anterior");
            const bool whole = terminated && line.startsWith('{') && line.endsWith('}');
            const bool linked = anterior == QByteArrayView(previousHash)
                && (!anterior.isEmpty() || line.contains("\"anterior\":\"\""));
            if (chain.intact && (!linked || !whole)) {
                chain.intact = false;
                // An incomplete line is itself the place; a broken link
                // points at the line before it, maybe last month's.
                const bool here = !whole || previousFile.isEmpty();
                chain.atStart = linked ? false : previousFile.isEmpty();
                chain.brokenFile = here ? index.m_files.at(f) : previousFile;
                chain.brokenLine = here && !chain.atStart ? lineNumber : previousLine;
                const QByteArrayView own = rawField(line, "quando");
                chain.brokenAfterWhen
                    = QString::fromUtf8(here && !own.isEmpty() ? own : previousWhen);
            }
            previousFile = index.m_files.at(f);
            previousLine = lineNumber;
            previousHash = AccessLog::lineHash(line);
            const QByteArrayView when = rawField(line, "quando");
            previousWhenCopy = when.toByteArray();
            previousWhen = previousWhenCopy;

            const QByteArrayView day = when.first(std::min<qsizetype>(10, when.size()));
            const bool passes = (fromText.isEmpty() || day >= QByteArrayView(fromText))
                && (toText.isEmpty() || day <= QByteArrayView(toText))
                && (wantedAcao.isEmpty() || rawField(line, "acao") == QByteArrayView(wantedAcao))
                && (filter.usuario.isEmpty()
                    || rawField(line, "usuario") == QByteArrayView(wantedUser));
            if (passes && !line.isEmpty())
                index.m_places.append({ f, int(line.size()), pos });
            if (users.size() < kMaxUsers)
                users.insert(rawField(line, "usuario").toByteArray());
            pos = end + 1;
        }
        if (!readCopy.isEmpty())
            readCopy.clear();
        else
            file.unmap(const_cast<uchar *>(mapped));
    }
    std::reverse(index.m_places.begin(), index.m_places.end());
    for (const QByteArray &u : std::as_const(users)) {
        if (!u.isEmpty())
            index.m_users << unescaped(u);
    }
    index.m_users.sort(Qt::CaseInsensitive);
    return index;
}

QByteArray AccessLogIndex::readLine(const Place &place) const
{
    if (place.file < 0 || place.file >= m_files.size())
        return {};
    QFile file(m_folder + QLatin1Char('/') + m_files.at(place.file));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(place.offset))
        return {};
    return file.read(place.length);
}
