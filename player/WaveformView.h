#pragma once

#include <QList>
#include <QWidget>

// Onda: the whole recording's peaks, one column per pixel, the part already
// played in another colour and the position as a line. A click or a drag
// asks to seek there. Without peaks (nothing decoded) it stays empty.
class WaveformView final : public QWidget
{
    Q_OBJECT

public:
    explicit WaveformView(QWidget *parent = nullptr);

    void setPeaks(const QList<quint16> &peaks);
    const QList<quint16> &peaks() const { return m_peaks; }
    void setDuration(qint64 milliseconds);
    void setPosition(qint64 milliseconds);

    // The x of the position line, -1 when there is no duration.
    int positionX() const;
    // The time at x, held within the recording.
    qint64 timeAt(int x) const;

    static QColor playedColour();
    static QColor unplayedColour();
    static QColor lineColour();

Q_SIGNALS:
    void seekRequested(qint64 milliseconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QList<quint16> m_peaks;
    quint16 m_loudest = 0;
    qint64 m_duration = 0;
    qint64 m_position = 0;
};
