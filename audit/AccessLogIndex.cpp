/*
 * Scans the monthly access-log files once, checking the hash chain over every line and keeping the
 * file, offset and length of each line that passes a filter, so single lines can be read back
 * later. Field pulls values from the raw bytes, relying on the writer's sorted keys and escaping,
 * instead of parsing JSON per line. AccessEntry::parse does a full parse only for a line that is
 * shown. Each line's "anterior" must equal the SHA-256 hex of the previous line's bytes, carried
 * across month files, and the first mismatch fills AccessChainState. The scan also gathers up to
 * kMaxUsers distinct user names for the filter.
 */
#include "audit/AccessLogIndex.h"

#include "core/AccessLog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <openssl/evp.h>

namespace {

constexpr int kMaxUsers = 500;

// The JSON text of a string value, without its quotes, as the writer
// escapes it.
QByteArray escapedJson(const QString &value)
{
    // Serializing a one-element array gives ["…"], and mid(2, size - 4) drops the two leading and
    // two trailing bytes. Example: ab gives ["ab"], six bytes, and mid(2, 2) is ab.
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(2, array.size() - 4);
}

QString unescaped(QByteArrayView raw)
{
    // Without a backslash the raw bytes are already the text. Otherwise the array wrapper lets
    // QJsonDocument undo the escapes, which is the inverse of escapedJson.
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    const QByteArray array = QByteArray("[\"") + raw.toByteArray() + QByteArray("\"]");
    return QJsonDocument::fromJson(array).array().at(0).toString();
}

} // namespace

QString AccessChainState::text() const
{
    // An intact chain gets a fixed label. A break on the first line of all, or one with no known
    // time, is reported from the start of its file; any other break names the time, file and line
    // held in the state.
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
    // A parse error or a non-object leaves complete false, which is how callers tell a damaged
    // line from a real entry.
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
    // detalhe is the one nested object; a missing or non-object value gives an empty object.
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
        // Strings are kept as they are. Numbers get up to 15 significant digits, so 3 stays 3 and
        // 0.1 stays 0.1. Booleans become sim/não, and anything else becomes the compact JSON of a
        // one-element array holding it.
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
    // Only names matching acessos-*.jsonl are taken, sorted by name; scan's line order and the
    // file indices in places depend on this order.
    return QDir(folder).entryList({ QStringLiteral("acessos-*.jsonl") }, QDir::Files, QDir::Name);
}

namespace {

// A top-level string field of a line. The writer's keys are its own and
// plain, and written in sorted order; a quote inside any value is escaped,
// so "key":" only matches a key. The one object inside, "detalhe", may
// repeat a key: a key before it is the first match, a key after it the last.
class Field
{
public:
    // m_last is true for keys that sort after detalhe. For example, usuario compares greater, so
    // it is searched from the end, past any usuario inside detalhe; acao compares less and takes
    // the first match.
    explicit Field(QByteArrayView key)
        : m_needle(QByteArray("\"") + key.toByteArray() + QByteArray("\":\""))
        , m_last(key.compare("detalhe") > 0)
    {
    }

    QByteArrayView in(QByteArrayView line) const
    {
        const qsizetype at = m_last ? line.lastIndexOf(m_needle) : line.indexOf(m_needle);
        if (at < 0)
            return {};
        const qsizetype start = at + m_needle.size();
        qsizetype end = start;
        // A backslash skips itself and the escaped byte, so an escaped quote never ends the value.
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
        // A value with no closing quote before the line ends counts as absent.
        if (end >= line.size())
            return {};
        return line.sliced(start, end - start);
    }

private:
    QByteArray m_needle;
    bool m_last;
};

// SHA-256 of every line of a year, hundreds of thousands of them: OpenSSL's
// (with the processor's SHA instructions) is several times faster than the
// portable one, and the context is reused.
class LineHasher
{
public:
    LineHasher()
        : m_md(EVP_MD_fetch(nullptr, "SHA256", nullptr))
        , m_ctx(EVP_MD_CTX_new())
    {
    }
    ~LineHasher()
    {
        EVP_MD_CTX_free(m_ctx);
        EVP_MD_free(m_md);
    }
    Q_DISABLE_COPY_MOVE(LineHasher)

    // The lowercase hex digest into out (64 characters).
    bool hex(QByteArrayView line, char *out)
    {
        // out gets exactly 64 bytes with no terminator. A failed fetch, context or digest step, or
        // a digest that is not 32 bytes long, returns false and leaves out unwritten.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (!m_md || !m_ctx || !EVP_DigestInit_ex(m_ctx, m_md, nullptr)
            || !EVP_DigestUpdate(m_ctx, line.data(), size_t(line.size()))
            || !EVP_DigestFinal_ex(m_ctx, digest, &size) || size != 32)
            return false;
        static const char digits[] = "0123456789abcdef";
        for (unsigned int i = 0; i < 32; ++i) {
            out[2 * i] = digits[digest[i] >> 4];
            out[2 * i + 1] = digits[digest[i] & 15];
        }
        return true;
    }

private:
    EVP_MD *m_md;
    EVP_MD_CTX *m_ctx;
};

} // namespace

QByteArrayView AccessLogIndex::rawField(QByteArrayView line, QByteArrayView key)
{
    return Field(key).in(line);
}

AccessLogIndex AccessLogIndex::scan(const QString &folder, const AccessFilter &filter)
{
    AccessLogIndex index;
    index.m_folder = folder;
    index.m_files = monthFiles(folder);
    const QByteArray wantedAcao = filter.acao.toUtf8();
    // The user is compared in its escaped form, because Field returns the value as written.
    const QByteArray wantedUser = escapedJson(filter.usuario);
    const QByteArray fromText
        = filter.from.isValid() ? filter.from.toString(Qt::ISODate).toLatin1() : QByteArray();
    const QByteArray toText
        = filter.to.isValid() ? filter.to.toString(Qt::ISODate).toLatin1() : QByteArray();
    QSet<QByteArray> users;
    // lastUser only skips a repeat of the user just seen, so a run of lines by the same user
    // touches the set once.
    QByteArray lastUser("\x01");
    const Field anteriorField("anterior");
    const Field quandoField("quando");
    const Field acaoField("acao");
    const Field usuarioField("usuario");
    LineHasher hasher;

    // previousHash holds the hex digest of the line before, across files. A size of 0 means there
    // is none, so the next line must carry an empty anterior.
    char previousHash[64];
    qsizetype previousHashSize = 0; // 0 before the first line of all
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
        // The file is mapped when possible and read whole otherwise; data views whichever buffer
        // holds it.
        const uchar *mapped = file.map(0, size);
        QByteArray readCopy;
        if (!mapped) {
            readCopy = file.readAll();
            mapped = reinterpret_cast<const uchar *>(readCopy.constData());
        }
        const QByteArrayView data(reinterpret_cast<const char *>(mapped), size);
        const QString &fileName = index.m_files.at(f);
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
            // A line is whole only when it ends in a newline and is braced, so a last line without
            // a newline counts as cut short.
            const bool whole = terminated && line.startsWith('{') && line.endsWith('}');
            if (chain.intact) {
                const QByteArrayView anterior = anteriorField.in(line);
                // Field returns empty both for an empty value and for a missing key. An empty link
                // therefore counts only when the line literally holds "anterior":"", as the first
                // line of all must, since previousHashSize is 0 there.
                const bool linked = anterior == QByteArrayView(previousHash, previousHashSize)
                    && (!anterior.isEmpty() || line.contains("\"anterior\":\"\""));
                if (!linked || !whole) {
                    chain.intact = false;
                    // An incomplete line is itself the place; a broken link
                    // points at the line before it, maybe last month's.
                    const bool first = lineNumber == 1 && previousFile.isEmpty();
                    const bool here = !whole || first;
                    chain.atStart = !linked && first;
                    chain.brokenFile = here ? fileName : lineNumber > 1 ? fileName : previousFile;
                    chain.brokenLine = here && !chain.atStart ? lineNumber : previousLine;
                    const QByteArrayView own = quandoField.in(line);
                    chain.brokenAfterWhen
                        = QString::fromUtf8(here && !own.isEmpty() ? own : previousWhen);
                }
                // After the first break this branch is skipped, so no later line is checked or
                // hashed and only the first break is reported.
                previousHashSize = hasher.hex(line, previousHash) ? 64 : 0;
            }
            previousLine = lineNumber;
            const QByteArrayView when = quandoField.in(line);
            previousWhen = when;

            // The first ten bytes of quando are the yyyy-MM-dd part of an ISO time. They compare
            // as bytes in date order against the ISO filter dates, so the to date includes its
            // whole day.
            const QByteArrayView day = when.first(std::min<qsizetype>(10, when.size()));
            const bool passes = (fromText.isEmpty() || day >= QByteArrayView(fromText))
                && (toText.isEmpty() || day <= QByteArrayView(toText))
                && (wantedAcao.isEmpty() || acaoField.in(line) == QByteArrayView(wantedAcao))
                && (filter.usuario.isEmpty()
                    || usuarioField.in(line) == QByteArrayView(wantedUser));
            // Empty lines take no place. The length excludes the newline, so readLine returns the
            // line without it.
            if (passes && !line.isEmpty())
                index.m_places.append({ f, int(line.size()), pos });
            // Gathering of distinct users stops at kMaxUsers, after which the filter list no
            // longer grows.
            if (users.size() < kMaxUsers) {
                const QByteArrayView user = usuarioField.in(line);
                if (user != QByteArrayView(lastUser)) {
                    lastUser = user.toByteArray();
                    users.insert(lastUser);
                }
            }
            pos = end + 1;
        }
        previousFile = fileName;
        // previousWhen points into this file's buffer, which is unmapped or freed next. Copying it
        // lets it survive until the next file's first line.
        previousWhenCopy = previousWhen.toByteArray();
        previousWhen = previousWhenCopy;
        if (readCopy.isEmpty())
            file.unmap(const_cast<uchar *>(mapped));
    }
    // Places were gathered in name-sorted file order and line order, so reversing lists the last
    // line of the last file first.
    std::reverse(index.m_places.begin(), index.m_places.end());
    for (const QByteArray &u : std::as_const(users)) {
        // The empty value, from lines without usuario, is left out of the list.
        if (!u.isEmpty())
            index.m_users << unescaped(u);
    }
    index.m_users.sort(Qt::CaseInsensitive);
    return index;
}

QByteArray AccessLogIndex::readLine(const Place &place) const
{
    // A file index out of range for this scan, or an open or seek failure, gives an empty line.
    if (place.file < 0 || place.file >= m_files.size())
        return {};
    QFile file(m_folder + QLatin1Char('/') + m_files.at(place.file));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(place.offset))
        return {};
    return file.read(place.length);
}
