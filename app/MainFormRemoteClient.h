#pragma once

#include <QMainWindow>
#include <memory>

class AccessLogSetup;
class AlarmAnnouncer;
class ArchiveSection;
class ChatSection;
class DailyTallyFile;
class DatabaseWorker;
class EventLog;
class ListeningSection;
class MonitorSection;
class PlayerLauncher;
class QLabel;
class QTabWidget;
class ReportsPage;
class SettingsPage;
class SettingsStore;
class TDM;
class TrayIntegration;
class WallboardWindow;

// The main window: owns the pages and wires the subsystems together. The
// subsystems keep their logic in their own folders.
class TMainFormRemoteClient final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainFormRemoteClient)

public:
    static QString title();

    explicit TMainFormRemoteClient(TDM *dm, QWidget *parent = nullptr);
    ~TMainFormRemoteClient() override;

    // The start-up sequence; returns the step it ended at (16 when complete).
    int FormCreate();

    QTabWidget *pages() const { return m_main; }
    EventLog *eventLog() const { return m_log; }
    SettingsPage *settingsPage() const { return m_settings; }
    MonitorSection *monitor() const { return m_monitor; }
    ListeningSection *listening() const { return m_listening; }
    ChatSection *chat() const { return m_chat; }
    ArchiveSection *archive() const { return m_archive; }
    ReportsPage *reports() const { return m_reports; }
    // Where every statement on the recorder's database runs.
    DatabaseWorker *databaseWorker() const { return m_database; }
    PlayerLauncher *player() const { return m_player; }
    TrayIntegration *tray() const { return m_tray; }
    QLabel *lbResumo() const { return m_lbResumo; }
    AlarmAnnouncer *alarms() const { return m_alarms; }
    DailyTallyFile *tallyFile() const { return m_tallyFile; }
    // The wallboard frmPainel, opened by btPainel and F11.
    WallboardWindow *painel() const { return m_painel.get(); }
    AccessLogSetup *accessLog() const { return m_access; }
    QString programDirectory() const { return m_programDirectory; }
    int windowsVersionClass() const { return m_versionClass; }

    // Fechar1Click: asks, and closes without asking again on Yes.
    void Fechar1Click();

protected:
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery

private:
    void buildPrincipal(QWidget *page);
    void runSteps(int &step);
    void readSettings();
    void readDatabaseTls();
    static QString firstRunMessage(const SettingsStore &store);
    // What start-up adds beside its sequence, whatever step that ended at.
    void startExtras();
    void FormDestroy();

    TDM *m_dm;
    QTabWidget *m_main;
    EventLog *m_log;
    SettingsPage *m_settings;
    MonitorSection *m_monitor;
    ListeningSection *m_listening;
    ChatSection *m_chat;
    DatabaseWorker *m_database;
    ArchiveSection *m_archive;
    PlayerLauncher *m_player;
    ReportsPage *m_reports;
    TrayIntegration *m_tray;
    QLabel *m_lbResumo;
    AlarmAnnouncer *m_alarms;
    DailyTallyFile *m_tallyFile;
    // Top-level on its own, so that the tray's hiding leaves it up.
    std::unique_ptr<WallboardWindow> m_painel;
    AccessLogSetup *m_access;
    QString m_programDirectory;
    int m_versionClass = 0;
    bool m_closeConfirmed = false;
    bool m_destroyed = false;
};
