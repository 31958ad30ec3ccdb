// The viewer's command line: a file to show, "/uninstall" alone, or an archiver host's start
// ("/config <list file>" or "/h <window>" followed by "/fromCorvozip").
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ostra {

struct TStartupCommandLine {
    QString StartFileName;   // parameter 1
    QString ConfigPath;      // after "/config"
    uint32_t HostWindow = 0; // after "/h"; 0 when not a number
    int32_t FromArchiver = 0;
    bool Uninstall = false;  // "/uninstall" as the only parameter
};

// params: the parameters after the program's own path. Switches ignore letter case.
TStartupCommandLine ParseStartupCommandLine(const QStringList &params);

// What file managers pass for "open with": a "file:" URI of this machine becomes its local
// path, percent escapes decoded to the bytes of the name (which need not be UTF-8). Any other
// text, including a URI of another host, comes back unchanged.
QString LocalPathOfFileUri(const QString &text);

// A window handle written in decimal (64-bit range, low 32 bits kept); 0 when not a number.
uint32_t ParseWindowHandleText(const QString &text);

} // namespace ostra
