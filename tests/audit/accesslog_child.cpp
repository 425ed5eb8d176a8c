// A client that records access entries as fast as it can and sends them on
// to the database, until it is killed: accesslog_child FOLDER DATABASE
// send|keep. It prints the number of entries on disk after each one.
#include "audit/AccessDbCopy.h"
#include "core/AccessLog.h"
#include "tests/audit/AccessCopyRig.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    AccessLog log(args.at(1));
    std::unique_ptr<AccessCopyRig> rig;
    if (args.at(3) == QLatin1String("send")) {
        rig = std::make_unique<AccessCopyRig>(args.at(1), args.at(2));
        QObject::connect(&log, &AccessLog::appended, &rig->copy, &AccessDbCopy::send);
    }
    int written = 0;
    QObject::connect(&log, &AccessLog::appended, &app, [&] {
        std::printf("%d\n", ++written);
        std::fflush(stdout);
    });
    QTimer tick;
    int n = 0;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        log.append(QStringLiteral("pesquisa"), QString::number(n++), {}, AccessLog::ok());
    });
    tick.start(2);
    return app.exec();
}
