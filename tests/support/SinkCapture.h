#pragma once

#include "tests/listen/MonitorRecorder.h"
#include "tests/listen/PrivateSoundServer.h"

#include <QTest>

// Starts recording the private server's null-sink monitor and waits until
// samples flow; false when they never do.
inline bool captureSink(PrivateSoundServer &server, MonitorRecorder &recorder)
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
