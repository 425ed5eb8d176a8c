#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Appends line and CR LF to fileName (Windows-1252), creating the file when
// it is missing. Every error is swallowed: the caller goes on regardless.
void Escreve(const QString &line, const QString &fileName);

// Escreve for a run of lines to one file, without opening it for each line.
// Every line is still its own write, made when append() is called, so a
// crash or a full disk leaves every earlier line in the file, in order; every
// error is still swallowed, and the next line tries again. The file is
// reopened after a failed write, and when its name has come to mean another
// file (deleted, renamed or replaced meanwhile), so that each line lands
// where Escreve would have put it. Nothing is created before the first line.
class LineAppender
{
public:
    explicit LineAppender(const QString &fileName);

    void append(QStringView line);

private:
    bool open();
    bool nameStillMeansOpenFile() const;

    QFile m_file;
    QByteArray m_bytes;
#ifndef Q_OS_WIN
    QByteArray m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
#endif
};
