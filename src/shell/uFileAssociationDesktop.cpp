/*
 * Keeps the program's association registry file and the desktop's own files in step.
 * SetFileAssociationsIn loads the registry and reads mimeapps.list. It copies each extension's
 * current default application into UserChoice keys, runs the shared association rules and saves
 * the registry. It then writes the desktop entry and MIME package, and finally writes the
 * UserChoice values back to mimeapps.list. GetOpenCommandExeIn performs the same pull for a single
 * extension in memory only, so its answer follows the desktop's current default. Each file is
 * rewritten only when its text differs, and the helper tools run only after such a change.
 */
#include "shell/uFileAssociationDesktop.h"

#include "common/uQuellMirelLib.h"
#include "platform/AtomicFile.h"
#include "platform/RegistryStore.h"
#include "settings/rkQuickIni.h"
#include "shell/DesktopMimeApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace ostra {

namespace {

// Appended to FileExtsKey(ext) to reach the UserChoice subkey whose "Progid" value mirrors the
// mimeapps.list default for the extension's type.
const QString kUserChoiceProgid = QStringLiteral("\\UserChoice");
// Appended to DataHome, so a DataHome of "/home/u/.local/share" puts the package in
// ".../share/mime/packages/" under the app id with ".xml".
const QString kPackageName = QStringLiteral("/mime/packages/") + QString::fromLatin1(kDesktopAppId) +
                             QStringLiteral(".xml");

// A ProgID is the viewer's when it begins with ViewerProgID of an empty extension, compared
// case-insensitively, so case changes in the registry file do not matter.
bool IsViewerProgID(const QString &progID)
{
    return progID.startsWith(ViewerProgID({}), Qt::CaseInsensitive);
}

QString ApplicationsFolder(const TAssocEnvironment &env)
{
    return env.DataHome + QStringLiteral("/applications/");
}

// A file that is missing reads as empty; one that exists but cannot be read fails.
bool ReadText(const QString &fileName, QString &text, QString *errorText)
{
    // Cleared first so callers see empty text for a missing file and on every failure path.
    text.clear();
    QFile file(fileName);
    if (!file.exists()) return true;
    QString why;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        text = QString::fromUtf8(bytes);
        // Written back as UTF-8: other bytes would not survive the edit.
        if (text.toUtf8() == bytes) return true;
        // Dropped on failure so a caller that ignores the result never edits and writes back a
        // lossy decoding.
        text.clear();
        why = QStringLiteral("不是有效的 UTF-8 文本");
    } else {
        why = file.errorString();
    }
    if (errorText) *errorText = QStringLiteral("无法读取“%1”：%2").arg(fileName, why);
    return false;
}

// Writes only when the content changes; an empty text removes the file.
bool WriteText(const QString &fileName, const QString &text, bool &changed, QString *errorText)
{
    QString old;
    // The read result is ignored: an unreadable or non-UTF-8 file reads as empty, so any nonempty
    // new text counts as a change and replaces it.
    ReadText(fileName, old, nullptr);
    // An existing file counts as changed for empty text even when it is already empty, so an empty
    // file is removed rather than kept.
    changed = old != text || (text.isEmpty() && QFile::exists(fileName));
    if (!changed) return true;
    QString why;
    if (text.isEmpty()) {
        QFile file(fileName);
        if (file.remove()) return true;
        why = file.errorString();
    } else if (QDir().mkpath(QFileInfo(fileName).absolutePath()) &&
               WriteFileAtomically(fileName, text.toUtf8(), &why)) {
        return true;
    }
    if (errorText) *errorText = QStringLiteral("无法写入“%1”：%2").arg(fileName, why);
    return false;
}

// The Exec line of a desktop id found in the data folders, as an open command.
QString ForeignOpenCommand(const TAssocEnvironment &env, const QString &progID)
{
    // Only desktop ids can be looked up; any other ProgID yields an empty command.
    if (!progID.endsWith(QStringLiteral(".desktop"))) return {};
    // DataHome is searched before DataDirs, so a user's entry shadows a system entry with the same
    // id; a file that exists but fails ReadText is passed over for the next folder.
    QStringList folders{env.DataHome};
    folders += env.DataDirs;
    for (const QString &folder : folders) {
        QString text;
        const QString file = folder + QStringLiteral("/applications/") + progID;
        if (QFileInfo(file).isFile() && ReadText(file, text, nullptr)) return DesktopEntryValue(text, QStringLiteral("Exec"));
    }
    return {};
}

struct TExtensionType {
    QString Extension;
    QString Mime;
};

QList<TExtensionType> ExtensionTypes()
{
    QList<TExtensionType> types;
    // Each extension is paired with its MIME type once per run, so the later passes do not query
    // the database again.
    for (const QString &ext : AssocExtensions(alAll)) types.push_back({ext, ExtensionMimeType(ext)});
    return types;
}

// No default for the type deletes the key, so the registry mirrors the file exactly; the viewer's
// desktop id becomes the extension's own viewer ProgID, and every extension of a shared type
// receives the same value.
void PullUserChoices(TRegistryStore &reg, const QList<TExtensionType> &types, const QString &mimeApps)
{
    for (const TExtensionType &t : types) {
        const QString key = FileExtsKey(t.Extension) + kUserChoiceProgid;
        const QString id = MimeAppsDefault(mimeApps, t.Mime);
        if (id.isEmpty()) reg.DeleteKey(key);
        else reg.WriteString(key, QStringLiteral("Progid"), id == DesktopFileId() ? ViewerProgID(t.Extension) : id);
    }
}

// A type shared by several extensions goes to the viewer when any of them is the viewer's,
// else to the first choice found.
QString PushUserChoices(const TRegistryStore &reg, const QList<TExtensionType> &types, QString mimeApps)
{
    // Types already settled, so a MIME type shared by several extensions is decided once.
    QStringList done;
    for (const TExtensionType &t : types) {
        if (done.contains(t.Mime)) continue;
        done << t.Mime;
        QString wanted;
        // Example: jpg and jpeg both map to image/jpeg; if jpg names another desktop id and jpeg
        // the viewer's ProgID, wanted becomes the viewer's desktop id. With no UserChoice on any
        // of them it stays empty.
        for (const TExtensionType &same : types) {
            if (same.Mime != t.Mime) continue;
            const QString progID = reg.ReadString(FileExtsKey(same.Extension) + kUserChoiceProgid, QStringLiteral("Progid"));
            if (IsViewerProgID(progID)) {
                wanted = DesktopFileId();
                break;
            }
            if (wanted.isEmpty()) wanted = progID;
        }
        // The text is edited only on a difference, so an unchanged result lets WriteText leave
        // mimeapps.list untouched.
        if (MimeAppsDefault(mimeApps, t.Mime) != wanted) mimeApps = SetMimeAppsDefault(mimeApps, t.Mime, wanted);
    }
    return mimeApps;
}

void RunQuietly(const QString &program, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(program);
    // A tool that is not installed is skipped without error.
    if (path.isEmpty()) return;
    QProcess p;
    // Their notes about search paths mean nothing to the user; the files are checked by readers.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(path, args);
    // Blocks for at most 30000 ms; the exit status is not checked.
    p.waitForFinished(30000);
}

// The desktop entry and the MIME package that follow the extensions the viewer owns.
bool WriteDesktopFiles(const TAssocEnvironment &env, const TRegistryStore &reg, const QList<TExtensionType> &types,
                       QString *errorText)
{
    QStringList mimes;
    QList<TOwnMimeType> own;
    for (const TExtensionType &t : types) {
        // An extension counts as the viewer's only when its class default names a viewer ProgID
        // and that class key exists.
        const QString progID = reg.ReadString(ClassKey(QLatin1Char('.') + t.Extension), {});
        if (!IsViewerProgID(progID) || !reg.KeyExists(ClassKey(progID))) continue;
        if (!mimes.contains(t.Mime)) mimes << t.Mime;
        // Only extensions whose type is the program's own name go into the package; e.g. with no
        // system type for "abc", ExtensionMimeType returns OwnMimeTypeName("abc") and it is
        // listed.
        if (t.Mime == OwnMimeTypeName(t.Extension))
            own.push_back({t.Mime, t.Extension.toLower(),
                           QString::fromLatin1(kDesktopAppId) + QLatin1Char('-') + IconGroup(t.Extension)});
    }
    bool changed = false;
    // With no owned extensions the entry text is empty, which makes WriteText delete the desktop
    // file.
    const QString entry = mimes.isEmpty() ? QString() : DesktopEntryText(env.ExePath, mimes);
    if (!WriteText(ApplicationsFolder(env) + DesktopFileId(), entry, changed, errorText)) return false;
    if (changed) RunQuietly(QStringLiteral("update-desktop-database"), {ApplicationsFolder(env)});
    const QString package = own.isEmpty() ? QString() : MimePackageXml(own);
    if (!WriteText(env.DataHome + kPackageName, package, changed, errorText)) return false;
    if (changed) RunQuietly(QStringLiteral("update-mime-database"), {env.DataHome + QStringLiteral("/mime")});
    return true;
}

// Keeps only absolute entries, e.g. "/opt/share::rel:/usr/share" gives "/opt/share" and
// "/usr/share"; if none remain, the fallback is returned.
QStringList SplitDirs(const QByteArray &value, const QStringList &fallback)
{
    QStringList dirs;
    for (const QString &d : QFile::decodeName(value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (d.startsWith(QLatin1Char('/'))) dirs << d;
    return dirs.isEmpty() ? fallback : dirs;
}

} // namespace

QString ExtensionMimeType(const QString &ext)
{
    // Built once and reused by every call.
    static const QMimeDatabase db;
    // A dummy file name lets the glob patterns match the extension; the first match is taken.
    const QList<QMimeType> found = db.mimeTypesForFileName(QStringLiteral("x.") + ext);
    return found.isEmpty() ? OwnMimeTypeName(ext) : found.first().name();
}

TAssocEnvironment AssocEnvironmentFromProcess()
{
    TAssocEnvironment env;
    // Resolves the link to the real path of the running binary.
    env.ExePath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    env.ProgramFolder = GetProgramFolder();
    env.SettingsFile = GetSettingsFileName();
    env.RegistryFile = GetAppDataFolder() + QStringLiteral("registry.txt");
    env.ConfigHome = RoamingFolderFromEnvironment();
    env.DataHome = DataHomeFromEnvironment();
    // The fallback pair is used when XDG_DATA_DIRS is unset or holds no absolute entries.
    env.DataDirs = SplitDirs(qgetenv("XDG_DATA_DIRS"), {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    return env;
}

bool SetFileAssociationsIn(const TAssocEnvironment &env, int mode, QString *errorText)
{
    TRegistryStore reg;
    QString why;
    if (!reg.Load(env.RegistryFile, &why)) {
        // Saving over it would lose the backups of the previous owners.
        if (errorText) *errorText = QStringLiteral("文件关联记录已损坏，未做任何更改：") + why;
        return false;
    }
    const QString mimeAppsFile = env.ConfigHome + QStringLiteral("/mimeapps.list");
    QString mimeApps;
    // An unreadable or non-UTF-8 mimeapps.list stops the run before any file is changed.
    if (!ReadText(mimeAppsFile, mimeApps, errorText)) return false;

    QDir().mkpath(QFileInfo(env.SettingsFile).absolutePath());
    QDir().mkpath(QFileInfo(env.RegistryFile).absolutePath());
    {
        TrkQuickIni ini(env.SettingsFile, true);
        // Mode 3 writes 2; every other mode writes 1. The scope closes the ini before the rules
        // run.
        ini.WriteInteger("Common", "ValidJpg", mode == 3 ? 2 : 1);
    }

    const QList<TExtensionType> types = ExtensionTypes();
    // Pulled before the rules so they act on the desktop's current defaults rather than stale
    // keys.
    PullUserChoices(reg, types, mimeApps);
    const TIconFiles icons{env.ProgramFolder, [](const QString &f) { return QFileInfo(f).isFile(); }};
    ApplyAssociationMode(reg, mode, env.ExePath, icons,
                         [&](const QString &progID) { return ForeignOpenCommand(env, progID); });

    // The registry is saved before any desktop file, so a failed save leaves the desktop files as
    // they were.
    if (!reg.Save(env.RegistryFile, &why)) {
        if (errorText) *errorText = QStringLiteral("无法保存文件关联记录：") + why;
        return false;
    }
    // The desktop entry first: a default naming a missing entry is skipped by readers.
    if (!WriteDesktopFiles(env, reg, types, errorText)) return false;
    bool changed = false;
    // Written last, after the desktop entry it may name exists; the changed flag is not needed
    // here.
    return WriteText(mimeAppsFile, PushUserChoices(reg, types, mimeApps), changed, errorText);
}

QString GetOpenCommandExeIn(const TAssocEnvironment &env, const QString &ext)
{
    TRegistryStore reg;
    // Any failure returns an empty command rather than an error.
    if (!reg.Load(env.RegistryFile)) return {};
    QString mimeApps;
    if (!ReadText(env.ConfigHome + QStringLiteral("/mimeapps.list"), mimeApps, nullptr)) return {};
    // The leading dot is removed only for the MIME lookup; GetOpenCommandExe still receives ext as
    // given.
    const QString bare = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
    // Only the in-memory registry changes; nothing is saved.
    PullUserChoices(reg, {{bare, ExtensionMimeType(bare)}}, mimeApps);
    return GetOpenCommandExe(reg, ext, [&](const QString &progID) { return ForeignOpenCommand(env, progID); });
}

bool SetFileAssociations(int mode, QString *errorText)
{
    return SetFileAssociationsIn(AssocEnvironmentFromProcess(), mode, errorText);
}

QString GetOpenCommandExe(const QString &ext)
{
    return GetOpenCommandExeIn(AssocEnvironmentFromProcess(), ext);
}

} // namespace ostra
