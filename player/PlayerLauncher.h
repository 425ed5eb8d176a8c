#pragma once

#include "core/PlayerDetails.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class TPlay2Form;

// Opens the player window for a recording someone asked to hear, one at a
// time: a new recording replaces the one playing. The search page asks by a
// signal and the main window connects the two, so neither the archive nor
// the player includes the other.
class PlayerLauncher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayerLauncher)

public:
    using Runner = std::function<void(TPlay2Form *form)>;

    // The player windows are children of window, closed and deleted with it.
    explicit PlayerLauncher(QWidget *window, QObject *parent = nullptr);

    // Seam: how an opened player is shown (shown and raised by default).
    void setRunner(Runner runner);
    TPlay2Form *current() const;

public Q_SLOTS:
    void open(const PlayerDetails &details, const QString &location);
    void seek(qint64 milliseconds);

Q_SIGNALS:
    // "Marcar" in the open player.
    void markRequested(qint64 milliseconds);

private:
    QPointer<QWidget> m_window;
    Runner m_runner;
    QPointer<TPlay2Form> m_open;
};
