#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>

class SettingsStore;

// What start-up hands each section. A value is absent when the reads ended
// before reaching it: the section then keeps what it had.

// Reads 6-9: the listening-control endpoints (UDPClient, UDPClient2).
struct ListeningSettings
{
    std::optional<QString> host1 {};
    std::optional<quint16> port1 {};
    std::optional<QString> host2 {};
    std::optional<quint16> port2 {};
};

// Read 12: the chat listener's port.
struct ChatSettings
{
    std::optional<quint16> listenPort {};
};

struct StatusEndpoint
{
    QString host;
    quint16 port = 0;
};

// Reads 13-16 and 18-19: the status endpoints and the two alarm switches.
struct MonitorSettings
{
    std::optional<StatusEndpoint> status1 {};
    std::optional<StatusEndpoint> status2 {};
    std::optional<bool> maxAlarm {};
    std::optional<bool> idleAlarm {};
};

// Reads 29-33: the recordings database.
struct DatabaseSettings
{
    std::optional<QString> host {};
    std::optional<quint16> port {};
    std::optional<QString> user {};
    std::optional<QString> password {};
    std::optional<QString> name {};
};

// The 33 reads of start-up, in their fixed order, each converted as its user
// needs it. A read that fails ends the reads there, as it ends the start-up
// sequence; what was read before it is kept.
class StartupSettings final
{
public:
    // Puts a value read for an editor into that editor, which stores it again
    // when it differs from what it showed. Called at the read, in read order;
    // a throw (a refused store) ends the reads as a failing read does.
    using ShowInEditor = std::function<void(const QString &valueName, const QString &text)>;

    static StartupSettings read(const SettingsStore &store, const ShowInEditor &show = {});

    // How many reads were done; 33 when nothing failed. A read whose editor
    // refused to store it counts as done.
    int readsDone() const { return m_reads; }
    // Throws what ended the reads, if anything did.
    void rethrowFailure() const;

    const ListeningSettings &listening() const { return m_listening; }
    const ChatSettings &chat() const { return m_chat; }
    const MonitorSettings &monitor() const { return m_monitor; }
    const DatabaseSettings &database() const { return m_database; }
    // Read 17, IniWin, shown on the settings page only.
    std::optional<bool> startWithWindows() const { return m_startWithWindows; }

private:
    void readAll(const SettingsStore &store, const ShowInEditor &show);

    int m_reads = 0;
    std::exception_ptr m_failure;
    ListeningSettings m_listening;
    ChatSettings m_chat;
    MonitorSettings m_monitor;
    DatabaseSettings m_database;
    std::optional<bool> m_startWithWindows {};
};
