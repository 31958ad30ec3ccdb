// Small helpers shared by the readers and writers of LongTailFormats.h: byte order, bounds-checked
// access to the input, the output frame and its abort poll.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Format.h"

namespace oimg::lt {

inline uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int16_t SLe16(const uint8_t *p) { return static_cast<int16_t>(Le16(p)); }
inline int32_t SLe32(const uint8_t *p) { return static_cast<int32_t>(Le32(p)); }
inline uint16_t Be16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline uint64_t Be64(const uint8_t *p) { return (static_cast<uint64_t>(Be32(p)) << 32) | Be32(p + 4); }

inline void PutLe16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(std::vector<uint8_t> &out, uint32_t v)
{
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}
inline void SetLe32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A window on input bytes. Every read goes through Has() first.
struct Bytes {
    const uint8_t *data = nullptr;
    size_t size = 0;

    Bytes() = default;
    Bytes(const uint8_t *d, size_t s) : data(d), size(s) {}
    explicit Bytes(ByteView v) : data(v.data), size(v.size) {}

    bool Has(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
    const uint8_t *At(size_t offset) const { return data + offset; }
    // The bytes from offset to the end; empty when offset is beyond it.
    Bytes From(uint64_t offset) const
    {
        return offset >= size ? Bytes(data + size, 0) : Bytes(data + offset, size - static_cast<size_t>(offset));
    }
    // Caller checked Has(offset, length).
    Bytes Slice(size_t offset, size_t length) const { return Bytes(data + offset, length); }
};

inline Status Fail(ErrorCode code, const char *format, const std::string &why)
{
    return Status::Fail(code, std::string(format) + ": " + why);
}
inline Status Corrupt(const char *format, const std::string &why) { return Fail(ErrorCode::Corrupt, format, why); }
inline Status Truncated(const char *format, const std::string &why) { return Fail(ErrorCode::Truncated, format, why); }
inline Status Unsupported(const char *format, const std::string &why)
{
    return Fail(ErrorCode::Unsupported, format, why);
}

struct Bgr {
    uint8_t b = 0, g = 0, r = 0;
};

// The picture being decoded: rows handed out by the Target, and the abort poll.
class Frame {
public:
    Frame(Target &target, const char *format) : target_(target), format_(format) {}

    // Validates the size and asks the target for storage.
    Status Begin(int64_t width, int64_t height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t *Row(int y) const { return base_ + static_cast<ptrdiff_t>(y) * stride_; }
    int Stride() const { return stride_; }
    // Asks the target every 16 rows; y is the row just reached.
    bool AbortedAt(int y) { return (y & 15) == 0 && target_.Aborted(); }
    bool AbortedNow() { return target_.Aborted(); }
    Status AbortStatus() const { return Fail(ErrorCode::Aborted, format_, "decoding was cancelled"); }
    void Fill(Bgr colour);

private:
    Target &target_;
    const char *format_;
    uint8_t *base_ = nullptr;
    int stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Rejects views that cannot be written (no pixels, stride smaller than a row).
Status CheckBitmapView(const OstraBitmapView &bitmap, const char *format);
inline const uint8_t *ViewRow(const OstraBitmapView &bitmap, int y)
{
    return bitmap.bits + static_cast<ptrdiff_t>(y) * bitmap.stride;
}

// Rec. 601 luma rounded, from blue, green, red.
inline uint8_t Luma(uint8_t b, uint8_t g, uint8_t r)
{
    return static_cast<uint8_t>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// Blends a colour with alpha over white, the background our icons and layered pictures get.
inline uint8_t OverWhite(uint8_t c, uint8_t alpha)
{
    return static_cast<uint8_t>((c * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// Scales an n-bit value (n 1..32) to 0..255.
inline uint8_t ScaleTo8(uint32_t value, int bits)
{
    if (bits <= 0) return 0;
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    const uint32_t max = (1u << bits) - 1;
    return static_cast<uint8_t>((value * 255u + max / 2) / max);
}

} // namespace oimg::lt
