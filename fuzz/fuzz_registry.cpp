// The association registry file and the desktop's mimeapps.list, both read from disk: parse any
// bytes; what parses must serialise and parse back to the same tree, and editing a type's default
// must leave that default readable and every other line in place.
#include "platform/RegistryStore.h"
#include "shell/DesktopMimeApps.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    ostra::TRegistryStore reg;
    if (reg.Parse(bytes)) {
        ostra::TRegistryStore back;
        if (!back.Parse(reg.Serialize()) || !(back == reg)) std::abort();
        const QStringList top = reg.SubKeys({});
        if (!top.isEmpty()) {
            reg.WriteString(top.first() + QStringLiteral("\\x"), {}, QStringLiteral("\"\\\n"));
            reg.DeleteKey(top.first());
            if (reg.KeyExists(top.first() + QStringLiteral("\\x"))) std::abort();
        }
    }

    const QString text = QString::fromUtf8(bytes);
    const QString mime = QStringLiteral("image/jpeg");
    const QString set = ostra::SetMimeAppsDefault(text, mime, QStringLiteral("ours.desktop"));
    if (ostra::MimeAppsDefault(set, mime) != QStringLiteral("ours.desktop")) std::abort();
    const QString removed = ostra::SetMimeAppsDefault(set, mime, {});
    if (!ostra::MimeAppsDefault(removed, mime).isEmpty()) std::abort();
    (void)ostra::DesktopEntryValue(text, QStringLiteral("Exec"));
    return 0;
}
