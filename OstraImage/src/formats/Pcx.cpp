// ZSoft PCX: 1-bit mono, 2/4-bit and multi-plane EGA colours, 8-bit with a 256-colour palette (or
// grey without one), 24-bit as three planes (a fourth, alpha plane is ignored); RLE or plain.
// Written as 24-bit three-plane RLE, version 5.
#include "formats/Pcx.h"

#include "formats/LongTailFormats.h"

namespace oimg {
namespace lt {
namespace {

// The EGA colours, for 16-colour files whose header palette was left empty.
const uint8_t kEga[16][3] = {{0, 0, 0},       {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                             {170, 0, 0},     {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                             {85, 85, 85},    {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                             {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

} // namespace

bool LooksLikePcx(const uint8_t *data, size_t size)
{
    // Checks only the header: the 0x0A mark, encoding 0 or 1, a known version and depth, 1 to 4
    // planes, and a window whose max corners (offsets 8 and 10) are not below its min corners
    // (offsets 4 and 6).
    if (size < 128 || data[0] != 0x0A || data[2] > 1) return false;
    const int version = data[1];
    const int bpp = data[3];
    if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5) return false;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return false;
    return data[65] >= 1 && data[65] <= 4 && Le16(data + 8) >= Le16(data + 4) && Le16(data + 10) >= Le16(data + 6);
}

// Decodes one PCX image from `page`, reporting errors under the caller's format name. It reads the
// 128-byte header, picks a palette, unpacks each scanline into `line` by RLE or copy, then
// converts it to BGR.
Status DecodePcxPage(Bytes page, Target &target, DecodeInfo &info, const char *format)
{
    if (!page.Has(0, 128)) return Corrupt(format, "PCX header is truncated");
    const uint8_t *h = page.data;
    if (h[0] != 0x0A) return Corrupt(format, "PCX signature is missing");
    const int bpp = h[3];
    const bool rle = h[2] == 1;
    const int xmin = Le16(h + 4), ymin = Le16(h + 6), xmax = Le16(h + 8), ymax = Le16(h + 10);
    const int planes = h[65];
    const int bytesPerLine = Le16(h + 66);
    if (xmax < xmin || ymax < ymin) return Corrupt(format, "PCX picture window is inverted");
    // The window is inclusive; xmin 0 and xmax 639 give a width of 640.
    const int width = xmax - xmin + 1, height = ymax - ymin + 1;
    if (planes < 1 || planes > 4) return Corrupt(format, "PCX plane count " + std::to_string(planes) + " is invalid");
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return Corrupt(format, "PCX bit depth " + std::to_string(bpp) + " is invalid");
    // Each plane's line must hold width × bpp bits; the products are taken in 64 bits.
    if (static_cast<int64_t>(bytesPerLine) * 8 < static_cast<int64_t>(width) * bpp)
        return Corrupt(format, "PCX line length is shorter than the picture width");
    const bool mono = bpp == 1 && planes == 1;
    const bool planarIndex = bpp == 1 && planes > 1;
    const bool packedIndex = (bpp == 2 || bpp == 4) && planes == 1;
    const bool indexed8 = bpp == 8 && planes == 1;
    const bool rgb = bpp == 8 && planes >= 3;
    // Other mixes, such as 8 bits in 2 planes or 4 bits in 4 planes, are refused here.
    if (!mono && !planarIndex && !packedIndex && !indexed8 && !rgb)
        return Unsupported(format, "PCX with " + std::to_string(planes) + " planes of " + std::to_string(bpp) + " bits is not supported");

    Bgr palette[256];
    if (indexed8) {
        // The 256-colour palette closes the page, after a 0x0C mark; without it the picture is grey.
        if (page.size >= 128 + 769 && page.data[page.size - 769] == 0x0C) {
            const uint8_t *p = page.data + page.size - 768;
            // The file stores R, G, B, while Bgr takes b, g, r.
            for (int i = 0; i < 256; ++i) palette[i] = Bgr{p[3 * i + 2], p[3 * i + 1], p[3 * i]};
        } else {
            for (int i = 0; i < 256; ++i) palette[i] = Bgr{uint8_t(i), uint8_t(i), uint8_t(i)};
        }
    } else if (mono) {
        palette[0] = Bgr{0, 0, 0};
        palette[1] = Bgr{255, 255, 255};
    } else {
        bool empty = true;
        // The header palette is 16 RGB triples at offsets 16..63; if all 48 bytes are zero, the
        // EGA colours are used instead.
        for (int i = 0; i < 48; ++i) empty = empty && h[16 + i] == 0;
        for (int i = 0; i < 16; ++i) {
            const uint8_t *e = empty ? kEga[i] : h + 16 + 3 * i;
            palette[i] = Bgr{e[2], e[1], e[0]};
        }
    }

    // A scanline holds bytesPerLine bytes for each plane, with the planes one after another.
    const size_t lineBytes = static_cast<size_t>(bytesPerLine) * planes;
    Bytes data = page.From(128);
    // Plain data must hold every line up front, while RLE data is bounds-checked as it is read.
    if (!rle && !data.Has(0, static_cast<uint64_t>(lineBytes) * height)) return Corrupt(format, "PCX pixel data is truncated");
    if (rle && data.size == 0) return Corrupt(format, "PCX pixel data is missing");
    Status s = CheckDimensions(width, height);
    if (!s) return s;

    info.width = width;
    info.height = height;
    info.orientation = 1;
    Frame frame(target, format);
    s = frame.Begin(width, height);
    if (!s) return s;

    std::vector<uint8_t> line(lineBytes);
    size_t pos = 0;
    int runLeft = 0; // runs may cross line ends in files from careless writers
    uint8_t runValue = 0;
    for (int y = 0; y < height; ++y) {
        if (frame.AbortedAt(y)) return frame.AbortStatus();
        if (!rle) {
            std::memcpy(line.data(), data.At(pos), lineBytes);
            pos += lineBytes;
        } else {
            for (size_t i = 0; i < lineBytes;) {
                if (runLeft > 0) {
                    // A pending run fills what remains of this line, and any rest carries over to
                    // the next.
                    const size_t n = std::min<size_t>(runLeft, lineBytes - i);
                    std::memset(line.data() + i, runValue, n);
                    i += n;
                    runLeft -= static_cast<int>(n);
                    continue;
                }
                if (pos >= data.size) return Corrupt(format, "PCX pixel data is truncated");
                const uint8_t b = data.data[pos++];
                // A byte with both top bits set is a count held in the low six bits (0..63),
                // followed by the value; a count of 0 writes nothing. Any other byte is a literal.
                if ((b & 0xC0) == 0xC0) {
                    if (pos >= data.size) return Corrupt(format, "PCX pixel data is truncated");
                    runLeft = b & 0x3F;
                    runValue = data.data[pos++];
                } else {
                    line[i++] = b;
                }
            }
        }
        uint8_t *row = frame.Row(y);
        for (int x = 0; x < width; ++x) {
            Bgr c;
            if (rgb) {
                // Planes 0, 1 and 2 are red, green and blue; any fourth plane is never read.
                c = Bgr{line[2 * bytesPerLine + x], line[bytesPerLine + x], line[x]};
            } else if (indexed8) {
                c = palette[line[x]];
            } else if (packedIndex) {
                const int perByte = 8 / bpp;
                // Packed pixels start at the high bits. For example, with bpp 2, pixel x = 1 uses
                // a shift of 8 − 2 × 2 = 4, so bits 5..4.
                c = palette[(line[x / perByte] >> (8 - bpp * (x % perByte + 1))) & ((1 << bpp) - 1)];
            } else { // one bit per plane, planes give the index bits low to high
                unsigned index = 0;
                for (int p = 0; p < planes; ++p)
                    index |= ((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << p;
                c = palette[index];
            }
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    return Status::Ok();
}

} // namespace lt

namespace {

using namespace lt;
constexpr const char *kName = "PCX";

bool SniffPcx(const uint8_t *data, size_t size) { return LooksLikePcx(data, size); }

Status DecodePcx(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "a PCX file has one frame");
    info.frameCount = 1;
    return DecodePcxPage(Bytes(file), target, info, kName);
}

// Writes runs of up to 63 bytes. A lone byte with both top bits set must still go out as a run of
// 1, or the decoder would read it as a count; for example, a single 0xC5 becomes C1 C5.
void EncodeRleLine(const uint8_t *src, int count, std::vector<uint8_t> &out)
{
    int i = 0;
    while (i < count) {
        int run = 1;
        while (i + run < count && run < 63 && src[i + run] == src[i]) ++run;
        if (run > 1 || (src[i] & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(src[i]);
        i += run;
    }
}

const char *const kPcxExtensions[] = {".pcx", nullptr};

Status EncodePcx(const OstraBitmapView &bitmap, const EncodeOptions &, std::vector<uint8_t> &out)
{
    Status s = CheckBitmapView(bitmap, kName);
    if (!s) return s;
    // xmax, ymax and bytesPerLine are 16-bit header fields; the width limit keeps the rounded-up
    // line length within 0xFFFE.
    if (bitmap.width > 0xFFFE || bitmap.height > 0xFFFF)
        return Fail(ErrorCode::TooLarge, kName, "PCX holds at most 65534 x 65535 pixels");
    // The width is rounded up to even, so 5 gives 6. The padding byte stays 0, because `plane`
    // starts zeroed and only the first width entries are rewritten.
    const int bytesPerLine = (bitmap.width + 1) & ~1; // even, as the format asks
    out.assign(128, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    auto put16 = [&](size_t at, int v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // xmin and ymin stay 0 from the zeroed header, so the window ends at width−1 and height−1.
    put16(8, bitmap.width - 1);
    put16(10, bitmap.height - 1);
    put16(12, 96);
    put16(14, 96);
    out[65] = 3;
    put16(66, bytesPerLine);
    put16(68, 1);
    std::vector<uint8_t> plane(bytesPerLine, 0);
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t *row = ViewRow(bitmap, y);
        // Source rows are B, G, R, so byte offset 2 feeds the first, red plane.
        for (int c = 2; c >= 0; --c) { // red, green, blue planes
            for (int x = 0; x < bitmap.width; ++x) plane[x] = row[3 * x + c];
            EncodeRleLine(plane.data(), bytesPerLine, out);
        }
    }
    return Status::Ok();
}

} // namespace

const Reader kPcxReader = {kName, ostra::imfPcx, SniffPcx, DecodePcx};
const Writer kPcxWriter = {kName, kPcxExtensions, EncodePcx};

} // namespace oimg
