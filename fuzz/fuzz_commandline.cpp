// The command line: NUL-separated parameters of any content and count.
#include "app/StartupCommandLine.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>

// Splits the bytes at each NUL into UTF-8 parameters, parses them, and aborts if uninstall comes
// with any other parameter, or if a config path or host window is set while FromArchiver is zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList params;
    for (const QByteArray &p : bytes.split('\0')) params << QString::fromUtf8(p);
    const ostra::TStartupCommandLine cmd = ostra::ParseStartupCommandLine(params);
    if (cmd.Uninstall && params.size() != 1) std::abort();
    if (cmd.FromArchiver == 0 && (!cmd.ConfigPath.isEmpty() || cmd.HostWindow != 0)) std::abort();
    return 0;
}
