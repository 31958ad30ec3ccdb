// Pictures, sinks and fixture files for the codec library's tests. Every fixture is made here.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OstraImageApi.h"
#include "core/Format.h"
#include "core/Loader.h"

namespace codec_test {

struct Picture {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bits;
    int allocations = 0;

    Picture() = default;
    Picture(int w, int h) { Resize(w, h); }
    void Resize(int w, int h)
    {
        width = w;
        height = h;
        stride = (w * 3 + 3) & ~3;
        bits.assign(static_cast<size_t>(stride) * h, 0);
    }
    uint8_t *Px(int x, int y) { return bits.data() + static_cast<size_t>(y) * stride + x * 3; }
    const uint8_t *Px(int x, int y) const { return bits.data() + static_cast<size_t>(y) * stride + x * 3; }
    void Set(int x, int y, uint8_t b, uint8_t g, uint8_t r) { uint8_t *p = Px(x, y); p[0] = b; p[1] = g; p[2] = r; }
    OstraBitmapView View() const { return {width, height, stride, bits.data()}; }
    OstraBitmapSink Sink()
    {
        return {this, [](void *owner, int32_t w, int32_t h, int32_t *stride) -> uint8_t * {
                    auto *p = static_cast<Picture *>(owner);
                    p->Resize(w, h);
                    ++p->allocations;
                    *stride = p->stride;
                    return p->bits.data();
                }};
    }
};

// A smooth picture with some structure, so lossy codecs keep it close.
Picture Gradient(int w, int h);
// A picture whose four quadrants are red, green, blue and white (corners tell the orientation).
Picture Quadrants(int w, int h);

// Largest per-channel difference, and the mean absolute difference.
int MaxDiff(const Picture &a, const Picture &b);
double MeanDiff(const Picture &a, const Picture &b);

struct Loaded {
    oimg::Status status;
    oimg::LoadResult result;
    Picture picture;
};
Loaded Load(const std::string &path, int maxW = 0, int maxH = 0, int frame = 0);

// An EXIF block (TIFF header onward) with the given orientation, make and model, pixel size, and
// optionally a GPS position, written through Exiv2.
std::vector<uint8_t> MakeExif(int orientation, const std::string &make, int pixelW, int pixelH, bool withGps = false);

std::vector<uint8_t> EncodeJpeg(const Picture &p, int quality, const std::vector<uint8_t> &exif = {},
                                const std::string &comment = {});
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> ReadFile(const std::string &path);

} // namespace codec_test
