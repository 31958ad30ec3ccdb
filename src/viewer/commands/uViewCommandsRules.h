// The rules behind the file commands, as plain functions: the save quality per format, the
// save dialog's types and extensions, the file date kept when a photo is saved over itself,
// the wallpaper size, the retried delete and the about text.
#pragma once
#include <QSize>
#include <QString>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace ostra {

// ---- save quality ----

// Positions of the save dialog's quality bar, "差" to "最佳".
inline constexpr int kSaveQualityLevels = 6;

// The value the codec's save call gets for `quality` (0..5; other values count as 3) when
// writing `target`; nothing when the target's format cannot be written.
std::optional<int> SaveQualityValue(const QString &target, int quality);

// ---- the save dialog's types (filter index 1..12) ----

inline constexpr int kSaveTypeCount = 12;
inline constexpr int kDefaultSaveType = 2; // JPEG

// ".bmp", ".jpg", ... for index 1..12; empty for any other index.
QString SaveTypeExtension(int filterIndex);
// The type preselected for a proposed name: by its format, ".pbm"/".pgm"/".ppm" by their
// extension, JPEG for anything else.
int SaveTypeForName(const QString &fileName);
// True when the name's extension already belongs to the type (for PBM, PGM and PPM it must be
// exactly that extension).
bool ExtensionBelongsToType(const QString &fileName, int filterIndex);
// The chosen name with the type's extension in place of its own, unless its own belongs to the
// type. A name without an extension gets the type's.
QString ApplySaveTypeExtension(const QString &fileName, int filterIndex);
// The name the dialog shows after its type changed: folder, name without extension, the new
// type's extension.
QString NameForSaveType(const QString &fileName, int filterIndex);
// The name without its extension (the folder is kept).
QString WithoutExtension(const QString &fileName);
// The extension from the last "." of the file-name part, with the dot; empty when none.
QString FileExtension(const QString &fileName);

// ---- file date of a photo saved over itself ----

// Moves a file time by one file-date step (two seconds): earlier when the seconds of its local
// time are 30 or more, later otherwise. Fractions of a second are kept.
struct timespec ShiftedExifFileTime(const struct timespec &modified);

// ---- wallpaper ----

// Style 0 centre, 1 tile: the picture shrunk to fit the screen, never enlarged. Style 2 stretch:
// the picture covering the screen. Halves round to even; a picture without area gives 0 x 0.
QSize WallpaperSize(QSize screen, QSize picture, int style);

// ---- delete ----

// Runs `attempt` up to `tries` times; between two failed tries `pause` runs (the window's
// messages run there). True as soon as an attempt succeeds.
bool RetryFileOperation(const std::function<bool()> &attempt, int tries, const std::function<void()> &pause);

// ---- about ----

inline const QString kRightsHolder = QStringLiteral("版权所有 (C) 2024 Ostra看图开发团队");
// The about box's lines for a version text "a.b.c.d" (empty when the program file has none).
QString AboutText(const std::string &version);

} // namespace ostra
