/*
 * Holds the start-up settings as an ordered list of name/value pairs, all strings. The constructor
 * seeds the list and set() changes entries in place. The pairs go out through SettingsStore, or as
 * INI text. Keeping the order lets write(count) stop after a prefix, so a test can leave the later
 * values unset.
 */
#include "tests/support/DemoStore.h"

#include "settings/SettingsStore.h"
#include "tests/support/Ports.h"

DemoStore::DemoStore()
{
    // freePort() keeps its claim for the life of the process, so two DemoStores built in one
    // process get different chat ports.
    const QList<QPair<const char *, QString>> values = {
        { "IPServidor", QStringLiteral("127.0.0.1") },
        { "UsuarioClient", QStringLiteral("SUP") },
        { "PortaServidorChat", QString::number(TestSupport::freePort()) },
        { "PortaStatus", QStringLiteral("9") },
        { "PortaStatus2", QStringLiteral("9") },
        { "PortaServidor", QStringLiteral("9") },
        { "PortaServidor2", QStringLiteral("9") },
        { "IniWin", QStringLiteral("False") },
        { "HabTempoMax", QStringLiteral("-1") },
        { "HabTempoOcioso", QStringLiteral("0") },
        { "TempoMax", QStringLiteral("00:05:00") },
        { "TempoOcioso", QStringLiteral("2") },
        { "PathGravacoes", QStringLiteral("/tmp") },
        { "IPLocal", QStringLiteral("127.0.0.1") },
        { "HostBD", QStringLiteral("127.0.0.1") },
        { "PortaBD", QStringLiteral("1") }, // nobody listens there
        { "UserBD", QStringLiteral("u") },
        { "SenhaBD", QStringLiteral("p") },
        { "NomeBanco", QStringLiteral("vorlan") },
    };
    for (const auto &v : values)
        m_values.append({ QString::fromLatin1(v.first), v.second });
}

DemoStore &DemoStore::set(const QString &name, const QString &value)
{
    for (auto &v : m_values) {
        // This is a linear search over the 19 names. set() never adds a name, and it returns *this
        // so that calls can be chained.
        if (v.first == name) {
            v.second = value;
            return *this;
        }
    }
    // A misspelt name ends the run instead of changing nothing without a sign.
    qFatal("DemoStore: %s is no start-up value", qPrintable(name));
}

QString DemoStore::value(const QString &name) const
{
    for (const auto &v : m_values) {
        if (v.first == name)
            return v.second;
    }
    // An unknown name gives a null QString.
    return QString();
}

void DemoStore::write(int count) const
{
    const SettingsStore store;
    // The count is clamped to the list. For example, 3 writes IPServidor, UsuarioClient and
    // PortaServidorChat, while 50 or -1 writes all 19.
    const qsizetype n = count < 0 ? m_values.size() : qMin<qsizetype>(count, m_values.size());
    for (qsizetype i = 0; i < n; ++i)
        store.write(m_values.at(i).first, m_values.at(i).second);
}

QByteArray DemoStore::ini() const
{
    QByteArray text = "[General]\n";
    // Each entry becomes one name=value line, in list order, all under [General], with the text
    // written as UTF-8.
    for (const auto &v : m_values)
        text += v.first.toUtf8() + '=' + v.second.toUtf8() + '\n';
    return text;
}
