/*
 * Applies the association rules to a TRegistryStore. Taking an extension over writes the viewer's
 * ProgID into its per-user choice key and its class key, first saving any other owner in backup
 * values; giving it back restores from those backups. ApplyAssociationMode picks the lists for a
 * mode, and TakeOverExtension chooses an icon before calling RegisterExtension. RestoreExtension
 * is called only for types whose current open command runs exePath.
 */
#include "shell/uFileAssociation.h"

#include "platform/RegistryStore.h"

namespace ostra {

namespace {

// Literals, not objects: other files' static objects are made from these keys.
#define OSTRA_FILE_EXTS "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\"
#define OSTRA_CLASS_ROOT "HKEY_CURRENT_USER\\Software\\Classes\\"
const QString kClassRoot = QStringLiteral(OSTRA_CLASS_ROOT);
const QString kUserChoice = QStringLiteral("\\UserChoice");
const QString kOpenCommand = QStringLiteral("\\shell\\open\\command");
const QString kProgid = QStringLiteral("Progid");
// Take-over writes these backup values beside the owner values, and restore reads and then deletes
// them.
const QString kProgidBak = QStringLiteral("ProgidOstraBak");
const QString kProgidBak2 = QStringLiteral("ProgidOstraBak2");
const QString kClassBak = QStringLiteral("OstraBakCorvo");

QStringList Split(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(','));
}

// Adds the dot only when it is missing, so either form may be passed.
QString Dotted(const QString &ext)
{
    return ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
}

// The restore gives back a fixed ProgID for the common types where the system has its own photo
// viewer registered under a known name. A Linux desktop has no such name: the backups are used,
// and an empty backup leaves the system's default in force.
QString ForcedRestoreProgID()
{
    return {};
}

// Per-user choice take-over on K.
void TakeOverUserChoice(TRegistryStore &reg, const QString &k, const QString &progID)
{
    // A Progid naming another program is saved before it is replaced, so a repeated take-over does
    // not back up the viewer's own ID. old then holds the UserChoice Progid when that subkey
    // exists, or otherwise still the parent's, and it goes to the second backup only if the parent
    // key exists. Deleting the subkey first leaves only the new Progid in it.
    QString old;
    if (reg.KeyExists(k)) {
        old = reg.ReadString(k, kProgid);
        if (!old.isEmpty() && old != progID) reg.WriteString(k, kProgidBak, old);
        reg.WriteString(k, kProgid, progID);
    }
    if (reg.KeyExists(k + kUserChoice)) old = reg.ReadString(k + kUserChoice, kProgid);
    if (!old.isEmpty() && old != progID && reg.KeyExists(k)) reg.WriteString(k, kProgidBak2, old);
    reg.DeleteKey(k + kUserChoice);
    reg.WriteString(k + kUserChoice, kProgid, progID);
}

void TakeOverClass(TRegistryStore &reg, const QString &ext, const QString &command, const QString &icon,
                   const QString &progID)
{
    const QString extKey = kClassRoot + ext;
    reg.CreateKey(extKey);
    // The extension key's default value names its class.
    const QString old = reg.ReadString(extKey, {});
    if (!old.isEmpty() && old != progID) reg.WriteString(extKey, kClassBak, old);
    reg.WriteString(extKey, {}, progID);
    // Without the previous owner's DDE open the shell uses the command line.
    if (!old.isEmpty()) reg.DeleteKey(kClassRoot + old + QStringLiteral("\\shell\\open\\ddeexec"));
    // ",0" is added unless the icon already holds a ",". A command holding "," is taken as
    // complete and just gets " %1"; otherwise /opt/v becomes "/opt/v" "%1".
    reg.WriteString(kClassRoot + progID + QStringLiteral("\\DefaultIcon"), {},
                    icon.contains(QLatin1Char(',')) ? icon : icon + QStringLiteral(",0"));
    reg.WriteString(kClassRoot + progID + kOpenCommand, {},
                    command.contains(QLatin1Char(','))
                        ? command + QStringLiteral(" %1")
                        : QLatin1Char('"') + command + QStringLiteral("\" \"%1\""));
}

void RestoreUserChoice(TRegistryStore &reg, const QString &k, const QString &progID)
{
    // When ForcedRestoreProgID is not empty, it replaces both backups.
    const QString forced = ForcedRestoreProgID();
    QString text;
    if (reg.KeyExists(k)) {
        text = forced.isEmpty() ? reg.ReadString(k, kProgidBak) : forced;
        if (!text.isEmpty()) {
            reg.DeleteValue(k, kProgidBak);
            // With nothing backed up the key keeps the viewer's "Progid".
            if (text != progID) reg.WriteString(k, kProgid, text);
        }
        text = forced.isEmpty() ? reg.ReadString(k, kProgidBak2) : forced;
        reg.DeleteValue(k, kProgidBak2);
    }
    // The subkey is always removed, and it is recreated only from a non-empty second backup that
    // is not the viewer's ID. With the parent key missing, text stays empty, so the subkey is just
    // removed.
    reg.DeleteKey(k + kUserChoice);
    if (!text.isEmpty() && text != progID) reg.WriteString(k + kUserChoice, kProgid, text);
}

void RestoreClass(TRegistryStore &reg, const QString &ext, const QString &exePath)
{
    const QString extKey = kClassRoot + ext;
    if (!reg.KeyExists(extKey)) return;
    const QString current = reg.ReadString(extKey, {});
    if (current.isEmpty()) return;
    // The class's open command is cut to its program part and compared with exePath, ignoring
    // case.
    QString command = reg.ReadString(kClassRoot + current + kOpenCommand, {});
    ExtractCommandExe(command);
    // Only the viewer's own registration is taken down; another program's stays.
    if (command.compare(exePath, Qt::CaseInsensitive) != 0) return;
    const QString text = reg.ReadString(extKey, kClassBak);
    reg.DeleteValue(extKey, kClassBak);
    // The saved owner, or an empty value when none was saved, becomes the default again before the
    // viewer's class key is deleted.
    reg.WriteString(extKey, {}, text);
    reg.DeleteKey(kClassRoot + current);
}

} // namespace

const QStringList &AssocExtensions(TAssocList list)
{
    // Function-local statics are built on the first call and live for the whole run, so the
    // returned references stay valid. alAll is the common list, then raw, then others.
    static const QStringList common = Split("jpg,jpeg,jpe,jif,jfif,thm,tbi,bmp,dib,rle,gif,png,tif,tiff,fax,g3f,"
                                            "g3n,swf,psd,pdd");
    static const QStringList raw = Split("cr2,crw,nef,nrw,arw,srf,sr2,orf,pef,raf,rw2,raw,bay,dcr,kdc,mrw,o32,"
                                         "x3f,erf,mef,dng,mos,fff,cs1,3fr");
    static const QStringList others = Split("psp,tga,targa,pcx,dcx,pbm,pgm,ppm,pcd,sgi,bw,rgb,rgba,wmf,emf,ico,"
                                            "cur,wbmp,wbm");
    static const QStringList rawAndOthers = raw + others;
    static const QStringList commonAndRaw = common + raw;
    static const QStringList all = commonAndRaw + others;
    switch (list) {
    case alCommon: return common;
    case alRawAndOthers: return rawAndOthers;
    case alCommonAndRaw: return commonAndRaw;
    case alOthers: return others;
    case alAll: break;
    }
    return all;
}

QString ViewerProgID(const QString &ext)
{
    return QStringLiteral("OstraCorvoFile.") + ext;
}

QString IconGroup(const QString &ext)
{
    struct TGroup {
        const char *Name;
        const char *Extensions;
    };
    static const TGroup groups[] = {
        {"bmp", "bmp,dib,rle"},
        {"jpg", "jpg,jpeg,jpe,jif,jfif,thm,tbi"},
        {"tga", "tga,targa"},
        {"tif", "tif,tiff,fax,g3f,g3n"},
        {"pxm", "ppm,pbm,pgm"},
        {"wbmp", "wbmp,wbm"},
        {"sgi", "sgi,bw,rgb,rgba"},
        {"psd", "psd,pdd"},
        {"raw", "crw,cr2,srf,sr2,arw,nef,nrw,mrw,orf,pef,dng,raf,raw,dcr,kdc,o32,bay,x3f,rw2,erf,mef,mos,fff,cs1"},
    };
    // The lower-cased extension is looked up group by group, and the first matching group's name
    // wins. "PCX", which is in no group, gives "pcx", and TakeOverExtension uses that as an icon
    // file name.
    const QString lower = ext.toLower();
    for (const TGroup &g : groups)
        if (Split(g.Extensions).contains(lower)) return QString::fromLatin1(g.Name);
    return lower;
}

QString FileExtsKey(const QString &ext)
{
    return QStringLiteral(OSTRA_FILE_EXTS) + Dotted(ext);
}

QString ClassKey(const QString &name)
{
    return QStringLiteral(OSTRA_CLASS_ROOT) + name;
}

void ExtractCommandExe(QString &command)
{
    // Without the end mark the whole rest is kept. Example: "/opt/v" "%1" and /opt/v %1 both give
    // /opt/v.
    command = command.trimmed();
    if (command.isEmpty()) return;
    QChar endMark = QLatin1Char(' ');
    if (command.startsWith(QLatin1Char('"'))) {
        command.remove(0, 1);
        endMark = QLatin1Char('"');
    }
    const qsizetype end = command.indexOf(endMark);
    if (end >= 0) command.truncate(end);
}

bool RegisterExtension(TRegistryStore &reg, const QString &ext, const QString &command, const QString &icon,
                       const QString &progID)
{
    if (ext.isEmpty()) return false;
    const QString dotted = Dotted(ext);
    TakeOverUserChoice(reg, FileExtsKey(dotted), progID);
    // An empty icon falls back to the command.
    TakeOverClass(reg, dotted, command, icon.isEmpty() ? command : icon, progID);
    return true;
}

bool RestoreExtension(TRegistryStore &reg, const QString &ext, const QString &progID, const QString &exePath)
{
    if (ext.isEmpty()) return false;
    const QString dotted = Dotted(ext);
    RestoreUserChoice(reg, FileExtsKey(dotted), progID);
    RestoreClass(reg, dotted, exePath);
    return true;
}

void TakeOverExtension(TRegistryStore &reg, const QString &exePath, const QString &ext, const TIconFiles &icons)
{
    // The ProgID and icon group use the bare extension; RegisterExtension adds the dot back for
    // the keys.
    const QString bare = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
    const QString folder = icons.ProgramFolder + QStringLiteral("icon/");
    QString icon = folder + IconGroup(bare) + QStringLiteral(".ico");
    // Fallback order: the group's icon, then none.ico, then the program file.
    if (!icons.FileExists(icon)) icon = folder + QStringLiteral("none.ico");
    if (!icons.FileExists(icon)) icon = exePath;
    RegisterExtension(reg, bare, exePath, icon, ViewerProgID(bare));
}

QString GetOpenCommandExe(const TRegistryStore &reg, const QString &ext, const TForeignCommand &foreign)
{
    // Rejects an empty extension or a lone dot.
    if (ext.size() < 2) return {};
    // The UserChoice Progid wins over the class key's default.
    QString progID = reg.ReadString(FileExtsKey(ext) + kUserChoice, kProgid);
    if (progID.isEmpty() && reg.KeyExists(kClassRoot + ext)) progID = reg.ReadString(kClassRoot + ext, {});
    if (progID.isEmpty()) return {};
    const QString commandKey = kClassRoot + progID + kOpenCommand;
    // A class without an open command key is handed to foreign; with no callback the command is
    // empty.
    QString command = reg.KeyExists(commandKey) ? reg.ReadString(commandKey, {}) : foreign ? foreign(progID) : QString();
    ExtractCommandExe(command);
    return command;
}

void ApplyAssociationMode(TRegistryStore &reg, int mode, const QString &exePath, const TIconFiles &icons,
                          const TForeignCommand &foreign)
{
    static const QStringList none;
    const QStringList *take = &none;
    const QStringList *giveBack = &none;
    // Mode 0 takes common and gives back raw and others, 1 takes common and raw and gives back
    // others, 2 takes all, and 3 only gives back; other modes do nothing.
    switch (mode) {
    case 0: take = &AssocExtensions(alCommon); giveBack = &AssocExtensions(alRawAndOthers); break;
    case 1: take = &AssocExtensions(alCommonAndRaw); giveBack = &AssocExtensions(alOthers); break;
    case 2: take = &AssocExtensions(alAll); break;
    case 3: giveBack = &AssocExtensions(alAll); break;
    default: return;
    }
    for (const QString &ext : *take) TakeOverExtension(reg, exePath, ext, icons);
    // Take-over runs first. A listed type is given back only when its open command runs exePath,
    // ignoring case, so types another program now opens are left alone.
    for (const QString &ext : *giveBack)
        if (GetOpenCommandExe(reg, QLatin1Char('.') + ext, foreign).compare(exePath, Qt::CaseInsensitive) == 0)
            RestoreExtension(reg, ext, ViewerProgID(ext), exePath);
}

} // namespace ostra
