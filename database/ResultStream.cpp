/*
 * Runs a prepared statement through the MySQL client library on the handle Qt's driver opened, and
 * reads its result one row at a time rather than as a whole. start() rewrites ':name' parameters
 * into '?' placeholders, binds each value by its type, executes, then binds one result buffer per
 * column. next() fetches each row into those buffers and fetches again any text too long for its
 * inline buffer. The accessors read only the current row. The stream borrows the connection's
 * handle, so the connection has to stay open and serve no other statement until the stream is
 * destroyed.
 */
#include "database/ResultStream.h"

#include "core/VorlanError.h"
#include "database/ConnectionLoss.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QVariant>
#include <cstring>
#include <mysql.h>
#include <vector>

namespace {
// Texts up to this size are read in place; longer ones are fetched again
// into a buffer of their own.
constexpr unsigned long InlineText = 512;

// Only ASCII letters, digits and '_' continue a parameter name, so ':é' or ':-' are copied as they
// are.
bool isNameChar(QChar c)
{
    return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_';
}

// Picks the buffer a column is read into: every integer type goes into 64 bits, signed or not by
// UNSIGNED_FLAG; YEAR is always signed; DECIMAL is read as a double; string and blob types split
// on BINARY_FLAG into bytes or text.
ResultStream::Kind kindOf(const MYSQL_FIELD &f)
{
    using Kind = ResultStream::Kind;
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
        return isUnsigned ? Kind::Unsigned : Kind::Integer;
    case MYSQL_TYPE_YEAR:
        return Kind::Integer;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return Kind::Real;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return Kind::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return Kind::DateTime;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
        return (f.flags & BINARY_FLAG) ? Kind::Bytes : Kind::Text;
    default:
        // TIME (it may exceed a day), ENUM, SET and the rest come as text.
        return Kind::Text;
    }
}

// The type Qt's MySQL driver gives the same column, so callers see one
// record whichever way the rows were read.
QMetaType metaTypeOf(const MYSQL_FIELD &f)
{
    using Kind = ResultStream::Kind;
    switch (kindOf(f)) {
    case Kind::Integer:
    case Kind::Unsigned: {
        // INT24, LONG and YEAR fall to the default below and become Int or UInt.
        const bool isUnsigned = kindOf(f) == Kind::Unsigned;
        switch (f.type) {
        case MYSQL_TYPE_TINY:
            return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
        case MYSQL_TYPE_SHORT:
            return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
        case MYSQL_TYPE_LONGLONG:
            return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
        default:
            return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
        }
    }
    case Kind::Real:
        return QMetaType(QMetaType::Double);
    case Kind::Date:
        return QMetaType(QMetaType::QDate);
    case Kind::DateTime:
        return QMetaType(QMetaType::QDateTime);
    case Kind::Bytes:
        return QMetaType(QMetaType::QByteArray);
    case Kind::Text:
        break;
    }
    return QMetaType(QMetaType::QString);
}

// The struct is zeroed, so a date alone has a zero time and a time alone a zero date; milliseconds
// become microseconds, e.g. 250 ms gives second_part 250000.
MYSQL_TIME mysqlTime(QDate date, QTime time, enum_mysql_timestamp_type type)
{
    MYSQL_TIME t;
    std::memset(&t, 0, sizeof t);
    if (date.isValid()) {
        t.year = unsigned(date.year());
        t.month = unsigned(date.month());
        t.day = unsigned(date.day());
    }
    if (time.isValid()) {
        t.hour = unsigned(time.hour());
        t.minute = unsigned(time.minute());
        t.second = unsigned(time.second());
        t.second_part = static_cast<unsigned long>(time.msec()) * 1000;
    }
    t.time_type = type;
    return t;
}
} // namespace

// Each vector is indexed by column and sized once in bindResult(); binds holds pointers into them,
// so none may be resized after mysql_stmt_bind_result().
struct ResultStream::Private
{
    MYSQL *mysql = nullptr;
    MYSQL_STMT *stmt = nullptr;
    MYSQL_RES *meta = nullptr;
    QSqlRecord record;
    std::vector<Kind> kinds;
    std::vector<MYSQL_BIND> binds;
    std::vector<qint64> integers;
    std::vector<double> reals;
    std::vector<MYSQL_TIME> times;
    std::vector<QByteArray> texts;
    std::vector<QByteArray> overflow; // a long text of the current row
    std::vector<unsigned long> lengths;
    std::vector<my_bool> nulls;
    std::vector<my_bool> errors;
    // Set when the statement has no result set or the last row was read; next() then returns false
    // without touching the statement.
    bool atEnd = false;

    // Binds a buffer per column of the executed statement's result.
    void bindResult(bool *connectionLost);

    [[noreturn]] void fail(bool *connectionLost = nullptr) const
    {
        // A read that breaks off mid-result leaves its error on the
        // connection rather than on the statement.
        unsigned code = mysql_stmt_errno(stmt);
        QString text = QString::fromUtf8(mysql_stmt_error(stmt));
        if (code == 0 || text.trimmed().isEmpty()) {
            code = mysql_errno(mysql);
            text = QString::fromUtf8(mysql_error(mysql));
        }
        // Only start() and bindResult() pass a flag; a failure inside next() is never marked as a
        // lost connection.
        if (connectionLost)
            *connectionLost = ConnectionLoss::isLost(code);
        if (text.trimmed().isEmpty())
            text = QStringLiteral("Erro no banco de dados.");
        throw VorlanError(text);
    }
};

ResultStream::ResultStream()
    : d(std::make_unique<Private>())
{
}

// start() can throw while either pointer is still null, and the partly built stream is destroyed
// here.
ResultStream::~ResultStream()
{
    if (d->meta)
        mysql_free_result(d->meta);
    // Closing reads and drops whatever the server still sends.
    if (d->stmt)
        mysql_stmt_close(d->stmt);
}

// Each ':name' becomes '?' and its name is appended in order, so a name used twice is bound twice;
// text inside '...', "..." or `...` is copied untouched, and '::x' is not a parameter. E.g. "a =
// :x AND b = ':y'" becomes "a = ? AND b = ':y'" with names [x].
QString ResultStream::positional(const QString &text, QStringList *names)
{
    QString out;
    out.reserve(text.size());
    QChar closingQuote;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = text.at(i);
        if (!closingQuote.isNull()) {
            if (ch == closingQuote)
                closingQuote = QChar();
            out += ch;
            ++i;
        } else if (ch == u':' && (i == 0 || text.at(i - 1) != u':') && i + 1 < n
                   && isNameChar(text.at(i + 1))) {
            // The first name character was already checked above, so the scan starts one past it.
            qsizetype end = i + 2;
            while (end < n && isNameChar(text.at(end)))
                ++end;
            names->append(text.mid(i + 1, end - i - 1));
            out += u'?';
            i = end;
        } else {
            if (ch == u'\'' || ch == u'"' || ch == u'`')
                closingQuote = ch;
            out += ch;
            ++i;
        }
    }
    return out;
}

namespace {
// The parameters of one execution, bound by name; a name without a value is
// NULL. The buffers must outlive mysql_stmt_execute().
struct Parameters
{
    std::vector<MYSQL_BIND> binds;
    std::vector<MYSQL_TIME> times;
    std::vector<qint64> integers;
    std::vector<double> reals;
    std::vector<QByteArray> texts;
    std::vector<unsigned long> lengths;

    Parameters(const QStringList &names, const QVariantMap &values);
};

// Every vector is sized to the name count before any bind takes an address into it, so those
// addresses stay valid for the object's life.
Parameters::Parameters(const QStringList &names, const QVariantMap &values)
    : binds(size_t(names.size()))
    , times(binds.size())
    , integers(binds.size())
    , reals(binds.size())
    , texts(binds.size())
    , lengths(binds.size())
{
    for (size_t i = 0; i < binds.size(); ++i) {
        MYSQL_BIND &b = binds[i];
        std::memset(&b, 0, sizeof b);
        const QVariant v = values.value(names.at(qsizetype(i)));
        if (v.isNull()) {
            b.buffer_type = MYSQL_TYPE_NULL;
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::QDate:
            times[i] = mysqlTime(v.toDate(), {}, MYSQL_TIMESTAMP_DATE);
            b.buffer_type = MYSQL_TYPE_DATE;
            b.buffer = &times[i];
            break;
        case QMetaType::QTime:
            times[i] = mysqlTime({}, v.toTime(), MYSQL_TIMESTAMP_TIME);
            b.buffer_type = MYSQL_TYPE_TIME;
            b.buffer = &times[i];
            break;
        case QMetaType::QDateTime:
            times[i]
                = mysqlTime(v.toDateTime().date(), v.toDateTime().time(), MYSQL_TIMESTAMP_DATETIME);
            b.buffer_type = MYSQL_TYPE_DATETIME;
            b.buffer = &times[i];
            break;
        // Bool and every integer type go as LONGLONG; only ULongLong is marked unsigned.
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            integers[i] = v.toLongLong();
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &integers[i];
            b.is_unsigned = v.typeId() == QMetaType::ULongLong;
            break;
        case QMetaType::Double:
            reals[i] = v.toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &reals[i];
            break;
        // Any other type goes as UTF-8 text through toString(); only a QByteArray goes as a BLOB
        // with its raw bytes.
        default:
            texts[i]
                = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            lengths[i] = static_cast<unsigned long>(texts[i].size());
            b.buffer_type
                = v.typeId() == QMetaType::QByteArray ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
            b.buffer = texts[i].data();
            b.buffer_length = lengths[i];
            b.length = &lengths[i];
            break;
        }
    }
}
} // namespace

// The flag is cleared first, so the caller sees false unless a failing call marks the connection
// as lost.
std::unique_ptr<ResultStream> ResultStream::start(const QSqlDatabase &db, const QString &text,
                                                  const QVariantMap &values, bool *connectionLost)
{
    *connectionLost = false;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    MYSQL *mysql = handle.isValid() ? *static_cast<MYSQL *const *>(handle.constData()) : nullptr;
    if (!mysql || !db.isOpen())
        throw VorlanError(QStringLiteral("Esta Desconectado"));

    std::unique_ptr<ResultStream> s(new ResultStream);
    Private &p = *s->d;
    p.mysql = mysql;
    p.stmt = mysql_stmt_init(mysql);
    if (!p.stmt)
        throw VorlanError(QStringLiteral("Sem memória para a consulta."));

    QStringList names;
    // The statement goes to the library as UTF-8 after the names are replaced, with its length in
    // bytes rather than in characters.
    const QByteArray sql = positional(text, &names).toUtf8();
    if (mysql_stmt_prepare(p.stmt, sql.constData(), sql.size()) != 0)
        p.fail(connectionLost);
    Parameters params(names, values);
    if (!params.binds.empty() && mysql_stmt_bind_param(p.stmt, params.binds.data()) != 0)
        p.fail(connectionLost);
    if (mysql_stmt_execute(p.stmt) != 0)
        p.fail(connectionLost);
    p.bindResult(connectionLost);
    return s;
}

void ResultStream::Private::bindResult(bool *connectionLost)
{
    // A statement without a result set, such as an UPDATE, has no metadata; the stream is then at
    // its end at once.
    meta = mysql_stmt_result_metadata(stmt);
    if (!meta) {
        atEnd = true;
        return;
    }
    const unsigned columns = mysql_num_fields(meta);
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    kinds.resize(columns);
    binds.resize(columns);
    integers.resize(columns);
    reals.resize(columns);
    times.resize(columns);
    texts.resize(columns);
    overflow.resize(columns);
    lengths.resize(columns);
    nulls.resize(columns);
    errors.resize(columns);
    for (unsigned c = 0; c < columns; ++c) {
        const MYSQL_FIELD &f = fields[c];
        record.append(
            QSqlField(QString::fromUtf8(f.name), metaTypeOf(f), QString::fromUtf8(f.table)));
        kinds[c] = kindOf(f);
        MYSQL_BIND &b = binds[c];
        std::memset(&b, 0, sizeof b);
        // Each fetch writes length, is_null and error; length holds the column's full size even
        // when the text was cut, and next() uses it to spot a long value.
        b.length = &lengths[c];
        b.is_null = &nulls[c];
        b.error = &errors[c];
        switch (kinds[c]) {
        case Kind::Integer:
        case Kind::Unsigned:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.is_unsigned = kinds[c] == Kind::Unsigned;
            b.buffer = &integers[c];
            break;
        case Kind::Real:
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &reals[c];
            break;
        case Kind::Date:
        case Kind::DateTime:
            b.buffer_type = kinds[c] == Kind::Date ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
            b.buffer = &times[c];
            b.buffer_length = sizeof(MYSQL_TIME);
            break;
        case Kind::Text:
        case Kind::Bytes:
            // A longer value is cut to these 512 bytes by the fetch and fetched again whole by
            // next().
            texts[c].resize(InlineText);
            b.buffer_type = kinds[c] == Kind::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
            b.buffer = texts[c].data();
            b.buffer_length = InlineText;
            break;
        }
    }
    if (mysql_stmt_bind_result(stmt, binds.data()) != 0)
        fail(connectionLost);
}

const QSqlRecord &ResultStream::record() const
{
    return d->record;
}

// Like the other accessors, expects a column below the record's count, after next() returned true.
ResultStream::Kind ResultStream::kind(int column) const
{
    return d->kinds[size_t(column)];
}

bool ResultStream::next()
{
    Private &p = *d;
    if (p.atEnd)
        return false;
    const int rc = mysql_stmt_fetch(p.stmt);
    if (rc == MYSQL_NO_DATA) {
        p.atEnd = true;
        return false;
    }
    // Only 1 is an error; MYSQL_DATA_TRUNCATED counts as a row, since cut texts are fetched again
    // below.
    if (rc == 1)
        p.fail();
    for (size_t c = 0; c < p.kinds.size(); ++c) {
        // Cleared for every column on each row, so bytes() never returns an earlier row's long
        // text.
        p.overflow[c].clear();
        // E.g. a non-null 700-byte text gets a 700-byte buffer here and is copied again from
        // offset 0; NULLs, other kinds and values up to 512 bytes are skipped.
        if (p.nulls[c] || (p.kinds[c] != Kind::Text && p.kinds[c] != Kind::Bytes)
            || p.lengths[c] <= InlineText)
            continue;
        // Too long for the inline buffer: fetch this column again whole.
        p.overflow[c].resize(qsizetype(p.lengths[c]));
        MYSQL_BIND b;
        std::memset(&b, 0, sizeof b);
        unsigned long length = 0;
        b.buffer_type = p.binds[c].buffer_type;
        b.buffer = p.overflow[c].data();
        b.buffer_length = p.lengths[c];
        b.length = &length;
        if (mysql_stmt_fetch_column(p.stmt, &b, unsigned(c), 0) != 0)
            p.fail();
        p.overflow[c].truncate(qsizetype(length));
    }
    return true;
}

bool ResultStream::isNull(int column) const
{
    return d->nulls[size_t(column)];
}

qint64 ResultStream::integer(int column) const
{
    return d->integers[size_t(column)];
}

double ResultStream::real(int column) const
{
    return d->reals[size_t(column)];
}

// For Date or DateTime columns; a zero date gives an invalid QDate.
qint64 ResultStream::julianDay(int column) const
{
    const MYSQL_TIME &t = d->times[size_t(column)];
    return QDate(int(t.year), int(t.month), int(t.day)).toJulianDay();
}

// The QDateTime is built without a time zone, so it is read as local time; microseconds drop to
// milliseconds, e.g. second_part 250999 gives 250 ms.
qint64 ResultStream::msecsSinceEpoch(int column) const
{
    const MYSQL_TIME &t = d->times[size_t(column)];
    return QDateTime(QDate(int(t.year), int(t.month), int(t.day)),
                     QTime(int(t.hour), int(t.minute), int(t.second), int(t.second_part / 1000)))
        .toMSecsSinceEpoch();
}

// Returns the copy fetched again when one was needed, else the inline buffer cut to the fetched
// length; either way the view holds only until the next call to next().
QByteArrayView ResultStream::bytes(int column) const
{
    const size_t c = size_t(column);
    if (!d->overflow[c].isEmpty())
        return d->overflow[c];
    return QByteArrayView(d->texts[c].constData(), qsizetype(d->lengths[c]));
}
