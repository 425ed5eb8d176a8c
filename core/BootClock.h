#pragma once

#include <QtGlobal>
#include <functional>

// The clock durations on the screen are measured with: milliseconds from an
// arbitrary origin, never stepped by a change of the wall clock, and still
// counting while the machine is suspended, so a call that spans a stall of
// the window or a suspend shows how long it really lasted.
namespace BootClock {

// Where a duration reads the time from; tests give their own.
using Now = std::function<qint64()>;

qint64 nowMs();

// The clock, or the system's when it is empty.
inline Now orSystem(Now clock)
{
    return clock ? std::move(clock) : Now(&nowMs);
}

// Whole seconds of a span, rounded to the nearest: a tick that comes a
// little early or late shows the same second.
inline qint64 roundedSeconds(qint64 milliseconds)
{
    return milliseconds <= 0 ? 0 : (milliseconds + 500) / 1000;
}

} // namespace BootClock
