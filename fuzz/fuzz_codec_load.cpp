// Fuzzes the whole load path of the codec library: format dispatch, every reader, reduction and
// orientation. The first byte picks the file name's format code, the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/Loader.h"

namespace {

struct Sink {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    static uint8_t *Allocate(void *owner, int32_t w, int32_t h, int32_t *stride)
    {
        auto *s = static_cast<Sink *>(owner);
        if (w <= 0 || h <= 0) std::abort(); // the library must never ask for an empty bitmap
        s->width = w;
        s->height = h;
        *stride = (w * 3 + 3) & ~3;
        s->pixels.assign(static_cast<size_t>(*stride) * h, 0);
        return s->pixels.data();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool limited = (oimg::SetMaxPixels(4u * 1000 * 1000), true);
    (void)limited;
    if (size < 1) return 0;
    const int code = data[0] % (ostra::imfApng + 1);
    const oimg::ByteView file{data + 1, size - 1};
    const int requests[3][3] = {{0, 0, 0}, {0, 32, 32}, {1, 0, 0}}; // frame, box
    for (const auto &r : requests) {
        Sink sink;
        const OstraBitmapSink c{&sink, Sink::Allocate};
        oimg::LoadRequest request;
        request.frameIndex = r[0];
        request.maxWidth = r[1];
        request.maxHeight = r[2];
        oimg::LoadResult result;
        const oimg::Status s = oimg::LoadPictureBytes(file, code, request, c, result);
        if (!s.ok() && s.reason.empty()) std::abort();
        if (s.ok()) {
            // What was reported must be what the sink holds, within the box.
            if (result.bitmapWidth != sink.width || result.bitmapHeight != sink.height) std::abort();
            if (r[1] && (sink.width > r[1] || sink.height > r[2])) std::abort();
            if (result.frameCount < 1 || result.width <= 0 || result.height <= 0) std::abort();
        }
    }
    return 0;
}
