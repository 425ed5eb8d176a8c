#pragma once

#include <QString>

// "Vorlan Client - Versão 2.0": the main window's caption and the title of
// every message box. Set on the windows themselves rather than as the
// application's display name, which Linux desktops append to every other
// window's title.
namespace ApplicationTitle {

QString text();

} // namespace ApplicationTitle
