#pragma once

#include <QtGlobal>

namespace TestSupport {

// A UDP port for a listener that a test starts (0 when none could be had).
// Nothing listens on it now, and nothing else takes it before the test's
// listener binds it: it lies outside the range the kernel hands out for
// port 0 and outgoing sockets, and it stays claimed for this process's life
// by name (an abstract Unix socket in this network namespace, which the
// kernel drops with the process), so that no test running beside this one
// picks it too.
quint16 freePort();

} // namespace TestSupport
