#pragma once

#include <QtGlobal>

namespace TestSupport {

// A UDP port nobody listens on right now (0 when none could be had), for
// the listeners a test starts; the probe socket is closed again at once.
quint16 freePort();

} // namespace TestSupport
