#pragma once

#include "LoopProbe.h"
#include "settings/SettingsStore.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

// What the flood tests share: the settings in a folder of their own, the
// section under flood in a window shown as on screen (where layout and
// painting cost what they cost), and the limits every flood is held to.
class FloodRig
{
public:
    // The event loop kept from input for a second of its own running.
    static constexpr qint64 kStallLimitMs = 1000;
    // The heap not back within this of its level before the flood.
    static constexpr qint64 kGrowthLimit = 4 * 1024 * 1024;

    // From initTestCase(): false without a temporary folder.
    bool begin(const QString &settingsName = QStringLiteral("c.ini"))
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!dir.isValid())
            return false;
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, dir.filePath(settingsName));
        return true;
    }

    // From init(): the window the section goes in.
    QWidget *newWindow()
    {
        window = std::make_unique<QWidget>();
        return window.get();
    }

    // Once the section is in it; false when the window is never exposed.
    bool show(int width, int height)
    {
        window->resize(width, height);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // From cleanup().
    void end() { window.reset(); }

    // Only the part of a stall that the loop spent running counts: on a busy
    // machine the rest is time spent waiting for a processor, not work the
    // program did.
    static bool stalled(const LoopProbe &probe)
    {
        return probe.longestStallCpuMs() >= kStallLimitMs;
    }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
};
