#include "monitor/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

FramePacer::FramePacer(QObject *parent)
    : QObject(parent)
    , m_frameEnd(new QTimer(this))
{
    m_frameEnd->setSingleShot(true);
    m_frameEnd->setTimerType(Qt::PreciseTimer);
    connect(m_frameEnd, &QTimer::timeout, this, &FramePacer::paintNow);
}

void FramePacer::pace(QWidget *window)
{
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        if (m_frameEnd->isActive()) {
            m_frameEnd->stop();
            paintNow(); // the paint held back goes to the window it was for
        }
    }
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest)
        return false;
    if (m_frameEnd->isActive())
        return true; // the paint at the frame's end takes this one in
    if (m_lastPaint.isValid() && m_lastPaint.elapsed() < kFrameMs) {
        m_frameEnd->start(int(kFrameMs - m_lastPaint.elapsed()));
        return true;
    }
    m_lastPaint.start();
    return false;
}

void FramePacer::paintNow()
{
    if (!m_window)
        return;
    m_lastPaint.start();
    // Sent past the filter: this is the frame's paint.
    m_window->removeEventFilter(this);
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_window->installEventFilter(this);
}
