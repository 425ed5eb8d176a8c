/*
 * Returns the fixed caption as a literal.
 */
#include "core/ApplicationTitle.h"

namespace ApplicationTitle {

QString text()
{
    return QStringLiteral("Vorlan Client - Versão 2.0");
}

} // namespace ApplicationTitle
