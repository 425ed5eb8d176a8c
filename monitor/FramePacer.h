#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

// Paints a window at most once a frame. The board's 160 timers and the two
// polls each change a few labels at their own moment; Qt paints the window
// once per pass of the event loop, so changes a few milliseconds apart
// would each cost a paint. A paint asked for within a frame of the last one
// waits for the frame's end, and everything changed meanwhile is painted
// then, together. Nothing is dropped: the labels' texts and colours change
// at once, only their painting waits, by less than a frame.
class FramePacer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FramePacer)

public:
    static constexpr int kFrameMs = 16;

    explicit FramePacer(QObject *parent = nullptr);

    // Paces this window (a top-level widget); the previous one is left.
    void pace(QWidget *window);
    QWidget *window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintNow();

    QPointer<QWidget> m_window;
    QTimer *m_frameEnd;
    QElapsedTimer m_lastPaint;
};
