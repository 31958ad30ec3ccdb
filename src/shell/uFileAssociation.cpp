#include "shell/uFileAssociation.h"

namespace ostra {

// The file-association work replaces both bodies (freedesktop mimeapps.list and a .desktop entry).
void SetFileAssociations(int mode) { (void)mode; }

QString GetOpenCommandExe(const QString &ext)
{
    (void)ext;
    return {};
}

} // namespace ostra
