/*
 * Draws a list of peaks as a waveform strip and turns clicks and drags into seek requests.
 * setPeaks, setDuration and setPosition store their values and schedule a repaint. paintEvent maps
 * each pixel column to a peak by proportion and colours it by whether it lies left of the position
 * line. positionX and timeAt are inverse mappings between milliseconds and x over the width minus
 * one pixel, so time zero sits at x 0 and the full duration at the last column.
 */
#include "player/WaveformView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

WaveformView::WaveformView(QWidget *parent)
    : QWidget(parent)
{
    // Opaque painting holds because paintEvent fills the whole rect with black before drawing
    // anything.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, mouseMoveEvent only arrives while a button is held, which is the drag
    // case.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
}

QColor WaveformView::playedColour()
{
    return QColor(64, 196, 128);
}
QColor WaveformView::unplayedColour()
{
    return QColor(96, 112, 140);
}
QColor WaveformView::lineColour()
{
    return QColor(255, 255, 255);
}

void WaveformView::setPeaks(const QList<quint16> &peaks)
{
    m_peaks = peaks;
    // The loudest peak is cached for the vertical scale. An empty list gives 0, which paintEvent
    // treats as nothing to draw.
    m_loudest = peaks.isEmpty() ? 0 : *std::max_element(peaks.cbegin(), peaks.cend());
    update();
}

void WaveformView::setDuration(qint64 milliseconds)
{
    m_duration = qMax<qint64>(0, milliseconds);
    update();
}

void WaveformView::setPosition(qint64 milliseconds)
{
    // Repaints only when the line moves by a whole pixel. For example, a 60000 ms recording across
    // 601 pixels moves the line once per 100 ms.
    const int before = positionX();
    m_position = qMax<qint64>(0, milliseconds);
    if (positionX() != before)
        update();
}

int WaveformView::positionX() const
{
    if (m_duration <= 0 || width() <= 0)
        return -1;
    // Positions past the end are held at the duration, so the line stops at x = width - 1.
    return int(qMin(m_position, m_duration) * (width() - 1) / m_duration);
}

qint64 WaveformView::timeAt(int x) const
{
    if (m_duration <= 0 || width() <= 1)
        return 0;
    // Example: width 601, duration 60000 and x 300 give 300*60000/600 = 30000 ms. A drag outside
    // the widget is held to 0 or the duration, and a width of 1 returns 0 rather than dividing by
    // zero.
    return qBound<qint64>(0, qint64(x) * m_duration / (width() - 1), m_duration);
}

void WaveformView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int w = width();
    const int mid = height() / 2;
    const int line = positionX();
    if (!m_peaks.isEmpty() && m_loudest > 0) {
        // Scaled to the loudest peak: telephone audio is often quiet.
        const double scale = double(mid - 2) / m_loudest;
        for (int x = 0; x < w; ++x) {
            // With 1000 peaks over 500 pixels, column x shows peak 2x. With fewer peaks than
            // pixels, neighbouring columns repeat a peak.
            const qsizetype i = qsizetype(qint64(x) * m_peaks.size() / w);
            // Every column is at least one pixel tall, so silence still shows as a line.
            const int h = qMax(1, int(m_peaks.at(i) * scale));
            painter.setPen(x <= line ? playedColour() : unplayedColour());
            painter.drawLine(x, mid - h, x, mid + h);
        }
    }
    if (line >= 0) {
        painter.setPen(lineColour());
        painter.drawLine(line, 0, line, height() - 1);
    }
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_duration <= 0)
        return QWidget::mousePressEvent(event);
    Q_EMIT seekRequested(timeAt(event->position().toPoint().x()));
}

void WaveformView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_duration <= 0)
        return QWidget::mouseMoveEvent(event);
    Q_EMIT seekRequested(timeAt(event->position().toPoint().x()));
}
