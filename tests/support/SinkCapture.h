#pragma once

#include "tests/support/MonitorRecorder.h"
#include "tests/support/PrivateSoundServer.h"

#include <QElapsedTimer>
#include <QTest>

// What the playback tests listen with: a private sound server, and its null
// sink's monitor recorded with every sample placed on clock.
struct SinkCapture
{
    // Starts the server and the clock. Empty when the server runs, else why
    // it cannot run on this machine. It must come before the first use of
    // Qt Multimedia, which connects to a sound server once per process.
    QString start()
    {
        const QString missing = PrivateSoundServer::missing();
        if (!missing.isEmpty())
            return missing;
        QString why;
        if (!server.start(&why))
            return QStringLiteral("no private sound server: ") + why;
        clock.start();
        return {};
    }

    // Starts recording the sink and waits until samples flow; false when
    // they never do.
    bool record()
    {
        // Resumed only once the recorder listens, the null sink runs at the
        // recorder's short latency instead of rendering its idle 2 s ahead.
        if (!server.suspendSink(true) || !recorder.start(server.monitorSource(), server.server()))
            return false;
        if (!QTest::qWaitFor([&] { return server.hasRecordingStream(); }, 5000)
            || !server.suspendSink(false))
            return false;
        if (!QTest::qWaitFor([&] { return recorder.sampleCount() >= 800; }, 5000))
            return false;
        recorder.markSteady();
        return true;
    }

    void stop()
    {
        recorder.stop();
        server.stop();
    }

    PrivateSoundServer server;
    QElapsedTimer clock;
    MonitorRecorder recorder { clock };
};
