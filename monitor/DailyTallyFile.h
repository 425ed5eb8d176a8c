#pragma once

#include <QObject>
#include <QString>

class DailyTally;
class QTimer;

// Keeps today's figures across a restart in a small per-user file beside
// the settings. The file is replaced whole (write, then rename) at most once
// a minute and on exit, so a crash leaves the previous minute's figures.
class DailyTallyFile final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DailyTallyFile)

public:
    static constexpr int kSaveIntervalMs = 60000;
    static constexpr qint64 kMaxBytes = 64 * 1024;

    DailyTallyFile(DailyTally *tally, const QString &path, QObject *parent = nullptr);

    // The file beside a settings store (an INI file path, or on Windows a
    // registry key, in which case the per-user configuration folder).
    static QString pathBeside(const QString &settingsLocation);

    QString path() const { return m_path; }
    QTimer *timer() const { return m_timer; }

    // Takes the figures of a file written today. A damaged or foreign file
    // (not ours, not a regular file, too large) is left alone and reported
    // by one line; a missing one is no news.
    void load();
    // Writes the figures when they changed since the last write; false when
    // the write failed (the figures stay to be written next time).
    bool save();

Q_SIGNALS:
    void logMessage(const QString &message);

private:
    void tick();

    DailyTally *m_tally;
    QString m_path;
    QTimer *m_timer;
};
