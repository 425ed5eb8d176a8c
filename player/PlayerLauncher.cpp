/*
 * Tracks at most one player window. open() closes the previous one, creates a new one owned by the
 * main window, forwards its mark signal, starts playback and hands it to the runner, all inside
 * ErrorReport::guarded. seek() reaches only the tracked window.
 */
#include "player/PlayerLauncher.h"

#include "core/ErrorReport.h"
#include "player/Play2Form.h"

PlayerLauncher::PlayerLauncher(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_runner([](TPlay2Form *form) {
        form->show();
        form->activateWindow();
    })
{
}

void PlayerLauncher::setRunner(Runner runner)
{
    m_runner = std::move(runner);
}

TPlay2Form *PlayerLauncher::current() const
{
    return m_open;
}

void PlayerLauncher::open(const PlayerDetails &details, const QString &location)
{
    ErrorReport::guarded([&] {
        // The old form closes before the new one is made, so two never play at once.
        if (m_open)
            m_open->close();
        auto *form = new TPlay2Form(m_window);
        // Closing deletes the form, and m_open, a QPointer, then reads null, so seek() does
        // nothing.
        form->setAttribute(Qt::WA_DeleteOnClose);
        m_open = form;
        connect(form, &TPlay2Form::markRequested, this, &PlayerLauncher::markRequested);
        form->setDetails(details);
        form->play(location);
        m_runner(form);
    });
}

void PlayerLauncher::seek(qint64 milliseconds)
{
    if (m_open)
        m_open->seek(milliseconds);
}
