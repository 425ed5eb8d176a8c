/*
 * Builds the main window and wires its subsystems together. The constructor creates the tabs
 * Principal, Configurações, Player and Relatórios, the database worker, tray, access log, alarm
 * announcer and daily tally file. It connects their signals to the event log and to each other.
 * FormCreate runs the numbered start-up sequence in runSteps under ErrorReport's guard, keeps the
 * step it reached, then calls startExtras. The database connection is made off the window's thread
 * while the event log holds later lines. Closing asks for confirmation unless Fechar1Click already
 * did, and FormDestroy shuts the sections down at most once.
 */
#include "app/MainFormRemoteClient.h"

#include "app/AccessLogSetup.h"
#include "app/AlarmAnnouncer.h"
#include "app/AppIcon.h"
#include "app/EventLog.h"
#include "app/PlayerLink.h"
#include "app/TrayIntegration.h"
#include "archive/ArchiveSection.h"
#include "archive/SearchPage.h"
#include "archive/SearchStatement.h"
#include "chat/ChatSection.h"
#include "core/AccessLog.h"
#include "core/ApplicationTitle.h"
#include "core/DesignName.h"
#include "core/ErrorReport.h"
#include "core/HostLookup.h"
#include "core/TimeText.h"
#include "core/VorlanError.h"
#include "core/widgets/Confirmation.h"
#include "database/DatabaseWorker.h"

#include "listen/AudioReceiver.h"
#include "listen/ListeningSection.h"
#include "monitor/AlarmPanel.h"
#include "monitor/AlarmSound.h"
#include "monitor/BoardSummary.h"
#include "monitor/DailyTally.h"
#include "monitor/DailyTallyFile.h"
#include "monitor/MonitorSection.h"
#include "monitor/MyChannels.h"
#include "monitor/StatusPoller.h"
#include "monitor/TDM.h"
#include "monitor/wallboard/WallboardWindow.h"
#include "player/PlayerLauncher.h"
#include "reports/ReportsPage.h"
#include "settings/Conversions.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "settings/StartupSettings.h"
#include "settings/WindowsVersion.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

QString TMainFormRemoteClient::title()
{
    return ApplicationTitle::text();
}

TMainFormRemoteClient::TMainFormRemoteClient(TDM *dm, QWidget *parent)
    : QMainWindow(parent)
    , m_dm(dm)
    , m_main(new QTabWidget(this))
{
    named(this, QStringLiteral("MainFormRemoteClient"));
    setWindowTitle(title());
    resize(961, 795);
    // Centres the window on the primary screen's available area; with no primary screen the window
    // keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    named(m_main, QStringLiteral("main"));
    setCentralWidget(m_main);

    auto *principal = new QWidget(m_main);
    m_log = new EventLog(principal);
    // Monitor, listening and chat build their widgets on the Principal page before buildPrincipal
    // lays them out, so they must be created first.
    m_monitor = new MonitorSection(dm, principal, this);
    m_painel = std::make_unique<WallboardWindow>(m_monitor);
    m_listening = new ListeningSection(principal, this);
    m_chat = new ChatSection(principal, this);
    buildPrincipal(principal);
    m_main->addTab(principal, QStringLiteral("Principal"));

    m_settings = new SettingsPage(m_main);
    // Both editors are built into the settings page's channel group, so the page must exist before
    // these calls.
    m_chat->buildEndpointEditor(m_settings->channelsGroup());
    m_monitor->myChannels()->buildEditor(m_settings->channelsGroup());
    m_main->addTab(m_settings, QStringLiteral("Configurações"));

    m_database = new DatabaseWorker(this);
    // The archive runs its statements on this worker, so the worker is created first.
    m_archive = new ArchiveSection(m_main, this, m_database);
    m_main->addTab(m_archive->page(), QStringLiteral("Player"));
    m_archive->page()->setAccessibleDescription(m_archive->page()->objectName());
    m_player = new PlayerLauncher(this, this);
    PlayerLink::connect(m_archive->searchPage(), m_player);

    // The reports run on the worker's short-statement connection.
    m_reports = new ReportsPage(
        [worker = m_database](QObject *context, ReportsPage::ShortJob job,
                              ReportsPage::ShortDone done) {
            worker->runShort(context, std::move(job), std::move(done));
        },
        m_main);
    m_main->addTab(m_reports, QStringLiteral("Relatórios"));
    // A figure's calls open in the grid of "Player", as after a search.
    connect(m_reports, &ReportsPage::callsRequested, this,
            [this](const QString &condition, const QVariantMap &values) {
                // Switches to the Player tab first. The statement is the search's select list and
                // FROM clause with the figure's condition appended, bound to its values.
                m_main->setCurrentWidget(m_archive->page());
                m_archive->searchPage()->openStatement(
                    SearchStatement::selectList() + SearchStatement::fromClause() + condition,
                    values);
            });

    setWindowIcon(AppIcon::icon());
    m_tray = new TrayIntegration(this);
    // Closing from the tray goes through the same confirmation as Fechar1Click.
    connect(m_tray, &TrayIntegration::closeRequested, this, &TMainFormRemoteClient::Fechar1Click);

    // Three texts of the settings page count at once, not at the next start.
    const QPointer<SettingsPage> page = m_settings;
    const auto chatUser = [page] {
        return page ? page->chatUser() : QString();
    };
    m_listening->setTextSources(chatUser,
                                [page] { return page ? page->serverAddress() : QString(); });
    m_chat->setUserSource(chatUser);
    m_archive->setPathSource([page] { return page ? page->recordingsPath() : QString(); });
    // The access log shares the chat user as its user source and reports its write failures into
    // m_log.
    m_access = new AccessLogSetup(AccessLog::defaultFolder(), m_log, chatUser, m_database, this);
    connect(m_archive->searchPage(), &SearchPage::accessLogRequested, this,
            [this] { m_access->showViewer(this); });

    connect(m_monitor, &MonitorSection::logMessage, m_log, &EventLog::add);
    connect(m_listening, &ListeningSection::logMessage, m_log, &EventLog::add);
    connect(m_chat, &ChatSection::logMessage, m_log, &EventLog::add);
    connect(m_archive, &ArchiveSection::logMessage, m_log, &EventLog::add);
    // Called while the status record is applied, not through a signal, so
    // that a failure here ends the reply's application as a plain error.
    m_monitor->setListeningEnd(
        [this](int channel) { m_listening->ShowListeningState(QString::number(channel), false); });
    connect(m_monitor, &MonitorSection::rowDoubleClicked, this, [this](int channel) {
        // Runs the listen request inside ErrorReport's guard, so a failure is reported there
        // instead of leaving the slot.
        ErrorReport::guarded(
            [&] { m_listening->requestListen(channel, m_monitor->statusText(channel)); });
    });
    connect(m_chat, &ChatSection::callMark, m_monitor, &MonitorSection::setCallMark);
    connect(m_chat, &ChatSection::callMark, m_painel.get(), &WallboardWindow::setCallMark);
    auto *f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(f11, &QShortcut::activated, m_painel.get(), &WallboardWindow::openByUser);

    // Live audio is taken only from the addresses the status polls find for
    // the recorder, renewed with each poll.
    for (const int server : { 1, 2 }) {
        // One connection per server, 1 and 2. Each poller's lookup updates only that server's
        // recorder addresses.
        connect(m_monitor->poller(server)->lookup(), &HostLookup::addressesFound,
                m_listening->audioReceiver(), [this, server](const QList<QHostAddress> &addresses) {
                    m_listening->audioReceiver()->setRecorderAddresses(server, addresses);
                });
    }

    QStatusBar *bar = statusBar();
    named(bar, QStringLiteral("StatusBar1"));
    m_lbResumo = new QLabel(bar);
    named(m_lbResumo, QStringLiteral("lbResumo"));
    m_lbResumo->setTextFormat(Qt::PlainText);
    bar->addWidget(m_lbResumo, 1);
    // Both labels get stretch 1, so they share the bar's width.
    bar->addWidget(m_monitor->myChannels()->buildSummaryLabel(bar), 1);
    BoardSummary *summary = m_monitor->summary();
    // Shows the summary at once, before its first changed signal.
    m_lbResumo->setText(summary->text());
    connect(summary, &BoardSummary::changed, m_lbResumo,
            [this, summary] { m_lbResumo->setText(summary->text()); });
    // A running search tells its seconds beside the summary, which stays.
    auto *searchStatus = new QLabel(bar);
    named(searchStatus, QStringLiteral("lbStatusPesquisa"));
    searchStatus->setTextFormat(Qt::PlainText);
    bar->addPermanentWidget(searchStatus);
    connect(m_archive->searchPage(), &SearchPage::statusChanged, searchStatus, &QLabel::setText);

    m_alarms = new AlarmAnnouncer(this, new AlarmSound(this), this);
    m_alarms->setNotifier(
        [this](const QString &title, const QString &message) { m_tray->notify(title, message); });
    // With "Meus canais" set, the other channels' alarms stay silent.
    m_alarms->setChannelFilter(
        [mine = m_monitor->myChannels()](int channel) { return mine->contains(channel); });
    connect(summary, &BoardSummary::alarmRaised, m_alarms,
            [this](int channel, BoardSummary::Alarm alarm) {
                m_alarms->announce(channel,
                                   alarm == BoardSummary::Alarm::OverTime
                                       ? AlarmAnnouncer::Kind::OverTime
                                       : AlarmAnnouncer::Kind::Idle);
            });
    connect(m_chat, &ChatSection::agentCalled, m_alarms,
            [this](int channel) { m_alarms->announce(channel, AlarmAnnouncer::Kind::AgentCall); });
    // The checkbox switches the chime itself on and off; notifications are not affected.
    connect(m_settings->cbSomAlarme(), &QCheckBox::toggled, m_alarms->sound(),
            &AlarmSound::setEnabled);

    // The tally file lives beside the settings store's location, at the path pathBeside gives.
    m_tallyFile = new DailyTallyFile(m_monitor->tally(),
                                     DailyTallyFile::pathBeside(SettingsStore().location()), this);
    connect(m_tallyFile, &DailyTallyFile::logMessage, m_log, &EventLog::add);
}

TMainFormRemoteClient::~TMainFormRemoteClient()
{
    // FormDestroy sets m_destroyed, so its shutdown steps run at most once.
    FormDestroy();
}

void TMainFormRemoteClient::buildPrincipal(QWidget *page)
{
    auto *layout = new QGridLayout(page);
    // Layout: the board spans row 0, the left column and the chat panel share row 1, and the event
    // log spans row 2, which takes the spare height.
    layout->addWidget(m_monitor->board(), 0, 0, 1, 2);
    auto *left = new QVBoxLayout;
    left->addWidget(m_monitor->alarmPanel());
    left->addWidget(m_listening->panel());
    auto *btPainel = named(new QPushButton(QStringLiteral("Painel"), page), "btPainel");
    btPainel->setToolTip(QStringLiteral("Abre o painel dos canais para um segundo monitor (F11)"));
    connect(btPainel, &QPushButton::clicked, m_painel.get(), &WallboardWindow::openByUser);
    left->addWidget(btPainel, 0, Qt::AlignLeft);
    left->addStretch();
    layout->addLayout(left, 1, 0);
    layout->addWidget(m_chat->panel(), 1, 1);
    layout->addWidget(m_log, 2, 0, 1, 2);
    m_log->setMinimumHeight(150);
    layout->setRowStretch(2, 1);
}

int TMainFormRemoteClient::FormCreate()
{
    int step = 1;
    // step is captured by reference, so after a throw it holds the number of the step that failed.
    // On a first run, runSteps returns early and FormCreate returns 7.
    ErrorReport::guarded([&] { runSteps(step); });
    startExtras();
    return step;
}

void TMainFormRemoteClient::startExtras()
{
    m_settings->loadSomAlarme();
    m_monitor->myChannels()->load();
    if (WallboardWindow::openedLastTime())
        m_painel->open();
    m_tallyFile->load();
    m_tallyFile->timer()->start();
    m_archive->restoreLastSearch();
    // The access copy starts last, after the database values were read in runSteps.
    m_access->startCopy();
}

void TMainFormRemoteClient::runSteps(int &step)
{
    // 1. ProgramDirectory, with a trailing separator.
    m_programDirectory = QDir::toNativeSeparators(QApplication::applicationDirPath());
    // The trailing separator lets callers append file names. Example: "C:/Prog" becomes "C:\Prog\"
    // on Windows.
    if (!m_programDirectory.endsWith(QDir::separator()))
        m_programDirectory += QDir::separator();
    m_listening->setProgramDirectory(m_programDirectory);

    step = 2; // the skin is applied by the entry point before any window exists

    step = 3;
    // The timers start before settings are read, so they run even if a later step throws.
    m_monitor->timerStatus()->start();
    m_monitor->timerStatus2()->start();
    m_log->trimTimer()->start();
    m_monitor->tAtuaLabel()->start();

    step = 4;
    m_listening->setConnected(false);

    step = 5;
    m_versionClass = WindowsVersion::currentClass();
    m_settings->setWindowsVersionClass(m_versionClass);

    step = 6;
    m_tray->enable();

    step = 7;
    const SettingsStore store;
    // A first run is one where neither the user's store key nor any system settings file exists.
    if (!store.keyExists() && SettingsStore::existingSystemLocation().isEmpty()) {
        // First run: nothing to convert yet, so no chain of conversion errors;
        // the user is sent to the page that fills the store instead.
        m_log->add(firstRunMessage(store));
        // The key is created in both branches. On a first run the sequence stops at step 7, before
        // the database connection, intervals and communication are set up.
        store.createKey();
        m_main->setCurrentWidget(m_settings);
        return;
    }
    store.createKey();
    readSettings();

    // Reached only when readSettings did not rethrow a failure.
    readDatabaseTls();

    step = 8;
    // The connection is made off the window's thread: the steps after it
    // (the listeners, the polls) start at once, and their log lines wait
    // behind its line.
    m_log->hold();
    // The callback gets the connection's outcome. release then writes the success line or the
    // failure text first, before the lines logged by the later steps.
    m_archive->connectDatabase(m_log, [log = m_log](bool connected, const QString &failure) {
        log->release(connected ? QStringLiteral("Conectando ao bando de dados.") : failure);
    });

    step = 9;
    const QDate today = QDate::currentDate();
    m_archive->setSearchDates(today.addDays(-1), today);

    step = 10;
    for (int n = 1; n <= 40; ++n) {
        // Channels 1 to 40 all get the same TempoOcioso, read in minutes and converted to
        // milliseconds. Example: 5 gives 300000 ms. 35792 gives 2147520000, above the int maximum,
        // so the loop throws "Integer overflow". A negative value throws "Range check error".
        const qint64 interval
            = qint64(Conversions::toInteger(store.read(QStringLiteral("TempoOcioso")))) * 60000;
        if (interval > std::numeric_limits<int>::max())
            throw VorlanError(QStringLiteral("Integer overflow"));
        if (interval < 0)
            throw VorlanError(QStringLiteral("Range check error"));
        m_monitor->setIdleInterval(n, int(interval));
    }

    step = 11;
    // A TempoMax that does not parse as a time of day leaves the maximum call time unchanged.
    if (const auto maxCall = TimeText::parseTimeOfDay(store.read(QStringLiteral("TempoMax"))))
        m_monitor->setMaxCallTime(*maxCall);

    step = 12; // every read opened and closed the store on its own

    step = 13;
    // The idle timers start only when the idle alarm option is checked.
    if (m_monitor->idleAlarmChecked())
        m_monitor->startIdleTimers();

    step = 14;
    m_log->add(QStringLiteral("Inicializando sistema de comunicação."));
    // The && means a failed audio activation skips the chat server entirely and logs the error
    // line.
    if (m_listening->activateAudio() && m_chat->activateServer())
        m_log->add(QStringLiteral("Sistemas de comunicação inicializados com sucesso."));
    else
        m_log->add(QStringLiteral("Erro ao inicializar sistemas de comunicação."));

    step = 15;
    // Ends on the Principal tab, index 0, even though a first run leaves the settings page in
    // front.
    m_main->setCurrentIndex(0);
    step = 16;
}

QString TMainFormRemoteClient::firstRunMessage(const SettingsStore &store)
{
    QString message = QStringLiteral("Nenhuma configuração encontrada: preencha a página "
                                     "\"Configurações\" (gravada em %1) e reinicie o programa")
                          .arg(QDir::toNativeSeparators(store.location()));
    // Only the first system location is named in the message.
    const QStringList systemFiles = SettingsStore::systemLocations();
    if (!systemFiles.isEmpty())
        message
            += QStringLiteral(", ou peça ao administrador o arquivo %1").arg(systemFiles.first());
    return message + QLatin1Char('.');
}

void TMainFormRemoteClient::readSettings()
{
    // The editors load their values as they are read: an editor's refused
    // store ends the reads there, as a failing read does.
    const StartupSettings settings
        = StartupSettings::read(SettingsStore(), [this](const QString &value, const QString &text) {
              // A value the settings page does not take is offered to the alarm panel.
              if (!m_settings->loadStored(value, text))
                  m_monitor->alarms()->loadStored(value, text);
          });
    // Each section takes what was read before any failure.
    m_listening->configure(settings.listening());
    m_chat->configure(settings.chat());
    m_monitor->configure(settings.monitor());
    if (const auto startWithWindows = settings.startWithWindows())
        m_settings->cbIniciaWindows()->setChecked(*startWithWindows);
    m_archive->configure(settings.database());
    // Rethrowing here skips readDatabaseTls and the rest of runSteps.
    settings.rethrowFailure();
}

void TMainFormRemoteClient::readDatabaseTls()
{
    // Optional values that older stores lack: read after the fixed sequence,
    // and nothing here may end the start-up. A value that cannot be read as
    // text is taken as set, so that TLS fails closed.
    const SettingsStore store;
    auto read = [&](const char *name) {
        try {
            // Each name is read separately, so one failing read still lets the other value be
            // read.
            return store.read(QString::fromLatin1(name));
        } catch (const VorlanError &) {
            return QStringLiteral("?");
        }
    };
    const QString tls = read("TLSBD");
    const QString caFile = read("TLSCABD");
    m_archive->setTls(tls, caFile);
    // The page shows the archive's resulting TLS state, not the raw stored text.
    m_settings->loadTls(m_archive->tlsEnabled(), caFile);
}

void TMainFormRemoteClient::closeEvent(QCloseEvent *event)
{
    // m_closeConfirmed, set by Fechar1Click, skips the second question.
    if (m_closeConfirmed
        || Confirmation::ask(this, QStringLiteral("Deseja realmente finalizar o aplicativo?"))) {
        event->accept();
        // Quits the whole application, so the separate top-level wallboard does not keep it
        // running.
        QApplication::quit();
    } else {
        // Ignoring the event keeps the window open and everything running.
        event->ignore();
    }
}

void TMainFormRemoteClient::Fechar1Click()
{
    if (!Confirmation::ask(this, QStringLiteral("Deseja realmente finalizar o aplicativo?")))
        return;
    m_closeConfirmed = true;
    close();
}

void TMainFormRemoteClient::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Shuts down the archive, chat, listening, monitor and wallboard in turn. The tally's timer is
    // stopped before its final save.
    m_archive->close();
    m_chat->shutdown();
    m_listening->shutdown();
    m_monitor->shutdown();
    m_painel->closeForShutdown();
    m_log->trimTimer()->stop();
    m_tallyFile->timer()->stop();
    m_tallyFile->save();
}
