#include "core/BootClock.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <ctime>
#endif

namespace BootClock {

qint64 nowMs()
{
#ifdef Q_OS_WIN
    // The tick count goes on through sleep and hibernation.
    return qint64(GetTickCount64());
#else
#ifdef CLOCK_BOOTTIME
    constexpr clockid_t kClock = CLOCK_BOOTTIME; // counts a suspend, unlike CLOCK_MONOTONIC
#else
    constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif
    timespec t {};
    clock_gettime(kClock, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#endif
}

} // namespace BootClock
