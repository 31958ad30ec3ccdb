// Program-wide helpers: where the program keeps its files, picture-format classification,
// file-dialog filters, message boxes and thin wrappers over desktop services.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <string>
#include <sys/types.h>

namespace ostra {

// ---- Folders (texts end with "/") ----

// Folder of the program's own file; computed once.
QString GetProgramFolder();
// The per-user data folder, normally ~/.config/Corvozip/Ostra/; the program folder when that
// cannot be created or written. Computed once.
QString GetAppDataFolder();
// GetAppDataFolder() + "Cache/", created when missing (a failure is ignored). Computed once.
QString GetCacheFolder();
// GetAppDataFolder() + "OstraZtCorvozip.ini".
QString GetSettingsFileName();
// The desktop's cache folder ($XDG_CACHE_HOME, else ~/.cache) itself; pictures below it are
// shown alone. Computed once.
QString GetInternetCacheParent();

// The uncached rules behind the folders above, for tests and for the program's first call.
// roamingFolder is the user's configuration folder; programFolder the fallback.
QString ComputeAppDataFolder(const QString &roamingFolder, const QString &programFolder);
QString RoamingFolderFromEnvironment();      // $XDG_CONFIG_HOME when absolute, else ~/.config
QString DataHomeFromEnvironment();          // $XDG_DATA_HOME when absolute, else ~/.local/share
QString InternetCacheFolderFromEnvironment(); // $XDG_CACHE_HOME when absolute, else ~/.cache/

// ---- Picture formats ----

// Format code 0..20 from the extension (text from the last "." of the name, case ignored);
// 0 for names that are not pictures.
int GetImageFormat(const std::string &fileName);
int GetImageFormat(const QString &fileName);
bool IsImageFile(const std::string &fileName);
bool IsImageFile(const QString &fileName);
// Codes 1-7, 9, 17, 18, 19 can be written.
bool CanSaveFormat(const std::string &fileName);
bool CanSaveFormat(const QString &fileName);

// ---- File-dialog filters ----

struct TFilterEntry {
    QString Description; // shown to the user, exactly as designed
    QString Patterns;    // "*.a;*.b"
};
const QList<TFilterEntry> &OpenFilterEntries();
const QList<TFilterEntry> &SaveFilterEntries();
// One entry in Qt's filter syntax: description + " (" + patterns separated by spaces + ")".
// A dialog given QFileDialog::HideNameFilterDetails shows the description exactly.
QString QtFilterText(const TFilterEntry &entry);
QStringList OpenDialogFilters(); // for QFileDialog::setNameFilters, in order
QStringList SaveDialogFilters(); // index i here is save filter i + 1

// ---- Message boxes (caption "Ostra看图", owned by the active window) ----

inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;

enum class TMsgKind { mkInfo, mkError, mkOkCancel, mkYesNo, mkYesNoCancel };

void ShowInfo(const QString &text);
int AskOkCancel(const QString &text);    // IdOk or IdCancel
int AskYesNoCancel(const QString &text); // IdYes, IdNo or IdCancel
// Helpers of this program: an error box (OK) and a two-button question (IdYes or IdNo).
void ShowError(const QString &text);
int AskYesNo(const QString &text);

// Tests answer boxes through a hook: when set, it is called instead of showing a box and its
// result is returned (ShowInfo/ShowError ignore it). Returns the previous hook.
using TMessageBoxHook = std::function<int(TMsgKind kind, const QString &text)>;
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);

// ---- Desktop services ----

// Opens a file or web address with the desktop's program for it. Only web, mail and file
// addresses and absolute paths are opened; anything else is ignored, as are all errors.
void ShellOpen(const std::string &target);
// The address ShellOpen would open; empty when it would open nothing.
QUrl ShellOpenUrl(const std::string &target);

// Ends a process at once. The program's own process ends with exit code 0. A process id below
// 1 is refused (it would name a group of processes).
bool KillProcess(pid_t processId);

// Sets the desktop wallpaper (style 0 centre, 1 tile, 2 stretch) through the running desktop's
// own setting; false when the desktop is unknown or refuses.
bool SetDesktopWallpaper(const QString &fileName, int style);

} // namespace ostra
