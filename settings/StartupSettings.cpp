/*
 * Runs the fixed sequence of store reads that start-up needs, converting each value to the type
 * its section uses and counting every read that completed. read() wraps readAll so that any throw,
 * whether from the store, a conversion or the editor callback, is kept in m_failure instead of
 * escaping. Fields assigned before the throw keep their values, and every later optional stays
 * empty. Callers look at readsDone() and then call rethrowFailure() to act on the outcome.
 */
#include "settings/StartupSettings.h"

#include "settings/Conversions.h"
#include "settings/SettingsStore.h"

StartupSettings StartupSettings::read(const SettingsStore &store, const ShowInEditor &show)
{
    StartupSettings settings;
    try {
        settings.readAll(store, show);
    } catch (...) {
        // current_exception keeps the thrown object itself, so rethrowFailure later throws the
        // same type and message.
        settings.m_failure = std::current_exception();
    }
    return settings;
}

void StartupSettings::rethrowFailure() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void StartupSettings::readAll(const SettingsStore &store, const ShowInEditor &show)
{
    // Each helper increments m_reads only after the read, and for port and boolean the conversion,
    // has returned. A throw therefore leaves the count at the number of completed reads.
    const auto text = [&](const char *name) {
        QString value = store.read(QString::fromLatin1(name));
        ++m_reads;
        return value;
    };
    const auto port = [&](const char *name) {
        const quint16 value = Conversions::toPort(store.read(QString::fromLatin1(name)));
        ++m_reads;
        return value;
    };
    const auto boolean = [&](const char *name) {
        const bool value = Conversions::toBoolean(store.read(QString::fromLatin1(name)));
        ++m_reads;
        return value;
    };
    // The read is counted inside text() before show runs, so an editor that throws still leaves
    // its read counted.
    const auto shown = [&](const char *name) {
        const QString value = text(name);
        if (show)
            show(QString::fromLatin1(name), value);
    };

    // The trailing numbers are the value of m_reads after each line. For example, a failing read
    // of PortaServidor leaves readsDone at 6, with host1 set and port1 absent.
    shown("IPServidor"); // 1
    shown("UsuarioClient"); // 2
    shown("PortaServidorChat"); // 3
    shown("PortaStatus"); // 4
    shown("PortaStatus2"); // 5
    m_listening.host1 = text("IPServidor"); // 6
    m_listening.port1 = port("PortaServidor"); // 7
    m_listening.host2 = text("IPServidor"); // 8
    m_listening.port2 = port("PortaServidor2"); // 9
    shown("PortaServidor"); // 10
    shown("PortaServidor2"); // 11
    m_chat.listenPort = port("PortaServidorChat"); // 12
    const quint16 statusPort = port("PortaStatus"); // 13
    // The host is read after the port. If read 14 fails, status1 stays absent even though read 13
    // succeeded.
    m_monitor.status1 = StatusEndpoint { text("IPServidor"), statusPort }; // 14
    const quint16 statusPort2 = port("PortaStatus2"); // 15
    m_monitor.status2 = StatusEndpoint { text("IPServidor"), statusPort2 }; // 16
    m_startWithWindows = boolean("IniWin"); // 17
    m_monitor.maxAlarm = boolean("HabTempoMax"); // 18
    m_monitor.idleAlarm = boolean("HabTempoOcioso"); // 19
    shown("TempoMax"); // 20
    shown("TempoOcioso"); // 21
    shown("PathGravacoes"); // 22
    shown("IPLocal"); // 23
    shown("HostBD"); // 24
    shown("PortaBD"); // 25
    shown("UserBD"); // 26
    shown("SenhaBD"); // 27
    shown("NomeBanco"); // 28
    m_database.host = text("HostBD"); // 29
    m_database.port = port("PortaBD"); // 30
    m_database.user = text("UserBD"); // 31
    m_database.password = text("SenhaBD"); // 32
    m_database.name = text("NomeBanco"); // 33
}
