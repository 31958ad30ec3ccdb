// Shared body of the fuzz targets for single format readers: sniff, then decode the first two
// frames and a reduced request into storage that the target provides, under a small pixel limit.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/Format.h"
#include "formats/LongTailFormats.h"
#include "formats/OwnFormats.h"

namespace longtail_fuzz {

class VectorTarget : public oimg::Target {
public:
    std::vector<uint8_t> pixels;
    bool begun = false;
    uint8_t *Begin(int width, int height, int *stride) override
    {
        if (width <= 0 || height <= 0) std::abort(); // a reader must never ask for an empty picture
        begun = true;
        *stride = (width * 3 + 3) & ~3;
        pixels.assign(static_cast<size_t>(*stride) * height, 0);
        return pixels.data();
    }
    bool Aborted() override { return false; }
};

inline int Run(const oimg::Reader &reader, const uint8_t *data, size_t size)
{
    static const bool limited = (oimg::SetMaxPixels(4u * 1000 * 1000), true);
    (void)limited;
    (void)reader.Sniff(data, size);
    const oimg::ByteView file{data, size};
    const int boxes[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 100, 100}};
    for (const auto &box : boxes) {
        VectorTarget target;
        oimg::DecodeInfo info;
        oimg::DecodeRequest request;
        request.frameIndex = box[0];
        request.maxWidth = box[1];
        request.maxHeight = box[2];
        const oimg::Status s = reader.Decode(file, request, target, info);
        // Success without a picture, or a failure without a reason, is a fault.
        if (s.ok() && !target.begun) std::abort();
        if (!s.ok() && s.reason.empty()) std::abort();
    }
    return 0;
}

} // namespace longtail_fuzz
