/*
 * Hands the sink the clip's bytes and then zeros: each read takes from the clip first, then from
 * the silence count, so the queue drains in that order.
 */
#include "listen/PcmSource.h"

#include <cstring>

PcmSource::PcmSource(QObject *parent)
    : PullSource(parent)
{
}

void PcmSource::setPcm(const QByteArray &pcm, qint64 trailingSilence)
{
    m_pcm = pcm;
    m_position = 0;
    m_silenceLeft = qMax<qint64>(0, trailingSilence);
}

void PcmSource::clear()
{
    setPcm({});
}

qint64 PcmSource::clipBytesLeft() const
{
    return m_pcm.size() - m_position;
}

qint64 PcmSource::pendingBytes() const
{
    return clipBytesLeft() + m_silenceLeft;
}

qint64 PcmSource::readData(char *data, qint64 maxSize)
{
    // With 100 clip bytes left and maxSize 64, all 64 are copied; the next read copies 36 and
    // fills 28 with silence.
    const qint64 fromClip = qBound<qint64>(0, clipBytesLeft(), maxSize);
    if (fromClip > 0)
        std::memcpy(data, m_pcm.constData() + m_position, size_t(fromClip));
    m_position += fromClip;
    const qint64 zeros = qMin(maxSize - fromClip, m_silenceLeft);
    if (zeros > 0)
        std::memset(data + fromClip, 0, size_t(zeros));
    m_silenceLeft -= zeros;
    return fromClip + zeros;
}
