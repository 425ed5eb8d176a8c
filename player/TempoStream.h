#pragma once

#include "core/PullSource.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

// The decoded recording as the audio sink pulls it (16-bit interleaved PCM),
// played from a seekable position at a tempo that keeps the pitch: away from
// 1x the samples go through SoundTouch's time stretcher, at 1x they pass
// untouched.
class TempoStream final : public PullSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TempoStream)

public:
    explicit TempoStream(QObject *parent = nullptr);
    ~TempoStream() override;

    void setPcm(const QByteArray &pcm, int sampleRate, int channels);
    // Gives the samples up, leaving an empty recording, so that the caller
    // chooses where their memory goes back.
    QByteArray takePcm();
    qint64 frames() const;
    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

    void setTempo(double tempo);
    double tempo() const { return m_tempo; }

    // Plays on from frame (held within the recording); what the stretcher
    // still held is dropped.
    void seekFrame(qint64 frame);
    // The frame of the recording that the next sample read stands for.
    qint64 sourceFrame() const;
    // Frames handed out since the last seek.
    qint64 framesReadSinceSeek() const { return m_readSinceSeek; }
    // Everything up to the end has been read.
    bool isFinished() const;

protected:
    qint64 pendingBytes() const override;
    qint64 readData(char *data, qint64 maxSize) override;

private:
    qint64 readStretched(qint16 *out, qint64 wanted);
    void restartStretcher();
    bool stretching() const { return m_tempo != 1.0; }

    std::unique_ptr<soundtouch::SoundTouch> m_touch;
    QByteArray m_pcm;
    int m_rate = 8000;
    int m_channels = 1;
    double m_tempo = 1.0;
    qint64 m_fed = 0; // frames of the recording consumed (copied or given to the stretcher)
    qint64 m_readSinceSeek = 0;
    bool m_flushed = false;
    std::vector<float> m_buffer;
};
