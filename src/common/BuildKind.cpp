#include "common/BuildKind.h"

#ifndef OSTRA_VERSION_TEXT
#define OSTRA_VERSION_TEXT "0.0.0.0"
#endif

namespace ostra {

bool IsDevelopmentBuild()
{
#ifdef OSTRA_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

QString BuildKindText() { return IsDevelopmentBuild() ? QStringLiteral("development build") : QString(); }

QString VersionLine()
{
    QString line = QStringLiteral("ostraview ") + QStringLiteral(OSTRA_VERSION_TEXT);
    if (IsDevelopmentBuild()) line += QStringLiteral(" (") + BuildKindText() + QStringLiteral(")");
    return line;
}

} // namespace ostra
