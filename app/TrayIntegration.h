#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

// The tray icon "Vorlan Supervisor" with its menu. Minimising the window
// sends it to the tray; where the desktop has no tray the window minimises
// as usual.
class TrayIntegration final : public QObject
{
    Q_OBJECT

public:
    explicit TrayIntegration(QWidget *window);

    // Switches minimise-to-tray on and shows the icon.
    void enable();
    bool minimisesToTray() const;

    QMenu *menu() const { return m_menu; }

    // TrayDblClick and Maximizar1Click: show the window in its normal state
    // (never maximised) and bring it to the front.
    void restore();
    // An activation of the icon; the ones that stand for a double-click restore.
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    // Where the tray reports double-clicks, only a double-click restores; on
    // Linux desktops the tray reports none, and the icon's activation (a
    // click) stands for it.
    static bool restoresOn(QSystemTrayIcon::ActivationReason reason);
    // Minimizar1Click: hide the window and its task-bar button.
    void minimise();

    // A desktop notification from the tray icon (the alarms' while away).
    void notify(const QString &title, const QString &message);

Q_SIGNALS:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QSystemTrayIcon *m_icon;
    QMenu *m_menu;
    bool m_enabled = false;
};
