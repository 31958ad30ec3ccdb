/*
 * Runs the association restore, mode 3 of SetFileAssociations, under a QCoreApplication only, so
 * no display connection is needed.
 */
#include "app/StartupUninstall.h"

#include "shell/uFileAssociation.h"
#include "viewer/window/uViewTrace.h"

#include <QCoreApplication>

#include <cstdio>

namespace ostra {

int RunUninstall(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ViewTrace(QStringLiteral("uninstall"));
    QString why;
    if (SetFileAssociations(3, &why)) return 0;
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    return 1;
}

} // namespace ostra
