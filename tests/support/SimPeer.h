#pragma once

#include <QList>
#include <QObject>
#include <QProcess>

// The project's recorder simulator as a test peer: started on free ports,
// scripted through its standard input.
class SimPeer final : public QObject
{
    Q_OBJECT

public:
    explicit SimPeer(QObject *parent = nullptr);
    ~SimPeer() override;

    // Starts vorlan-sim and waits until it reports the ports it took. The
    // commands are given before it serves anything, so that no request
    // meets the state from before them.
    bool start(const QStringList &extraArguments = {}, const QStringList &commands = {});
    // Asks it to quit, and ends it if it does not.
    void stop();
    void command(const QString &line);
    // Whether the simulator has printed this whole line since it started.
    bool printed(const QByteArray &line);

    quint16 statusPort(int server) const { return m_status[server == 1 ? 0 : 1]; }
    quint16 listenPort(int server) const { return m_listen[server == 1 ? 0 : 1]; }
    // The chat port of the agent on channel 1 to 40.
    quint16 agentPort(int channel) const { return m_agents.value(channel - 1); }

private:
    QProcess m_process;
    QByteArray m_output;
    quint16 m_status[2] = {};
    quint16 m_listen[2] = {};
    QList<quint16> m_agents;
};
