// File associations: making the viewer the program that opens picture types, and giving the
// types back. Start-up calls it with mode 1 (take ".jpg" and its friends over again) and the
// "/uninstall" switch with mode 3 (give everything back).
#pragma once
#include <QString>

namespace ostra {

// Stub until the file-association work fills it: does nothing yet.
void SetFileAssociations(int mode);

// The program file of the command that opens `ext` (with its dot) now; empty when none.
// Stub until the file-association work fills it: always empty.
QString GetOpenCommandExe(const QString &ext);

} // namespace ostra
