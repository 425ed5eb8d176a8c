#include "app/AppIcon.h"
#include "app/MainFormRemoteClient.h"
#include "app/MessageBoxPresenter.h"
#include "app/SingleInstance.h"
#include "app/Skin.h"
#include "app/TrayIntegration.h"
#include "core/ErrorReport.h"
#include "core/StallProbe.h"
#include "monitor/TDM.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// --help and --version only print, so they need no display: unless a
// platform was chosen they run offscreen (a shell over ssh has no display).
void printWithoutDisplay(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    bool printing = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-platform" || arg == "--platform")
            return;
        printing = printing || arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v"
            || arg == "--version";
    }
    if (printing)
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// QApplication has already taken Qt's own options (-platform, -style, ...);
// --help-all lists them. Anything else is refused with a message.
void parseCommandLine(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Vorlan Client: cliente do supervisor do gravador de chamadas de 40 canais."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);
}

} // namespace

int main(int argc, char *argv[])
{
    printWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    // The X11 window class and the Wayland app id are the desktop entry's name.
    // No application display name: Linux desktops would append it to every
    // window's title. The windows carry their designed titles themselves.
    QApplication::setApplicationName(QStringLiteral("vorlan-client"));
    QApplication::setApplicationVersion(QStringLiteral(VORLAN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vorlan-client"));
    QApplication::setWindowIcon(AppIcon::icon());
    parseCommandLine(app);
    // Benchmarks measure the window's stalls with VORLAN_STALL_PROBE=<file>.
    StallProbe::fromEnvironment(&app);

    // A second start only brings the running client to the front.
    SingleInstance instance(SingleInstance::defaultKey());
    if (instance.claim() != SingleInstance::Start::First)
        return 0;

    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qt"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    Skin::apply();
    ErrorReport::setPresenter(MessageBoxPresenter::present);

    TDM dm;
    TMainFormRemoteClient window(&dm);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window] { window.tray()->restore(); });
    window.FormCreate();
    window.show();
    return QApplication::exec();
}
