// Windows icons (.ico) and cursors (.cur). Every entry is a frame, largest first (then deepest).
// DIB entries: the colour bits drawn with their AND mask over a white background (transparent
// pixels become white, "inverted" pixels the inverse of their colour), or, for 32-bit entries
// with alpha, alpha-blended over white. PNG entries go to the PNG reader.
// Written as one 32-bit entry; pictures larger than 256 x 256 are reduced to fit, since the
// directory cannot describe more.
#include <algorithm>

#include "AreaResample.h"
#include "formats/BmpDib.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;

// The eight-byte PNG file signature.
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Entry {
    int width = 0, height = 0, bits = 0;
    size_t offset = 0, size = 0; // checked against the file
    bool png = false;
};

// Offset 9 is the first entry's reserved byte and 18 its data offset, which must lie past the
// directory; two entries need at least 6 + 32 = 38.
bool SniffIconDir(const uint8_t *data, size_t size, int type)
{
    if (size < 22 || Le16(data) != 0 || Le16(data + 2) != type) return false;
    const int count = Le16(data + 4);
    // The first entry: reserved byte zero, data after the directory.
    return count > 0 && data[9] == 0 && Le32(data + 18) >= 6u + 16u * count;
}

bool SniffIco(const uint8_t *data, size_t size) { return SniffIconDir(data, size, 1); }
bool SniffCur(const uint8_t *data, size_t size) { return SniffIconDir(data, size, 2); }

// Fills entries from the directory, corrects sizes from each entry's own header, then sorts them
// into frame order.
Status ReadDirectory(Bytes all, int type, const char *format, std::vector<Entry> &entries)
{
    if (!all.Has(0, 6) || Le16(all.data) != 0 || Le16(all.At(2)) != type) return Corrupt(format, "directory header is invalid");
    const int count = Le16(all.At(4));
    if (count == 0) return Corrupt(format, "the file holds no picture");
    if (!all.Has(6, 16u * count)) return Corrupt(format, "directory is truncated");
    for (int i = 0; i < count; ++i) {
        const uint8_t *d = all.At(6 + 16 * i);
        Entry e;
        // A stored 0 means 256.
        e.width = d[0] ? d[0] : 256;
        e.height = d[1] ? d[1] : 256;
        e.bits = type == 1 ? Le16(d + 6) : 0; // cursors keep the hot spot there
        const uint32_t size = Le32(d + 8), offset = Le32(d + 12);
        // Data must start after the directory and inside the file.
        if (offset < 6u + 16u * count || offset >= all.size)
            return Corrupt(format, "picture " + std::to_string(i + 1) + " lies outside the file");
        e.offset = offset;
        e.size = std::min<uint64_t>(size, all.size - offset); // a size running past the end is trimmed
        const Bytes data = all.Slice(e.offset, e.size);
        // The entry's own header is more trustworthy than the directory.
        if (data.Has(0, 24) && std::memcmp(data.data, kPngSignature, 8) == 0) {
            e.png = true;
            // Width and height come from the PNG header at bytes 16 and 20, capped at 1 << 20.
            e.width = static_cast<int>(std::min<uint32_t>(Be32(data.At(16)), 1u << 20));
            e.height = static_cast<int>(std::min<uint32_t>(Be32(data.At(20)), 1u << 20));
            e.bits = 32;
        } else if (data.Has(0, 16) && Le32(data.data) >= 40 && Le32(data.data) <= 124) {
            const int64_t w = SLe32(data.At(4)), h = SLe32(data.At(8));
            if (w > 0 && w <= (1 << 20) && h > 1 && h <= (1 << 21)) {
                e.width = static_cast<int>(w);
                e.height = static_cast<int>(h / 2);
                e.bits = Le16(data.At(14));
            }
        }
        entries.push_back(e);
    }
    // Sorts by area, largest first, then by bit depth; stable, so equal entries keep file order.
    // For example, 32x32 at 32 bits, then 32x32 at 8 bits, then 16x16.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int64_t pa = int64_t(a.width) * a.height, pb = int64_t(b.width) * b.height;
        return pa != pb ? pa > pb : a.bits > b.bits;
    });
    return Status::Ok();
}

// Lets the PNG reader fill the frame while the frame count stays the icon's.
class CountKeepingTarget : public Target {
public:
    CountKeepingTarget(Target &inner, DecodeInfo &info, int count) : inner_(inner), info_(info), count_(count) {}
    uint8_t *Begin(int width, int height, int *stride) override
    {
        info_.frameCount = count_;
        return inner_.Begin(width, height, stride);
    }
    bool Aborted() override { return inner_.Aborted(); }

private:
    Target &inner_;
    DecodeInfo &info_;
    int count_;
};

Status DecodePngEntry(Bytes data, Target &target, DecodeInfo &info, int count, const char *format)
{
    const Reader *png = FindReader(data.data, data.size, 4);
    // The entry's bytes are sniffed, and the reader found must be the PNG one.
    if (!png || png->formatCode != ostra::imfPng) return Unsupported(format, "no PNG reader for a PNG entry");
    CountKeepingTarget inner(target, info, count);
    // Default request: the full picture, with no reduction.
    DecodeRequest request;
    Status s = png->Decode(ByteView{data.data, data.size}, request, inner, info);
    info.frameCount = count;
    return s;
}

// Decodes the colour bits to BGRA, then composes each pixel either by its alpha or by the AND mask
// over white into the frame.
Status DecodeDibEntry(Bytes data, Target &target, DecodeInfo &info, const char *format)
{
    DibInfo dib;
    Status s = ParseDib(data, format, dib);
    if (!s) return s;
    if (dib.compression != kBiRgb && dib.compression != kBiBitfields && dib.compression != kBiAlphaBitfields)
        return Unsupported(format, "compressed icon bitmaps are not supported");
    if (dib.height < 2) return Corrupt(format, "icon bitmap height is invalid");
    dib.height /= 2; // the stored height covers the colour bits and the mask
    // For example, a 16x16 entry at 32 bits gives 64 bytes per row, 1024 bytes of colour bits.
    const uint64_t xorBytes = dib.RowBytes() * dib.height;
    const Bytes bits = data.From(dib.colourTableEnd);
    if (xorBytes > bits.size) return Corrupt(format, "icon colour bits are truncated");
    // One bit per pixel, with rows padded to 32 bits: width 20 gives 4 bytes, width 33 gives 8.
    const uint64_t maskRow = (static_cast<uint64_t>(dib.width) + 31) / 32 * 4;
    // With a missing or short mask, mask stays null below and every pixel shows its colour
    // unchanged.
    const bool hasMask = bits.Has(xorBytes, maskRow * dib.height);

    const size_t w = static_cast<size_t>(dib.width), h = static_cast<size_t>(dib.height);
    std::vector<uint8_t> bgra(w * h * 4);
    s = DecodeDibBits(dib, bits, bgra.data(), w * 4, 4, &target, format);
    if (!s) return s;
    bool alpha = false;
    // A 32-bit entry whose alpha bytes are all zero is treated as having no alpha, and the mask is
    // used instead.
    if (dib.bitCount == 32)
        for (size_t i = 3; i < bgra.size() && !alpha; i += 4) alpha = bgra[i] != 0;

    info.width = dib.width;
    info.height = dib.height;
    info.orientation = 1;
    Frame frame(target, format);
    s = frame.Begin(dib.width, dib.height);
    if (!s) return s;
    for (size_t y = 0; y < h; ++y) {
        if (frame.AbortedAt(static_cast<int>(y))) return frame.AbortStatus();
        const uint8_t *src = bgra.data() + y * w * 4;
        // Mask rows are stored bottom-up unless the DIB is top-down, so output row y reads mask
        // row h - 1 - y.
        const uint8_t *mask = hasMask ? bits.At(xorBytes + maskRow * (dib.topDown ? y : h - 1 - y)) : nullptr;
        uint8_t *row = frame.Row(static_cast<int>(y));
        for (size_t x = 0; x < w; ++x) {
            const uint8_t *p = src + 4 * x;
            if (alpha) {
                for (int c = 0; c < 3; ++c) row[3 * x + c] = OverWhite(p[c], p[3]);
            } else {
                // What the screen shows over white: (white AND mask) XOR colour.
                const uint8_t screen = (mask && ((mask[x / 8] >> (7 - x % 8)) & 1)) ? 255 : 0;
                for (int c = 0; c < 3; ++c) row[3 * x + c] = screen ^ p[c];
            }
        }
    }
    return Status::Ok();
}

Status DecodeIconFile(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info, int type,
                      const char *format)
{
    const Bytes all(file);
    std::vector<Entry> entries;
    Status s = ReadDirectory(all, type, format, entries);
    if (!s) return s;
    const int count = static_cast<int>(entries.size());
    // Indexes the sorted list, so frame 0 is the largest entry.
    if (request.frameIndex < 0 || request.frameIndex >= count)
        return Fail(ErrorCode::NoSuchFrame, format, "picture " + std::to_string(request.frameIndex + 1) + " of " + std::to_string(count) + " does not exist");
    const Entry &e = entries[request.frameIndex];
    info.frameCount = count;
    const Bytes data = all.Slice(e.offset, e.size);
    return e.png ? DecodePngEntry(data, target, info, count, format) : DecodeDibEntry(data, target, info, format);
}

Status DecodeIco(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    return DecodeIconFile(file, request, target, info, 1, "ICO");
}
Status DecodeCur(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    return DecodeIconFile(file, request, target, info, 2, "CUR");
}

const char *const kIcoExtensions[] = {".ico", nullptr};

// Writes a six-byte header, one 16-byte directory entry, a 40-byte DIB header, bottom-up 32-bit
// pixels and a zero AND mask.
Status EncodeIco(const OstraBitmapView &bitmap, const EncodeOptions &, std::vector<uint8_t> &out)
{
    Status s = CheckBitmapView(bitmap, "ICO");
    if (!s) return s;
    int w = bitmap.width, h = bitmap.height;
    std::vector<uint8_t> reduced;
    const uint8_t *pixels = bitmap.bits;
    size_t stride = static_cast<size_t>(bitmap.stride);
    if (w > 256 || h > 256) {
        if (w >= h) {
            // Keeps the proportions with rounding: 1000x500 gives h = (128000 + 500) / 1000 = 128
            // and w = 256.
            h = std::max(1, static_cast<int>((static_cast<int64_t>(h) * 256 + w / 2) / w));
            w = 256;
        } else {
            w = std::max(1, static_cast<int>((static_cast<int64_t>(w) * 256 + h / 2) / h));
            h = 256;
        }
        stride = static_cast<size_t>(w) * 3;
        reduced.resize(stride * h);
        ostra::AreaResample24(bitmap.bits, bitmap.width, bitmap.height, bitmap.stride, reduced.data(), w, h,
                              static_cast<int>(stride));
        pixels = reduced.data();
    }
    // Colour rows need no padding at 4 bytes per pixel; mask rows are padded to 32 bits.
    const size_t xorRow = static_cast<size_t>(w) * 4;
    const size_t maskRow = (static_cast<size_t>(w) + 31) / 32 * 4;
    const size_t entryBytes = 40 + (xorRow + maskRow) * h;
    out.clear();
    // Reserved 0, type 1 (icon), one entry.
    PutLe16(out, 0);
    PutLe16(out, 1);
    PutLe16(out, 1);
    // 256 is stored as 0.
    out.push_back(static_cast<uint8_t>(w == 256 ? 0 : w));
    out.push_back(static_cast<uint8_t>(h == 256 ? 0 : h));
    out.push_back(0); // no palette
    out.push_back(0);
    PutLe16(out, 1);  // planes
    PutLe16(out, 32); // bits per pixel
    PutLe32(out, static_cast<uint32_t>(entryBytes));
    // Data starts right after the 6-byte header and the 16-byte entry.
    PutLe32(out, 22);
    PutLe32(out, 40);
    PutLe32(out, static_cast<uint32_t>(w));
    // Height is doubled to cover the colour bits and the mask.
    PutLe32(out, static_cast<uint32_t>(2 * h));
    PutLe16(out, 1);
    PutLe16(out, 32);
    PutLe32(out, kBiRgb);
    PutLe32(out, static_cast<uint32_t>((xorRow + maskRow) * h));
    // Resolution and colour-count fields, all zero.
    for (int i = 0; i < 4; ++i) PutLe32(out, 0);
    const size_t start = out.size();
    out.resize(start + (xorRow + maskRow) * h, 0); // the AND mask stays zero: every pixel opaque
    for (int y = 0; y < h; ++y) {
        const uint8_t *src = pixels + stride * y;
        // DIB rows are stored bottom-up.
        uint8_t *dst = out.data() + start + xorRow * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            // The three source bytes are copied in order, with alpha fully opaque.
            dst[4 * x] = src[3 * x];
            dst[4 * x + 1] = src[3 * x + 1];
            dst[4 * x + 2] = src[3 * x + 2];
            dst[4 * x + 3] = 255;
        }
    }
    return Status::Ok();
}

} // namespace

const Reader kIcoReader = {"ICO", ostra::imfIco, SniffIco, DecodeIco};
const Reader kCurReader = {"CUR", ostra::imfCur, SniffCur, DecodeCur};
const Writer kIcoWriter = {"ICO", kIcoExtensions, EncodeIco};

} // namespace oimg
