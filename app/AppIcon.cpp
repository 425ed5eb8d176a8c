#include "app/AppIcon.h"

namespace AppIcon {

QIcon icon()
{
    // Bitmaps rather than the SVG: drawing an SVG would need Qt's SVG
    // plugin at run time for one picture.
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/vorlan-client-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/icons/vorlan-client-256.png"), QSize(256, 256));
    return icon;
}

} // namespace AppIcon
