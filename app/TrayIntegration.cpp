/*
 * Puts the main window behind a system tray icon with a Maximizar/Minimizar/Fechar menu, and turns
 * minimising into hiding once enabled. The constructor wires the menu's actions to restore,
 * minimise and the closeRequested signal, and icon activations to iconActivated. It also filters
 * the window's own events, so a minimise from the title bar goes to the tray as well.
 * Minimise-to-tray stays off until enable() is called, and tray availability is checked again each
 * time it is used.
 */
#include "app/TrayIntegration.h"

#include "app/AppIcon.h"
#include "core/DesignName.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

// The object is a child of the window, so it and its icon go with the window; the menu is also the
// window's child.
TrayIntegration::TrayIntegration(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_icon(new QSystemTrayIcon(this))
    , m_menu(new QMenu(window))
{
    m_icon->setObjectName(QStringLiteral("Tray"));
    m_icon->setToolTip(QStringLiteral("Vorlan Supervisor"));
    m_icon->setIcon(AppIcon::icon());
    named(m_menu, QStringLiteral("PopupMenu1"));
    auto addEntry = [this](const char *name, const QString &text) {
        QAction *a = m_menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QAction *maximizar = addEntry("Maximizar1", QStringLiteral("Maximizar"));
    QAction *minimizar = addEntry("Minimizar1", QStringLiteral("Minimizar"));
    m_menu->addSeparator();
    QAction *fechar = addEntry("Fechar1", QStringLiteral("Fechar"));
    connect(maximizar, &QAction::triggered, this, &TrayIntegration::restore);
    connect(minimizar, &QAction::triggered, this, &TrayIntegration::minimise);
    connect(fechar, &QAction::triggered, this, &TrayIntegration::closeRequested);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIntegration::iconActivated);
    // The filter sees every event of the window, but eventFilter acts only on minimising and never
    // swallows an event.
    window->installEventFilter(this);
}

void TrayIntegration::enable()
{
    // This is set even when no tray exists now; minimisesToTray() asks for a tray each time, and
    // without one minise() falls back to an ordinary minimise.
    m_enabled = true;
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
}

bool TrayIntegration::minimisesToTray() const
{
    return m_enabled && QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIntegration::restoresOn(QSystemTrayIcon::ActivationReason reason)
{
#ifdef Q_OS_WIN
    // On Windows a single click (Trigger) does nothing here; only DoubleClick restores.
    return reason == QSystemTrayIcon::DoubleClick;
#else
    return reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger;
#endif
}

void TrayIntegration::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (restoresOn(reason))
        restore();
}

void TrayIntegration::restore()
{
    // showNormal also clears a minimised or hidden state; raise and then activateWindow put the
    // window on top and give it focus.
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void TrayIntegration::minimise()
{
    // Without a tray icon to click, a hidden window could not be brought back, so it is only
    // minimised.
    if (minimisesToTray())
        m_window->hide();
    else
        m_window->showMinimized();
}

void TrayIntegration::notify(const QString &title, const QString &message)
{
    // The message is shown as a warning for 10000 ms, a time the desktop may shorten or ignore.
    m_icon->showMessage(title, message, QSystemTrayIcon::Warning, 10000);
}

bool TrayIntegration::eventFilter(QObject *watched, QEvent *event)
{
    // Any minimise of the window ends here when the tray is usable, not only one from minimise().
    // The window is the timer's context, so the hide is dropped if the window is gone by then.
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_window->isMinimized()
        && minimisesToTray()) {
        // Hide after the state change has been processed, or the window
        // manager would show it again.
        QTimer::singleShot(0, m_window, [this] { m_window->hide(); });
    }
    // The event goes on to the window unchanged.
    return QObject::eventFilter(watched, event);
}
