#pragma once

#include "player/RecordingLoader.h"

#include <QAudio>
#include <QObject>
#include <QUrl>

class QAudioOutput;
class QAudioSink;
class QMediaPlayer;
class QTimer;
class TempoStream;
template<typename T> class QFutureWatcher;

// The playback of one recording. A WAVE file the parser knows is read and
// decoded off the user-interface thread, then played through SoundTouch
// into an audio sink that pulls it, which gives speed with the pitch kept
// and exact seeking; anything else (a web address, another format, a file
// that will not decode) goes to the media player as it is, with its own
// rate control. No widgets: the player window shows and drives it.
class RecordingPlayback final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingPlayback)

public:
    enum class State { Stopped, Playing, Paused };
    Q_ENUM(State)

    // Enough to ride out a busy machine; a seek may let this much of the old
    // place be heard, and the position shown allows for it.
    static constexpr qint64 kSinkBufferMicroseconds = 200000;
    static constexpr int kTickMs = 40;

    explicit RecordingPlayback(QObject *parent = nullptr);
    ~RecordingPlayback() override;

    // Opens location (a file path or a web address); it plays as soon as it
    // is ready unless autoPlay is false. peakColumns: the waveform's width.
    void open(const QString &location, int peakColumns, bool autoPlay = true);
    QUrl source() const { return m_source; }
    bool isLoading() const { return m_loading; }
    // Decoded here (true) or left to the media player (false).
    bool isDecoded() const { return m_decoded; }
    const QList<quint16> &peaks() const { return m_peaks; }

    State state() const { return m_state; }
    qint64 duration() const;
    qint64 position() const;

    void play();
    void pause();
    void togglePlay();
    void stop();
    void seek(qint64 milliseconds);
    void skip(qint64 milliseconds);
    void setSpeed(double factor);
    double speed() const { return m_speed; }
    // 0 to 100.
    void setVolume(int volume);

    // Whether a file's name ends in an audio extension, any letter case:
    // the only files the media player is given.
    static bool isAudioFileName(const QString &path);

    QMediaPlayer *mediaPlayer() const { return m_media; }
    QAudioOutput *mediaOutput() const { return m_mediaOutput; }

Q_SIGNALS:
    // The recording is ready: decoded (with its peaks) or handed on.
    void loaded(bool decoded);
    // A file that is neither decoded here nor audio for the media player:
    // it plays nothing, and message says why.
    void refused(const QString &message);
    void durationChanged(qint64 milliseconds);
    void positionChanged(qint64 milliseconds);
    void stateChanged(RecordingPlayback::State state);

private:
    void takeLoaded(const LoadedRecording &recording);
    // Cancels a decode still running; its result is never taken.
    void dropLoading();
    void handToMediaPlayer();
    bool ensureSink();
    void setState(State state);
    void onSinkState(QAudio::State state);
    void tick();
    qint64 framesToMs(qint64 frames) const;

    QMediaPlayer *m_media;
    QAudioOutput *m_mediaOutput;
    TempoStream *m_stream;
    QAudioSink *m_sink = nullptr;
    QTimer *m_ticker;
    QFutureWatcher<LoadedRecording> *m_watcher = nullptr;
    QUrl m_source;
    QList<quint16> m_peaks;
    State m_state = State::Stopped;
    double m_speed = 1.0;
    int m_volume = 50;
    bool m_loading = false;
    bool m_decoded = false;
    bool m_autoPlay = true;
    bool m_sinkStarted = false;
};
