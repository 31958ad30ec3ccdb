// How the association registry reaches a Linux desktop.
//
// - FileExts\.ext\UserChoice "Progid" is the "[Default Applications]" entry of the extension's
//   MIME type in $XDG_CONFIG_HOME/mimeapps.list: read from there before the rules run, written
//   back after them. The viewer's ProgIDs stand for its desktop entry; any other ProgID is a
//   desktop id. No entry means no UserChoice key (the system's default applies).
// - Classes\OstraCorvoFile.ext (with its open command) exists while the viewer owns ".ext"; a
//   per-user desktop entry for the viewer lists the MIME types of those extensions, and a
//   shared-mime-info package gives the ones the system does not know a type of our own.
// - Everything else (backups, class defaults) lives only in the registry file.
#pragma once
#include "shell/uFileAssociation.h"

#include <QString>
#include <QStringList>

namespace ostra {

struct TAssocEnvironment {
    QString ExePath;       // the program's own file
    QString ProgramFolder; // ends with "/"
    QString SettingsFile;  // where "Common"/"ValidJpg" is written
    QString RegistryFile;
    QString ConfigHome;    // $XDG_CONFIG_HOME
    QString DataHome;      // $XDG_DATA_HOME
    QStringList DataDirs;  // $XDG_DATA_DIRS
};
TAssocEnvironment AssocEnvironmentFromProcess();

bool SetFileAssociationsIn(const TAssocEnvironment &env, int mode, QString *errorText);
QString GetOpenCommandExeIn(const TAssocEnvironment &env, const QString &ext);

// The extension's MIME type as the system knows it, or a type of our own.
QString ExtensionMimeType(const QString &ext);

} // namespace ostra
