#include "player/TempoStream.h"

#include <SoundTouch.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
// Frames given to the stretcher at a time: small enough that a read of
// one sink period is answered without running far ahead.
constexpr qint64 kChunkFrames = 256;
} // namespace

TempoStream::TempoStream(QObject *parent)
    : PullSource(parent)
    , m_touch(std::make_unique<soundtouch::SoundTouch>())
{
}

TempoStream::~TempoStream() = default;

void TempoStream::setPcm(const QByteArray &pcm, int sampleRate, int channels)
{
    m_rate = qMax(1, sampleRate);
    m_channels = qMax(1, channels);
    m_pcm = pcm;
    m_touch->setSampleRate(uint(m_rate));
    m_touch->setChannels(uint(m_channels));
    m_touch->setTempo(m_tempo);
    seekFrame(0);
}

QByteArray TempoStream::takePcm()
{
    QByteArray pcm = std::exchange(m_pcm, {});
    seekFrame(0);
    return pcm;
}

qint64 TempoStream::frames() const
{
    return m_pcm.size() / (qint64(sizeof(qint16)) * m_channels);
}

void TempoStream::setTempo(double tempo)
{
    if (tempo <= 0 || tempo == m_tempo)
        return;
    const bool wasStretching = stretching();
    const qint64 at = sourceFrame();
    m_tempo = tempo;
    m_touch->setTempo(tempo);
    // Into or out of the stretcher: carry on from the sample it had reached,
    // dropping what it still held so that nothing is heard twice.
    if (wasStretching != stretching()) {
        m_fed = at;
        restartStretcher();
    }
}

void TempoStream::seekFrame(qint64 frame)
{
    m_fed = qBound<qint64>(0, frame, frames());
    m_readSinceSeek = 0;
    restartStretcher();
    // A pulling sink that ran dry waits for this before it reads again.
    Q_EMIT readyRead();
}

void TempoStream::restartStretcher()
{
    m_touch->clear();
    m_flushed = false;
}

qint64 TempoStream::sourceFrame() const
{
    if (!stretching())
        return m_fed;
    // The stretcher holds input not yet worked on and output not yet read.
    const double held
        = double(m_touch->numUnprocessedSamples()) + double(m_touch->numSamples()) * m_tempo;
    return qBound<qint64>(0, m_fed - qint64(std::llround(held)), frames());
}

bool TempoStream::isFinished() const
{
    if (m_fed < frames())
        return false;
    return !stretching() || (m_flushed && m_touch->numSamples() == 0);
}

qint64 TempoStream::pendingBytes() const
{
    if (isFinished())
        return 0;
    const qint64 left = qint64(double(frames() - m_fed) / m_tempo)
        + (stretching() ? qint64(m_touch->numSamples()) : 0);
    return qMax<qint64>(1, left) * m_channels * qint64(sizeof(qint16));
}

qint64 TempoStream::readData(char *data, qint64 maxSize)
{
    const qint64 frameBytes = qint64(sizeof(qint16)) * m_channels;
    const qint64 wanted = maxSize / frameBytes;
    if (wanted <= 0)
        return 0;
    auto *out = reinterpret_cast<qint16 *>(data);
    qint64 got = 0;
    if (!stretching()) {
        got = qMin(wanted, frames() - m_fed);
        std::memcpy(out, m_pcm.constData() + m_fed * frameBytes, size_t(got * frameBytes));
        m_fed += got;
    } else {
        got = readStretched(out, wanted);
    }
    m_readSinceSeek += got;
    return got * frameBytes;
}

qint64 TempoStream::readStretched(qint16 *out, qint64 wanted)
{
    const auto *pcm = reinterpret_cast<const qint16 *>(m_pcm.constData());
    qint64 got = 0;
    while (got < wanted) {
        const qint64 room = wanted - got;
        m_buffer.resize(size_t(qMax(room, kChunkFrames) * m_channels));
        const qint64 taken = m_touch->receiveSamples(m_buffer.data(), uint(room));
        for (qint64 i = 0; i < taken * m_channels; ++i) {
            const float v = std::clamp(m_buffer[size_t(i)] * 32768.0f, -32768.0f, 32767.0f);
            out[got * m_channels + i] = qint16(std::lrint(v));
        }
        got += taken;
        if (taken > 0)
            continue;
        if (m_fed < frames()) {
            const qint64 n = qMin(kChunkFrames, frames() - m_fed);
            const qint16 *in = pcm + m_fed * m_channels;
            for (qint64 i = 0; i < n * m_channels; ++i)
                m_buffer[size_t(i)] = float(in[i]) / 32768.0f;
            m_touch->putSamples(m_buffer.data(), uint(n));
            m_fed += n;
        } else if (!m_flushed) {
            // The end: push the stretcher's last samples out.
            m_touch->flush();
            m_flushed = true;
        } else {
            break;
        }
    }
    return got;
}
