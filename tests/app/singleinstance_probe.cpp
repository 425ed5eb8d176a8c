// A stand-in client for the single-instance test:
//   singleinstance_probe KEY [HAND_OVER_MS [BUSY_MS]]
// prints "first" when it became the running instance, "second" when it
// brought the running one forward and ended, "unanswered" when the running
// one did not answer in time, and "activated" each time a later start asked
// it to show itself. A first instance given BUSY_MS blocks its event loop
// that long right after saying "first", as a client busy at start would.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    SingleInstance instance(args.value(1));
    const int handOverMs = args.size() > 2 ? args.at(2).toInt() : SingleInstance::kHandOverMs;
    const int busyMs = args.value(3).toInt();
    switch (instance.claim(handOverMs)) {
    case SingleInstance::Start::BroughtForward:
        std::puts("second");
        return 0;
    case SingleInstance::Start::Unanswered:
        std::puts("unanswered");
        return 0;
    case SingleInstance::Start::First:
        break;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, [] {
        std::puts("activated");
        std::fflush(stdout);
    });
    std::puts("first");
    std::fflush(stdout);
    if (busyMs > 0)
        QTimer::singleShot(0, [busyMs] { QThread::msleep(busyMs); });
    return QCoreApplication::exec();
}
