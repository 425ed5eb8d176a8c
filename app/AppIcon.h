#pragma once

#include <QIcon>

// The program's picture, the one its desktop entry installs in the icon
// theme: the main window, the other windows and the tray icon show it.
namespace AppIcon {

QIcon icon();

} // namespace AppIcon
