#include "player/RecordingPlayback.h"

#include "player/TempoStream.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QDir>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcPlayback, "vorlan.archive.playback")

namespace {
// Lowers the priority of the pool thread that decodes, for as long as it
// does: on a busy machine the window's own thread must win the processor.
class BackgroundPriority final
{
public:
    BackgroundPriority()
    {
#ifdef Q_OS_WIN
        m_before = GetThreadPriority(GetCurrentThread());
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
        // On Linux a nice value belongs to the thread named by its id.
        m_before = getpriority(PRIO_PROCESS, id_t(gettid()));
        setpriority(PRIO_PROCESS, id_t(gettid()), qMin(m_before + 5, 19));
#endif
    }
    ~BackgroundPriority()
    {
#ifdef Q_OS_WIN
        SetThreadPriority(GetCurrentThread(), m_before);
#else
        // Raising it back may be refused without privileges; the pool
        // thread then stays polite, which is harmless.
        setpriority(PRIO_PROCESS, id_t(gettid()), m_before);
#endif
    }
    Q_DISABLE_COPY_MOVE(BackgroundPriority)

private:
    int m_before = 0;
};

// Giving a long recording's samples back to the system took a quarter of a
// second for 256 MB on a busy machine: large ones go back on a pool thread.
constexpr qsizetype kReleaseHereBytes = 4 * 1024 * 1024;

void releaseOffThread(QByteArray pcm)
{
    if (pcm.size() < kReleaseHereBytes)
        return;
    QThreadPool::globalInstance()->start([pcm = std::move(pcm)]() mutable { pcm = QByteArray(); });
}

void loadPolitely(QPromise<LoadedRecording> &promise, const QString &path, int peakColumns)
{
    const BackgroundPriority background;
    // Another recording opened, or the window closed: the decode stops at
    // the next piece and lets its memory go.
    LoadedRecording loaded
        = RecordingLoader::load(path, peakColumns, [&promise] { return promise.isCanceled(); });
    if (!promise.isCanceled())
        promise.addResult(std::move(loaded));
}
} // namespace

bool RecordingPlayback::isAudioFileName(const QString &path)
{
    static const QStringList extensions { QStringLiteral(".wav"),  QStringLiteral(".mp3"),
                                          QStringLiteral(".ogg"),  QStringLiteral(".opus"),
                                          QStringLiteral(".flac"), QStringLiteral(".gsm") };
    return std::any_of(extensions.cbegin(), extensions.cend(), [&](const QString &extension) {
        return path.endsWith(extension, Qt::CaseInsensitive);
    });
}

RecordingPlayback::RecordingPlayback(QObject *parent)
    : QObject(parent)
    , m_media(new QMediaPlayer(this))
    , m_mediaOutput(new QAudioOutput(this))
    , m_stream(new TempoStream(this))
    , m_ticker(new QTimer(this))
{
    m_media->setAudioOutput(m_mediaOutput);
    m_mediaOutput->setVolume(m_volume / 100.0f);
    m_media->setLoops(1);
    m_ticker->setInterval(kTickMs);
    connect(m_ticker, &QTimer::timeout, this, &RecordingPlayback::tick);

    connect(m_media, &QMediaPlayer::durationChanged, this, [this](qint64 d) {
        if (!m_decoded)
            Q_EMIT durationChanged(d);
    });
    connect(m_media, &QMediaPlayer::positionChanged, this, [this](qint64 p) {
        if (!m_decoded)
            Q_EMIT positionChanged(p);
    });
    connect(m_media, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState s) {
                if (m_decoded)
                    return;
                setState(s == QMediaPlayer::PlayingState      ? State::Playing
                             : s == QMediaPlayer::PausedState ? State::Paused
                                                              : State::Stopped);
            });
    // A location the media player cannot open plays nothing and says nothing.
    connect(m_media, &QMediaPlayer::errorOccurred, this, [this] {
        if (!m_decoded)
            setState(State::Stopped);
    });
}

RecordingPlayback::~RecordingPlayback()
{
    dropLoading();
    stop();
    releaseOffThread(m_stream->takePcm());
}

void RecordingPlayback::dropLoading()
{
    if (!m_watcher)
        return;
    m_watcher->disconnect(this);
    // Decoded but not yet taken: its samples go the same way as taken ones.
    QFuture<LoadedRecording> future = m_watcher->future();
    if (future.isFinished() && !future.isCanceled() && future.resultCount() > 0)
        releaseOffThread(future.takeResult().pcm);
    m_watcher->cancel();
    m_watcher->deleteLater();
    m_watcher = nullptr;
    m_loading = false;
}

void RecordingPlayback::open(const QString &location, int peakColumns, bool autoPlay)
{
    stop();
    dropLoading();
    releaseOffThread(m_stream->takePcm());
    m_decoded = false;
    m_peaks.clear();
    m_autoPlay = autoPlay;
    m_source.clear();
    if (location.isEmpty())
        return;
    // A file path may hold "://" in a folder's name: it is still a file.
    const bool address
        = !QDir::isAbsolutePath(location) && location.contains(QStringLiteral("://"));
    m_source = address ? QUrl(location) : QUrl::fromLocalFile(location);
    if (!m_source.isLocalFile()) {
        handToMediaPlayer();
        return;
    }
    m_loading = true;
    m_watcher = new QFutureWatcher<LoadedRecording>(this);
    connect(m_watcher, &QFutureWatcher<LoadedRecording>::finished, this, [this] {
        m_loading = false;
        if (m_watcher->future().resultCount() == 0)
            return;
        // Taken out of the future, so that the samples have one owner.
        LoadedRecording loaded = m_watcher->future().takeResult();
        takeLoaded(loaded);
    });
    m_watcher->setFuture(
        QtConcurrent::run<LoadedRecording>(&loadPolitely, m_source.toLocalFile(), peakColumns));
}

void RecordingPlayback::takeLoaded(const LoadedRecording &recording)
{
    if (recording.status == LoadedRecording::Status::Refused) {
        // Not a plain file: the media player would follow the link or hang
        // on the FIFO, so it plays nothing, as a location that cannot open.
        Q_EMIT loaded(false);
        return;
    }
    if (!recording.decoded) {
        // The platform's player reads playlists and much else besides, which
        // may send it to addresses a file names: only audio goes to it.
        if (!isAudioFileName(m_source.toLocalFile())) {
            // Nothing there: it plays nothing, and says nothing, as any
            // location that cannot be opened.
            if (recording.status != LoadedRecording::Status::Missing)
                Q_EMIT refused(QStringLiteral("O arquivo %1 não é um arquivo de áudio.")
                                   .arg(QDir::toNativeSeparators(m_source.toLocalFile())));
            Q_EMIT loaded(false);
            return;
        }
        handToMediaPlayer();
        return;
    }
    m_decoded = true;
    m_peaks = recording.peaks;
    m_stream->setPcm(recording.pcm, recording.sampleRate, recording.channels);
    m_stream->setTempo(m_speed);
    Q_EMIT durationChanged(duration());
    Q_EMIT positionChanged(0);
    Q_EMIT loaded(true);
    if (m_autoPlay)
        play();
}

void RecordingPlayback::handToMediaPlayer()
{
    m_media->setPlaybackRate(m_speed);
    m_media->setSource(m_source);
    Q_EMIT loaded(false);
    if (m_autoPlay)
        m_media->play();
}

qint64 RecordingPlayback::duration() const
{
    return m_decoded ? framesToMs(m_stream->frames()) : m_media->duration();
}

qint64 RecordingPlayback::framesToMs(qint64 frames) const
{
    return frames * 1000 / qMax(1, m_stream->sampleRate());
}

qint64 RecordingPlayback::position() const
{
    if (!m_decoded)
        return m_media->position();
    if (m_state == State::Stopped && m_stream->isFinished())
        return duration();
    qint64 frame = m_stream->sourceFrame();
    if (m_sink && m_sinkStarted) {
        // What the sink still holds has been read but not heard; only what
        // was read since the last seek counts, the rest is the old place.
        const qint64 frameBytes = qint64(sizeof(qint16)) * m_stream->channels();
        const qint64 queued
            = qMax<qint64>(0, m_sink->bufferSize() - m_sink->bytesFree()) / frameBytes;
        frame -= qint64(double(qMin(queued, m_stream->framesReadSinceSeek())) * m_speed);
    }
    return qBound<qint64>(0, framesToMs(frame), duration());
}

void RecordingPlayback::play()
{
    if (!m_decoded) {
        if (!m_media->source().isEmpty())
            m_media->play();
        return;
    }
    if (m_state == State::Playing)
        return;
    if (m_stream->isFinished())
        m_stream->seekFrame(0);
    if (ensureSink()) {
        if (!m_sinkStarted) {
            m_sink->setBufferSize(
                qsizetype(m_sink->format().bytesForDuration(kSinkBufferMicroseconds)));
            m_sink->start(m_stream);
            m_sinkStarted = m_sink->state() != QAudio::StoppedState;
            if (!m_sinkStarted)
                qCWarning(lcPlayback) << "cannot open an audio stream, error" << m_sink->error();
        } else {
            m_sink->resume();
            Q_EMIT m_stream->readyRead();
        }
    }
    setState(State::Playing);
    m_ticker->start();
}

void RecordingPlayback::pause()
{
    if (!m_decoded) {
        m_media->pause();
        return;
    }
    if (m_state != State::Playing)
        return;
    if (m_sink && m_sinkStarted)
        m_sink->suspend();
    m_ticker->stop();
    setState(State::Paused);
    Q_EMIT positionChanged(position());
}

void RecordingPlayback::togglePlay()
{
    if (m_state == State::Playing)
        pause();
    else
        play();
}

void RecordingPlayback::stop()
{
    m_ticker->stop();
    if (m_sink) {
        m_sink->stop();
        m_sinkStarted = false;
    }
    m_media->stop();
    setState(State::Stopped);
}

void RecordingPlayback::seek(qint64 milliseconds)
{
    if (!m_decoded) {
        const qint64 d = m_media->duration();
        m_media->setPosition(qBound<qint64>(0, milliseconds, d > 0 ? d : milliseconds));
        return;
    }
    const qint64 frame
        = qBound<qint64>(0, milliseconds, duration()) * m_stream->sampleRate() / 1000;
    m_stream->seekFrame(frame);
    Q_EMIT positionChanged(position());
}

void RecordingPlayback::skip(qint64 milliseconds)
{
    seek(position() + milliseconds);
}

void RecordingPlayback::setSpeed(double factor)
{
    if (factor <= 0)
        return;
    m_speed = factor;
    m_stream->setTempo(factor);
    if (!m_decoded)
        m_media->setPlaybackRate(factor);
}

void RecordingPlayback::setVolume(int volume)
{
    m_volume = qBound(0, volume, 100);
    m_mediaOutput->setVolume(m_volume / 100.0f);
    if (m_sink)
        m_sink->setVolume(m_volume / 100.0);
}

bool RecordingPlayback::ensureSink()
{
    QAudioFormat format;
    format.setSampleRate(m_stream->sampleRate());
    format.setChannelCount(m_stream->channels());
    format.setSampleFormat(QAudioFormat::Int16);
    if (m_sink && m_sink->format() == format)
        return true;
    if (m_sink) {
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
        m_sinkStarted = false;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    m_sink = new QAudioSink(device, format, this);
    m_sink->setVolume(m_volume / 100.0);
    connect(m_sink, &QAudioSink::stateChanged, this, &RecordingPlayback::onSinkState);
    return true;
}

void RecordingPlayback::onSinkState(QAudio::State state)
{
    // The sink ran dry at the end: the recording has been played.
    if (state == QAudio::IdleState && m_stream->isFinished() && m_state == State::Playing) {
        m_ticker->stop();
        setState(State::Stopped);
        Q_EMIT positionChanged(duration());
    }
}

void RecordingPlayback::tick()
{
    Q_EMIT positionChanged(position());
    // Without a sound device nothing pulls the stream: it simply stays put.
}

void RecordingPlayback::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
