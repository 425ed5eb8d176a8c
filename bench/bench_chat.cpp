// bench_chat: the chat panel under a flood of line breaks over real UDP on
// 127.0.0.1. Sends N datagrams (10,000 by default) of 8192 line breaks each
// to the chat listener, paced so that none is dropped, with the panel shown
// offscreen (or on the display given), and reports the resident memory
// before, at its highest and after, the time per datagram, the longest
// event-loop pass and the lines the view holds at the end. The goal: under
// 50 MB added.
// Usage: bench_chat [--count N]
#include "ProcessStats.h"
#include "chat/ChatPanel.h"
#include "chat/ChatSection.h"
#include "chat/ChatServer.h"
#include "chat/ChatTranscript.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QUdpSocket>
#include <QWidget>
#include <algorithm>
#include <cstdio>

using ProcessStats::residentKiB;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 10000;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--count"));
    if (at >= 0 && at + 1 < args.size())
        count = std::max(1, args.at(at + 1).toInt());

    QWidget window;
    ChatSection section(&window);
    section.configure({ .listenPort = 0 });
    if (!section.activateServer()) {
        std::fprintf(stderr, "cannot bind the chat listener\n");
        return 1;
    }
    window.resize(600, 400);
    window.show();

    qint64 handled = 0;
    QObject::connect(section.server(), &ChatServer::datagramReceived, &window,
                     [&](const QByteArray &) { ++handled; });

    const QByteArray payload(8192, '\n');
    QUdpSocket sender;
    const QHostAddress to(QHostAddress::LocalHost);
    const quint16 port = section.server()->boundPort();

    // The first datagram builds the view's lines once; the figure that
    // matters is what the rest add.
    sender.writeDatagram(payload, to, port);
    while (handled < 1)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    app.processEvents();
    const long before = residentKiB();
    long highest = before;

    QElapsedTimer total;
    total.start();
    constexpr int kInFlight = 8; // well inside the socket's receive buffer
    qint64 sent = 1;
    qint64 longestPassNs = 0;
    while (handled < count + 1) {
        while (sent < count + 1 && sent - handled < kInFlight) {
            sender.writeDatagram(payload, to, port);
            ++sent;
        }
        QElapsedTimer pass;
        pass.start();
        app.processEvents(QEventLoop::WaitForMoreEvents);
        longestPassNs = std::max(longestPassNs, pass.nsecsElapsed());
        if (handled % 500 == 0)
            highest = std::max(highest, residentKiB());
    }
    const qint64 elapsedMs = total.elapsed();
    app.processEvents();
    const long after = residentKiB();
    highest = std::max(highest, after);

    auto *view = window.findChild<QPlainTextEdit *>(QStringLiteral("mChat"));
    std::printf("%d datagrams of 8192 line breaks in %lld ms (%.2f ms a datagram); longest "
                "event-loop pass %.1f ms\n",
                count, elapsedMs, double(elapsedMs) / count, double(longestPassNs) / 1e6);
    std::printf("view: %d lines; transcript: %lld lines\n", view ? view->blockCount() : -1,
                qint64(section.chatPanel()->transcript()->lines().size()));
    if (before < 0) {
        std::printf("resident memory: not available on this system\n");
        return 0;
    }
    std::printf("resident memory: %.1f MB after the first datagram, %.1f MB at most, %.1f MB at "
                "the end; added %.1f MB (goal: under 50 MB)\n",
                before / 1024.0, highest / 1024.0, after / 1024.0, (highest - before) / 1024.0);
    return (highest - before) < 50 * 1024 ? 0 : 2;
}
