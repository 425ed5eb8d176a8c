#include "core/Escreve.h"

#include "core/Win1252.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {
// Unbuffered: the line goes to the system in one write, with no buffer
// allocated and flushed around it.
constexpr QIODevice::OpenMode kAppend
    = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;

// The line and CR LF in Windows-1252, into a buffer kept between lines.
// Latin-1 outside 0x80-0x9F is the same byte in both; anything else takes
// the full encoder.
void encodeLine(QStringView line, QByteArray &bytes)
{
    bytes.resize(line.size() + 2);
    char *out = bytes.data();
    for (const QChar ch : line) {
        const char16_t c = ch.unicode();
        if (c >= 0x100 || (c >= 0x80 && c < 0xA0)) {
            bytes = Win1252::encode(line.toString());
            bytes.append("\r\n", 2);
            return;
        }
        *out++ = char(c);
    }
    *out++ = '\r';
    *out = '\n';
}
} // namespace

void Escreve(const QString &line, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(kAppend))
        return;
    QByteArray bytes;
    encodeLine(line, bytes);
    file.write(bytes);
}

LineAppender::LineAppender(const QString &fileName)
    : m_file(fileName)
#ifndef Q_OS_WIN
    , m_path(QFile::encodeName(fileName))
#endif
{
}

bool LineAppender::append(QStringView line)
{
    if (m_file.isOpen() && !nameStillMeansOpenFile())
        m_file.close();
    if (!m_file.isOpen() && !open())
        return lost();
    encodeLine(line, m_bytes);
    const qint64 size = m_bytes.size();
    qint64 written = m_file.write(m_bytes);
    if (written == size)
        return true;
    // A write cut short (a full disk) sets no error: the rest is tried once,
    // which either completes the line or tells why it cannot be written.
    if (written > 0) {
        const qint64 rest = m_file.write(m_bytes.constData() + written, size - written);
        if (rest == size - written)
            return true;
        written += qMax<qint64>(rest, 0);
    }
    lost();
    // The line is lost whole: no part of it stays to run into the next one.
    if (written > 0)
        m_file.resize(m_file.size() - written);
    // The next line starts from a fresh open, as its own Escreve would.
    m_file.close();
    return false;
}

bool LineAppender::lost()
{
    if (m_linesNotWritten++ == 0) {
        m_firstFailure = m_file.error() != QFileDevice::NoError
            ? m_file.errorString()
            : QStringLiteral("gravação incompleta");
    }
    return false;
}

bool LineAppender::open()
{
    if (!m_file.open(kAppend))
        return false;
#ifndef Q_OS_WIN
    struct stat opened = {};
    if (::fstat(m_file.handle(), &opened) != 0) {
        m_file.close();
        return false;
    }
    m_device = quint64(opened.st_dev);
    m_inode = quint64(opened.st_ino);
#endif
    return true;
}

bool LineAppender::nameStillMeansOpenFile() const
{
#ifdef Q_OS_WIN
    // Windows refuses to delete or rename a file while it is open here.
    return true;
#else
    struct stat named = {};
    return ::stat(m_path.constData(), &named) == 0 && quint64(named.st_dev) == m_device
        && quint64(named.st_ino) == m_inode;
#endif
}
