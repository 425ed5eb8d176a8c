/*
 * Runs a PulseAudio daemon of its own, whose runtime, home and state folders all lie in one
 * temporary folder, with a null sink whose monitor can be recorded. start() launches the daemon,
 * waits until its Unix socket file exists, and then sets PULSE_SERVER for this process. stop()
 * ends the daemon, and the destructor calls it too. pactl() and its wrappers pass m_server to each
 * pactl child, so they need a successful start() first.
 */
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

// A PulseAudio daemon of our own with one null sink, in a throw-away runtime
// folder, so that playback can be checked on machines without a sound
// server (or without touching the user's). start() points this process at
// it through PULSE_SERVER; that must happen before the first use of Qt
// Multimedia, which connects once per process.
class PrivateSoundServer
{
public:
    static constexpr const char *kSinkName = "vorlan_null";

    ~PrivateSoundServer() { stop(); }

    static QString tool(const char *name)
    {
        // findExecutable() searches PATH and returns an empty string when nothing is found.
        return QStandardPaths::findExecutable(QString::fromLatin1(name));
    }

    // Empty when the daemon and its tools are installed, else what is missing.
    static QString missing()
    {
        // The tools are checked in this order, and only the first one absent is reported.
        for (const char *name : { "pulseaudio", "pactl", "parec" }) {
            if (tool(name).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(name));
        }
        return {};
    }

    bool start(QString *why)
    {
        // m_dir is created by its member initializer and is invalid when that folder could not be
        // made. why is written only on the paths that return false.
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        const QString root = m_dir.path();
        m_socket = root + QStringLiteral("/native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing the runtime, home and state paths into the folder keeps the daemon away from
        // the files of any daemon the user runs.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/pulse"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
        // Removing PULSE_SERVER stops a value set by an earlier start() in this process from
        // reaching the daemon.
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.setStandardOutputFile(QProcess::nullDevice());
        // -n skips the default configuration, so the daemon loads only the two modules named here.
        // --exit-idle-time=-1 keeps it running while it has no clients.
        m_daemon.start(
            tool("pulseaudio"),
            { QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
              QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
              QStringLiteral("--use-pid-file=false"), QStringLiteral("--log-level=error"),
              QStringLiteral("--load=module-null-sink sink_name=%1").arg(QLatin1String(kSinkName)),
              QStringLiteral("--load=module-native-protocol-unix socket=%1 "
                             "auth-anonymous=1")
                  .arg(m_socket) });
        // waitForStarted() only shows that the process launched, not that it accepts clients,
        // hence the poll for the socket below.
        if (!m_daemon.waitForStarted(3000)) {
            *why = QStringLiteral("pulseaudio does not start: ") + m_daemon.errorString();
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        // The socket file is polled every 10 ms for up to 5 s. If the daemon exits, the wait ends
        // at once and stop() reaps it.
        while (!QFileInfo(m_socket).exists()) {
            if (m_daemon.state() != QProcess::Running || waited.elapsed() > 5000) {
                *why = QStringLiteral("pulseaudio did not open its socket");
                stop();
                return false;
            }
            QThread::msleep(10);
        }
        m_server = QStringLiteral("unix:") + m_socket;
        // qputenv() changes this process and any child started later, which is why Qt Multimedia
        // must not have connected before this point.
        qputenv("PULSE_SERVER", m_server.toLocal8Bit());
        return true;
    }

    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        // terminate() asks the daemon to exit, and kill() follows if it has not finished within 3
        // s.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(1000);
        }
    }

    QString server() const { return m_server; }
    // PulseAudio names a sink's monitor source after the sink, giving vorlan_null.monitor here.
    QString monitorSource() const { return QLatin1String(kSinkName) + QStringLiteral(".monitor"); }

    // Runs pactl against this server; false when it fails.
    bool pactl(const QStringList &arguments, QByteArray *output = nullptr) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), m_server);
        process.setProcessEnvironment(env);
        process.start(tool("pactl"), arguments);
        // This fails on a 5 s timeout, a crash or a non-zero exit code. The output is still read
        // on failure.
        const bool ok = process.waitForFinished(5000)
            && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (output)
            *output = process.readAllStandardOutput();
        return ok;
    }

    // Whether a recording stream is connected to any source.
    bool hasRecordingStream() const
    {
        QByteArray list;
        // pactl prints one line per recording stream, so empty output means there are none. A
        // failed pactl run also gives false.
        return pactl({ QStringLiteral("list"), QStringLiteral("short"),
                       QStringLiteral("source-outputs") },
                     &list)
            && !list.trimmed().isEmpty();
    }

    bool suspendSink(bool suspend) const
    {
        // suspend-sink takes 1 to suspend the sink and 0 to resume it.
        return pactl({ QStringLiteral("suspend-sink"), QLatin1String(kSinkName),
                       suspend ? QStringLiteral("1") : QStringLiteral("0") });
    }

private:
    // QTemporaryDir replaces the XXXXXX with random characters and removes the folder, with
    // everything in it, when the object is destroyed.
    QTemporaryDir m_dir { QDir::tempPath() + QStringLiteral("/vorlan-pulse-XXXXXX") };
    QProcess m_daemon;
    QString m_socket;
    QString m_server;
};
