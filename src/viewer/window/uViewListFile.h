// The archiver host's list file ("/config"): the picture names of an archive in the host's order,
// then the parameters "current" (index of the start picture) and "handle" (the host's window).
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ostra {

struct TListFile {
    QStringList Files;      // names relative to the archive folder; empty when not valid
    int32_t FileIndex = -1; // "current"; -1 when missing or not a number
    uint32_t HostWindow = 0; // "handle"; 0 when missing or not a number
    bool Valid = false;     // FileIndex >= 0, HostWindow != 0 and at least one name
};

// Everything up to and including the first "[files]" line is skipped. From the last line upward
// every line is read as a parameter and removed, up to and including the "[param]" line; then
// blank lines are dropped from the end. A file without "[files]" or "[param]" yields no list.
TListFile ParseListFile(QStringList lines);

// The text of a list file: UTF-16 (either order) or UTF-8 with a byte-order mark, else UTF-8,
// else GB18030. A missing or unreadable file gives no lines.
QStringList LoadListFileLines(const QString &path);

TListFile ReadListFile(const QString &path);

} // namespace ostra
