#pragma once

#include <QString>
#include <QStringList>

// Reads the product's sources as text and finds the handlers connected to a
// signal that may let an exception escape into Qt: a lambda or a member
// function whose own body throws or calls a routine known to throw, neither
// through ErrorReport's guard nor inside a try block of its own. One level
// deep only: a handler that calls a helper which throws is not seen, so the
// helper's callers must guard (as the settings writers do).
namespace HandlerScan {

// "file:line handler" for each such connection in the .cpp files under the
// folders of root.
QStringList unguardedHandlers(const QString &root, const QStringList &folders);

// The same for one source text, with the bodies of the member functions it
// defines (the unit of the scan, exposed for its own test).
QStringList unguardedHandlersIn(const QString &fileName, const QString &text,
                                const QString &definitions);

} // namespace HandlerScan
