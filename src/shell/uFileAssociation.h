// File associations: making the viewer the program that opens picture types, and giving the
// types back. Start-up calls it with mode 1 (take ".jpg" and its friends over again) and the
// "/uninstall" switch with mode 3 (give everything back).
//
// The rules work on the program's own registry (TRegistryStore) with the key and value names
// the association rules are written in; uFileAssociationDesktop projects that registry onto
// what Linux desktops read (mimeapps.list, a desktop entry, shared-mime-info).
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace ostra {

class TRegistryStore;

// ---- Extension lists (without dots) ----

enum TAssocList { alCommon, alRawAndOthers, alCommonAndRaw, alOthers, alAll };
const QStringList &AssocExtensions(TAssocList list);

// The viewer's ProgID for an extension without its dot: "OstraCorvoFile." + ext.
QString ViewerProgID(const QString &ext);
// Icon group of an extension (without its dot, any case): "jpg" for jpeg and its kin, the
// extension itself for those without a group.
QString IconGroup(const QString &ext);

// ---- Registry keys ----

// The per-user choice key of an extension with its dot (FileExts\.ext).
QString FileExtsKey(const QString &ext);
// HKEY_CURRENT_USER\Software\Classes\ followed by `name`.
QString ClassKey(const QString &name);

// ---- The rules, on a registry ----

// The program part of a command line: blanks trimmed, then the quoted first part or the text
// before the first blank.
void ExtractCommandExe(QString &command);

// The registry writes of one take-over; false when ext is empty.
bool RegisterExtension(TRegistryStore &reg, const QString &ext, const QString &command, const QString &icon,
                       const QString &progID);
// Gives one extension back; false when ext is empty.
bool RestoreExtension(TRegistryStore &reg, const QString &ext, const QString &progID, const QString &exePath);

// Where the take-over looks for icon files and whether they exist.
struct TIconFiles {
    QString ProgramFolder;                            // ends with "/"
    std::function<bool(const QString &)> FileExists; // plain files only
};
void TakeOverExtension(TRegistryStore &reg, const QString &exePath, const QString &ext, const TIconFiles &icons);

// The open command a ProgID that the registry does not hold has elsewhere on the system (a
// desktop entry's Exec line); empty when none.
using TForeignCommand = std::function<QString(const QString &progID)>;
// The program file of the command that opens ext (with its dot) now; empty when none.
QString GetOpenCommandExe(const TRegistryStore &reg, const QString &ext, const TForeignCommand &foreign);

// Steps 3 and 4 of the mode table (take over, then give back the viewer's own) on a registry.
void ApplyAssociationMode(TRegistryStore &reg, int mode, const QString &exePath, const TIconFiles &icons,
                          const TForeignCommand &foreign);

// ---- The program's entry points (uFileAssociationDesktop.cpp) ----

// Runs mode 0..3 for the program's own file against the user's registry file and desktop
// folders. False with a reason in errorText (Chinese, for the user) when the registry file
// cannot be read or a file cannot be written; the desktop then keeps its previous state.
bool SetFileAssociations(int mode, QString *errorText = nullptr);

// The program file of the command that opens `ext` (with its dot) now; empty when none.
QString GetOpenCommandExe(const QString &ext);

} // namespace ostra
