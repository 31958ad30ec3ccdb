// Path text helpers on "/" paths.
#pragma once

#include <QString>

namespace ostra {

// Adds "/" unless the text is empty or already ends with one.
QString IncludeTrailingBackslash(const QString &path);
// Removes one final "/" except from the root "/" itself.
QString ExcludeTrailingBackslash(const QString &path);

// True if the folder exists; otherwise creates its missing parents and then the folder.
bool ForceFolders(const QString &path);

// Creates and deletes a uniquely named temporary file with the prefix "DA" in the folder; true
// only if both succeed.
bool IsFolderWritable(const QString &folder);

// High if value > high, else low if value < low, else value (so an empty list, high = -1, gives -1).
int ClampIndex(int value, int low, int high);

} // namespace ostra
