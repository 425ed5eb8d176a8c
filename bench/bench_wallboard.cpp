// Benchmark of the wallboard's layout (not a test): the window frmPainel is
// resized step by step from 640x400 to 3840x2160 with all 40 channels in
// calls, and each step's relayout (grid, fonts, tile geometry) is timed, then
// the paint of the whole window at that size. Offscreen.
// Run: bench_wallboard [steps=40] [rounds=3]
//  or: bench_wallboard --opens PAINELGEOMETRIA, which prints where a stored
//      PainelGeometria text opens the window (board-bench.sh checks the
//      value it writes with it).
#include "monitor/ChannelMonitor.h"
#include "monitor/MonitorSection.h"
#include "monitor/StatusRecord.h"
#include "monitor/TDM.h"
#include "monitor/wallboard/TileFace.h"
#include "monitor/wallboard/WallboardWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(p * double(values.size()))));
}
} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--opens") {
        QWidget main;
        TDM dm;
        MonitorSection section(&dm, &main);
        WallboardWindow painel(&section);
        const bool read = painel.restoreGeometryText(QString::fromLatin1(argv[2]));
        painel.open();
        QApplication::processEvents();
        const QRect g = painel.geometry();
        std::printf("read %s, screen %s, %dx%d at %d,%d, full screen %s\n", read ? "yes" : "no",
                    qPrintable(painel.screen()->name()), g.width(), g.height(), g.x(), g.y(),
                    painel.isFullScreen() ? "yes" : "no");
        return 0;
    }
    const int steps = argc > 1 ? std::max(2, atoi(argv[1])) : 40;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QWidget main;
    TDM dm;
    MonitorSection section(&dm, &main);
    for (int n = 1; n <= 40; ++n) {
        const QByteArray name = "Ramal " + QByteArray::number(200 + n);
        section.monitor()->applyRecord(n, StatusRecord { name, "-1", "", "" });
    }
    WallboardWindow painel(&section);
    painel.resize(640, 400);
    painel.show();
    QApplication::processEvents();

    std::vector<double> layout;
    std::vector<double> resize;
    std::vector<double> faces;
    std::vector<double> paint;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step <= steps; ++step) {
            const QSize size(640 + (3840 - 640) * step / steps, 400 + (2160 - 400) * step / steps);
            // The resize and its relayout (grid, new fonts, tiles placed),
            // without the paint, which is timed apart below.
            painel.setUpdatesEnabled(false);
            timer.start();
            painel.resize(size);
            QApplication::sendPostedEvents();
            resize.push_back(double(timer.nsecsElapsed()) / 1e6);
            painel.setUpdatesEnabled(true);
            // The fonts alone, for a tile size they have not met yet.
            timer.start();
            TileFace::forSize(painel.grid().tile - QSize(step + 1, round + 1), painel.font());
            faces.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.start();
            painel.relayout();
            layout.push_back(double(timer.nsecsElapsed()) / 1e6);
            QImage image(size, QImage::Format_RGB32);
            timer.start();
            painel.render(&image);
            paint.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::printf(
        "wallboard relayout per resize step, 640x400 to 3840x2160, %d steps x %d rounds:\n"
        "  resize with its relayout: median %.2f ms, 95th %.2f ms, max %.2f ms (goal < 16 ms)\n"
        "  relayout again at the same size: median %.2f ms, 95th %.2f ms, max %.2f ms\n"
        "  fonts for a new tile size: median %.2f ms, 95th %.2f ms, max %.2f ms\n"
        "  paint of the whole window: median %.2f ms, 95th %.2f ms, max %.2f ms\n",
        steps + 1, rounds, percentile(resize, 0.5), percentile(resize, 0.95),
        *std::max_element(resize.begin(), resize.end()), percentile(layout, 0.5),
        percentile(layout, 0.95), *std::max_element(layout.begin(), layout.end()),
        percentile(faces, 0.5), percentile(faces, 0.95),
        *std::max_element(faces.begin(), faces.end()), percentile(paint, 0.5),
        percentile(paint, 0.95), *std::max_element(paint.begin(), paint.end()));
    return 0;
}
