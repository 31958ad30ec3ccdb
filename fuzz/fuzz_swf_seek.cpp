// The Flash player's seek patch over any movie bytes: either nothing, or an uncompressed movie
// whose length field is its size.
#include "flashplugin/SwfSeek.h"

#include <QtEndian>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const bool play : {true, false}) {
        const std::optional<QByteArray> out = ostra::SwfStartingAt(bytes, 3, play);
        if (!out) continue;
        if (out->size() < 8 || !out->startsWith("FWS")) std::abort();
        if (qFromLittleEndian<quint32>(out->constData() + 4) != quint32(out->size())) std::abort();
    }
    return 0;
}
