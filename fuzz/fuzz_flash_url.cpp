// Addresses the Flash player's page asks for: whatever a movie or script makes up, a player file
// is one plain name inside the player's folder, and only our scheme, blob: and data: pass.
#include "flashplugin/FlashUrlRules.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QUrl url(QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const ostra::TFlashRequest r = ostra::ClassifyFlashRequest(url);
    if (r.Kind == ostra::frkPlayerFile) {
        if (r.FileName.isEmpty() || r.FileName.contains(QLatin1Char('/')) || r.FileName.contains(QLatin1Char('\\')) ||
            r.FileName.startsWith(QLatin1Char('.')))
            std::abort();
    }
    if (r.Kind != ostra::frkRefused && url.scheme() != QLatin1String(ostra::kFlashScheme)) std::abort();
    const QString scheme = url.scheme();
    if (ostra::FlashRequestAllowed(url) && scheme != QLatin1String(ostra::kFlashScheme) &&
        scheme != QLatin1String("blob") && scheme != QLatin1String("data"))
        std::abort();
    return 0;
}
