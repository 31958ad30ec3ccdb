// Helpers for the format tests: little byte builders, a target that keeps the picture, and
// comparison of pixels.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Format.h"
#include "formats/LongTailFormats.h"

namespace fmt_test {

// Builds fixture files byte by byte.
struct Buf {
    std::vector<uint8_t> b;
    Buf &u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
    Buf &u16(unsigned v) { return u8(v).u8(v >> 8); }
    Buf &u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Buf &be16(unsigned v) { return u8(v >> 8).u8(v); }
    Buf &be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
    Buf &str(const std::string &s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    Buf &bytes(std::initializer_list<int> list) { for (int v : list) u8(v); return *this; }
    Buf &fill(size_t n, uint8_t v) { b.insert(b.end(), n, v); return *this; }
    Buf &append(const std::vector<uint8_t> &o) { b.insert(b.end(), o.begin(), o.end()); return *this; }
    Buf &pad(size_t size) { if (b.size() < size) b.resize(size, 0); return *this; }
    void put32(size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i)); }
    size_t size() const { return b.size(); }
};

// A picture kept as tight BGR rows.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;
    const uint8_t *Px(int x, int y) const { return &bgr[(static_cast<size_t>(y) * width + x) * 3]; }
    // "rrggbb" of a pixel, for readable failures.
    std::string Hex(int x, int y) const
    {
        char s[8];
        const uint8_t *p = Px(x, y);
        std::snprintf(s, sizeof s, "%02x%02x%02x", p[2], p[1], p[0]);
        return s;
    }
    OstraBitmapView View() const { return OstraBitmapView{width, height, width * 3, bgr.data()}; }
};

class ImageTarget : public oimg::Target {
public:
    Image image;
    int begins = 0;
    int abortAfterPolls = -1; // >= 0: Aborted() turns true after that many polls
    int polls = 0;
    uint8_t *Begin(int width, int height, int *stride) override
    {
        ++begins;
        image.width = width;
        image.height = height;
        // Filled with a marker so rows a reader forgot to write show up.
        image.bgr.assign(static_cast<size_t>(width) * height * 3, 0xA5);
        *stride = width * 3;
        return image.bgr.data();
    }
    bool Aborted() override { return abortAfterPolls >= 0 && polls++ >= abortAfterPolls; }
};

struct Decoded {
    oimg::Status status;
    oimg::DecodeInfo info;
    Image image;
};

inline Decoded Decode(const oimg::Reader &reader, const std::vector<uint8_t> &file, int frame = 0, int maxW = 0,
                      int maxH = 0)
{
    ImageTarget target;
    Decoded d;
    oimg::DecodeRequest request;
    request.frameIndex = frame;
    request.maxWidth = maxW;
    request.maxHeight = maxH;
    d.status = reader.Decode(oimg::ByteView{file.data(), file.size()}, request, target, d.info);
    d.image = target.image;
    return d;
}

// A picture with a gradient, a few flat runs and odd width, so padding and RLE paths both show.
inline Image Pattern(int width, int height)
{
    Image img;
    img.width = width;
    img.height = height;
    img.bgr.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = &img.bgr[(static_cast<size_t>(y) * width + x) * 3];
            if (x < width / 3) { // flat runs
                p[0] = 200; p[1] = static_cast<uint8_t>(y * 10); p[2] = 0xC3;
            } else {
                p[0] = static_cast<uint8_t>(x * 37 + y * 11);
                p[1] = static_cast<uint8_t>(x * 5 + y * 71);
                p[2] = static_cast<uint8_t>(255 - x * 13 - y);
            }
        }
    return img;
}

inline Image Solid(int width, int height, uint8_t b, uint8_t g, uint8_t r)
{
    Image img;
    img.width = width;
    img.height = height;
    for (int i = 0; i < width * height; ++i) img.bgr.insert(img.bgr.end(), {b, g, r});
    return img;
}

inline std::string Reason(const oimg::Status &s) { return s.reason; }

} // namespace fmt_test
