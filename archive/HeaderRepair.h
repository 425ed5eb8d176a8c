#pragma once

#include <QFile>
#include <QString>

// The file that "Verifica Arquivo" repairs, opened only when it is the
// recording itself: a regular file, not a link, pipe, device or folder,
// under 4 GiB. The header is then written in place, so the file keeps its
// owner, mode, hard links and every byte after the header. Checking and
// writing are two steps: a file that changed size in between is still
// being recorded and is left alone.
class HeaderRepair final
{
    Q_DISABLE_COPY_MOVE(HeaderRepair)

public:
    static constexpr qint64 kHeaderSize = 44;
    // The RIFF sizes are 32-bit: from here on they cannot hold the length.
    static constexpr qint64 kTooLarge = qint64(1) << 32;

    // Checks and opens the file; throws VorlanError with the reason when it
    // is no recording that can be repaired, changing nothing.
    explicit HeaderRepair(const QString &path);
    ~HeaderRepair();

    // The length found by the check.
    qint64 size() const { return m_size; }

    // Writes the 44-byte header sized for the length found by the check and
    // flushes it to disk; a file shorter than the header grows to 44 bytes.
    // Throws VorlanError, with the file as it was, when the file changed
    // size since the check or the write fails.
    void writeHeader();

private:
    QByteArray readHead();
    bool writeHead(const QByteArray &bytes);
    bool flushToDisk();
    qint64 currentSize();
    void restore(const QByteArray &head);

    QString m_path;
    QString m_error;
    QFile m_file;
    qint64 m_size = 0;
};
