#include "database/RecordingsDb.h"

#include "core/VorlanError.h"
#include "database/ConnectionLoss.h"
#include "database/ResultStream.h"

#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <mysql.h>

namespace {
// Qt's MySQL driver counts its instances in a plain static and initialises
// the client library when the first one is made; the worker's threads make
// and drop drivers at the same time, so every driver is made and dropped
// under this one lock.
QMutex &driverLock()
{
    static QMutex lock;
    return lock;
}
} // namespace

RecordingsDb::RecordingsDb(const QString &connectionName)
    : m_connectionName(connectionName)
{
    const QMutexLocker lock(&driverLock());
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName);
}

RecordingsDb::~RecordingsDb()
{
    disconnect();
    const QMutexLocker lock(&driverLock());
    QSqlDatabase::removeDatabase(m_connectionName);
}

void RecordingsDb::setHost(const QString &host)
{
    m_settings.host = host;
}
void RecordingsDb::setPort(int port)
{
    m_settings.port = port;
}
void RecordingsDb::setUser(const QString &user)
{
    m_settings.user = user;
}
void RecordingsDb::setPassword(const QString &password)
{
    m_settings.password = password;
}
void RecordingsDb::setDatabaseName(const QString &name)
{
    m_settings.databaseName = name;
}
void RecordingsDb::setTimeoutSeconds(int seconds)
{
    m_settings.timeoutSeconds = seconds;
}

void RecordingsDb::setTls(bool enabled, const QString &caFile)
{
    m_settings.tls = enabled;
    m_settings.caFile = caFile;
}
bool RecordingsDb::tlsEnabled() const
{
    return m_settings.tls;
}

void RecordingsDb::setSettings(const ConnectionSettings &settings)
{
    m_settings = settings;
}

void RecordingsDb::setConnectedHook(std::function<void()> hook)
{
    m_connectedHook = std::move(hook);
}

QString RecordingsDb::connectErrorText()
{
    return QStringLiteral("Erro ao conectar ao banco de dados, verifique as configurações.");
}

QSqlDatabase RecordingsDb::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

namespace {

// The CA file is named by the settings: a FIFO or a device there would hold
// the connect (and the window) forever, and a huge file all of memory.
void checkCaFile(const QString &path)
{
    constexpr qint64 kMaxCaFileBytes = 4 * 1024 * 1024;
    const QFileInfo info(path);
    if (!info.exists())
        throw VorlanError(QStringLiteral("O certificado CA não existe: ") + path);
    if (!info.isFile() || info.size() > kMaxCaFileBytes)
        throw VorlanError(QStringLiteral("O certificado CA não é um arquivo comum: ") + path);
}

// The client library's handle of the connection Qt's driver opened.
MYSQL *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type by its struct tag or by the typedef, as it was built.
    const char *type = handle.typeName();
    if (qstrcmp(type, "st_mysql*") != 0 && qstrcmp(type, "MYSQL*") != 0)
        return nullptr;
    return *static_cast<MYSQL *const *>(handle.constData());
}

// Whether the connection Qt's driver opened is encrypted.
bool usesTls(const QSqlDatabase &db)
{
    MYSQL *mysql = handleOf(db);
    return mysql && mysql_get_ssl_cipher(mysql);
}

} // namespace

QString RecordingsDb::tlsHostName() const
{
    // Qt's driver (6.4) has no option that makes TLS mandatory or checks the
    // host name, but MariaDB's client library reads a host of "key=value;"
    // pairs as connection options. Braces quote each value; a '}' cannot be
    // quoted reliably, so such a value is refused rather than cut.
    for (const QString &value : { m_settings.host, m_settings.caFile }) {
        if (value.contains(QLatin1Char('}')) || value.contains(QChar(0)))
            throw VorlanError(QStringLiteral("Caractere não suportado com TLS em: ") + value);
    }
    QString host
        = QStringLiteral("host={") + m_settings.host + QStringLiteral("};ssl-verify-server-cert=1");
    if (!m_settings.caFile.isEmpty())
        host += QStringLiteral(";ssl-ca={") + m_settings.caFile + QLatin1Char('}');
    return host;
}

void RecordingsDb::connect()
{
    QSqlDatabase db = database();
    if (!db.isValid())
        throw VorlanError(QStringLiteral("O driver QMYSQL não está disponível."));
    db.close();
    const ConnectionSettings &s = m_settings;
    if (s.tls) {
        try {
            if (!s.caFile.isEmpty())
                checkCaFile(s.caFile);
            db.setHostName(tlsHostName());
        } catch (const VorlanError &e) {
            throw VorlanError(connectErrorText() + QLatin1Char(' ') + e.message());
        }
    } else {
        db.setHostName(s.host);
    }
    db.setPort(s.port);
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setDatabaseName(s.databaseName);
    // Without a connect timeout a server that accepts and never answers holds
    // the connection's thread for minutes.
    const QString t = QString::number(s.timeoutSeconds);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=") + t
                         + QStringLiteral(";MYSQL_OPT_READ_TIMEOUT=")
                         + QString::number(s.timeoutSeconds * 6)
                         + QStringLiteral(";MYSQL_OPT_WRITE_TIMEOUT=") + t);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        const QString text = error.text();
        db.close();
        if (s.tls) {
            const QString reason = error.databaseText().trimmed();
            throw VorlanError(connectErrorText() + QLatin1Char(' ')
                              + (reason.isEmpty() ? text.trimmed() : reason));
        }
        throw VorlanError(text.isEmpty() ? QStringLiteral("Falha ao conectar ao banco de dados.")
                                         : text);
    }
    // A client library that ignored the demands above must not leave a
    // plain-text connection behind.
    if (s.tls && !usesTls(db)) {
        db.close();
        throw VorlanError(connectErrorText()
                          + QStringLiteral(" A conexão com o servidor não usa TLS."));
    }
    if (m_connectedHook)
        m_connectedHook();
}

quint64 RecordingsDb::serverThreadId() const
{
    const QSqlDatabase db = database();
    MYSQL *mysql = db.isOpen() ? handleOf(db) : nullptr;
    return mysql ? mysql_thread_id(mysql) : 0;
}

void RecordingsDb::execDirect(const QString &text)
{
    if (!isConnected())
        connect();
    QSqlQuery query(database());
    if (query.exec(text))
        return;
    const QString error = query.lastError().text();
    throw VorlanError(error.trimmed().isEmpty() ? QStringLiteral("Erro no banco de dados.")
                                                : error);
}

bool RecordingsDb::isConnected() const
{
    return database().isOpen();
}

void RecordingsDb::disconnect()
{
    QSqlDatabase db = database();
    if (db.isValid())
        db.close();
}

namespace {
// Runs statement(&connectionLost) on a connection opened first when closed,
// and once more on a fresh connection when the server dropped the old one
// (a restart leaves isOpen() true until a statement fails).
template<typename Statement> auto retryOnce(RecordingsDb &db, Statement statement)
{
    if (!db.isConnected())
        db.connect();
    bool lost = false;
    try {
        return statement(&lost);
    } catch (const VorlanError &) {
        if (!lost)
            throw;
    }
    db.connect();
    return statement(&lost);
}
} // namespace

QSqlQuery RecordingsDb::tryExec(const QString &text, const QVariantMap &values,
                                bool *connectionLost) const
{
    QSqlQuery query(database());
    query.setForwardOnly(false);
    bool ok = query.prepare(text);
    if (ok) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            query.bindValue(QLatin1Char(':') + it.key(), it.value());
        ok = query.exec();
    }
    if (ok)
        return query;
    const QSqlError e = query.lastError();
    *connectionLost = ConnectionLoss::isLost(e.nativeErrorCode().toUInt());
    const QString error = e.text();
    throw VorlanError(error.trimmed().isEmpty() ? QStringLiteral("Erro no banco de dados.")
                                                : error);
}

QSqlQuery RecordingsDb::exec(const QString &text, const QVariantMap &values)
{
    if (m_beforeStatement)
        m_beforeStatement();
    return retryOnce(*this, [&](bool *lost) { return tryExec(text, values, lost); });
}

std::unique_ptr<ResultStream> RecordingsDb::stream(const QString &text, const QVariantMap &values)
{
    if (m_beforeStatement)
        m_beforeStatement();
    return retryOnce(
        *this, [&](bool *lost) { return ResultStream::start(database(), text, values, lost); });
}

void RecordingsDb::setBeforeStatement(std::function<void()> hook)
{
    m_beforeStatement = std::move(hook);
}
