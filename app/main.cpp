#include "app/ErrorReport.h"
#include "app/MainFormRemoteClient.h"
#include "app/MessageBoxPresenter.h"
#include "app/SingleInstance.h"
#include "app/Skin.h"
#include "app/TrayIntegration.h"
#include "monitor/TDM.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // A second start only brings the running client to the front.
    SingleInstance instance(SingleInstance::defaultKey());
    if (instance.claim() != SingleInstance::Start::First)
        return 0;

    // No application display name: Linux desktops would append it to every
    // window's title. The windows carry their designed titles themselves.
    QApplication::setApplicationName(QStringLiteral("vorlan-client"));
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
