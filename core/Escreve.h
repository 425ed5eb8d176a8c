#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Appends line and CR LF to fileName (Windows-1252), creating the file when
// it is missing. Every error is swallowed: the caller goes on regardless.
void Escreve(const QString &line, const QString &fileName);

// Escreve for a run of lines to one file, without opening it for each line.
// Every line is still its own write, made when append() is called, so a
// crash or a full disk leaves every earlier line in the file, in order; a
// line lands whole or not at all, a failed line never stops the run, and the
// next line tries again. The file is
// reopened after a failed write, and when its name has come to mean another
// file (deleted, renamed or replaced meanwhile), so that each line lands
// where Escreve would have put it. Nothing is created before the first line.
// Unlike Escreve it keeps count of the lines it lost, and why the first was
// lost, so that the caller can tell the user once at the end.
class LineAppender
{
public:
    explicit LineAppender(const QString &fileName);

    // False when the line, or part of it, did not reach the file.
    bool append(QStringView line);

    int linesNotWritten() const { return m_linesNotWritten; }
    // The system's reason for the first line lost; empty while none was.
    QString firstFailure() const { return m_firstFailure; }

private:
    bool open();
    bool nameStillMeansOpenFile() const;
    bool lost();

    QFile m_file;
    QByteArray m_bytes;
    int m_linesNotWritten = 0;
    QString m_firstFailure;
#ifndef Q_OS_WIN
    QByteArray m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
#endif
};
