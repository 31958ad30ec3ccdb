// Truevision TGA: colour-mapped, true-colour and grey pictures, plain or RLE (types 1, 2, 3, 9,
// 10, 11), 8/15/16/24/32 bits, any origin corner. The alpha channel is not applied: many files
// carry an unused, all-zero one. Written as 24-bit bottom-up; quality 0..2 gives RLE (type 10),
// higher values an uncompressed file (type 2).
#include <algorithm>

#include "formats/LongTailCommon.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;
// Name passed to every status helper in this file, so each error message names the format.
constexpr const char *kName = "TGA";

// Holds the header fields widened to int so that the sums and comparisons below cannot wrap on
// narrow bytes; bytes 8 to 11 are never read.
struct TgaHeader {
    int idLength, mapType, type, mapFirst, mapLength, mapEntryBits, width, height, depth, descriptor;
};

TgaHeader ReadHeader(const uint8_t *p)
{
    // Reads fixed offsets from the 18-byte header, so the caller must already have checked that 18
    // bytes exist. The 16-bit fields are little-endian.
    return TgaHeader{p[0], p[1], p[2], Le16(p + 3), Le16(p + 5), p[7], Le16(p + 12), Le16(p + 14), p[16], p[17]};
}

// TGA has no signature; accept only headers whose every field is consistent.
bool PlausibleHeader(const TgaHeader &h)
{
    // Only map types 0 and 1 and only zero descriptor bits 6 and 7 pass.
    if (h.mapType > 1 || h.width == 0 || h.height == 0 || (h.descriptor & 0xC0)) return false;
    const int base = h.type & ~8;
    // Type bit 3 marks RLE, and no other bits outside 0, 1 and 3 may be set. For example, type 9
    // gives base 1, and type 32 fails here.
    if (base < 1 || base > 3 || (h.type & ~0xB)) return false;
    if (h.mapType == 1) {
        if (h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 && h.mapEntryBits != 32) return false;
        if (h.mapLength == 0) return false;
    }
    switch (base) {
    // A colour-mapped picture needs a map, and its indices are 8 or 16 bits wide.
    case 1: return h.mapType == 1 && (h.depth == 8 || h.depth == 16);
    case 2: return h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    default: return h.depth == 8 || h.depth == 16; // 16-bit grey: grey and alpha
    }
}

bool SniffTga(const uint8_t *data, size_t size) { return size >= 18 && PlausibleHeader(ReadHeader(data)); }

// A 5-5-5 value with blue in the low bits; bit 15 is ignored.
inline Bgr From16(uint32_t v)
{
    return Bgr{ScaleTo8(v & 31, 5), ScaleTo8((v >> 5) & 31, 5), ScaleTo8((v >> 10) & 31, 5)};
}

Status DecodeTga(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (!all.Has(0, 18)) return Corrupt(kName, "header is truncated");
    // Checked before the header is parsed, so a bad frame index is reported even for a malformed
    // file.
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "a TGA file has one frame");
    const TgaHeader h = ReadHeader(all.data);
    if (!PlausibleHeader(h)) {
        // Types 32 and 33 are tested only after PlausibleHeader has rejected them, so that they
        // get a clearer status.
        if (h.type == 32 || h.type == 33) return Unsupported(kName, "Huffman-coded TGA is not supported");
        return Corrupt(kName, "header fields are inconsistent");
    }
    const int base = h.type & ~8;
    const bool rle = (h.type & 8) != 0;
    // Skips the image ID field that follows the header.
    size_t pos = 18 + static_cast<size_t>(h.idLength);

    std::vector<Bgr> map;
    if (h.mapType == 1) {
        // Rounds the entry size up to bytes: 15 or 16 bits give 2, 24 gives 3 and 32 gives 4.
        const size_t entryBytes = (h.mapEntryBits + 7) / 8;
        const size_t bytes = entryBytes * h.mapLength;
        if (!all.Has(pos, bytes)) return Corrupt(kName, "colour map is truncated");
        // True-colour and grey files may carry a map; it is skipped but not stored.
        if (base == 1) {
            // The vector is sized mapFirst + mapLength so that pixel values index it directly.
            // Entries below mapFirst stay default Bgr.
            map.resize(static_cast<size_t>(h.mapFirst) + h.mapLength);
            for (int i = 0; i < h.mapLength; ++i) {
                const uint8_t *e = all.At(pos + i * entryBytes);
                // For 24- and 32-bit entries the first three bytes are taken as B, G, R, which
                // drops the alpha byte of a 32-bit entry.
                map[h.mapFirst + i] = entryBytes == 2 ? From16(Le16(e)) : Bgr{e[0], e[1], e[2]};
            }
        }
        pos += bytes;
    }

    const int bytesPerPixel = (h.depth + 7) / 8;
    const uint64_t pixels = static_cast<uint64_t>(h.width) * h.height;
    // The product is 64-bit so that it cannot overflow. RLE data has no length known in advance,
    // so it is checked packet by packet instead.
    if (!rle && !all.Has(pos, pixels * bytesPerPixel)) return Corrupt(kName, "pixel data is truncated");
    if (rle && !all.Has(pos, 1)) return Corrupt(kName, "pixel data is missing");

    info.frameCount = 1;
    info.width = h.width;
    info.height = h.height;
    info.orientation = 1;
    Frame frame(target, kName);
    Status s = frame.Begin(h.width, h.height);
    if (!s) return s;

    auto convert = [&](const uint8_t *p) -> Bgr {
        switch (base) {
        case 1: {
            const unsigned index = bytesPerPixel == 2 ? Le16(p) : p[0];
            // An index past the map yields a default Bgr rather than failing.
            return index < map.size() ? map[index] : Bgr();
        }
        case 2:
            if (bytesPerPixel == 2) return From16(Le16(p));
            return Bgr{p[0], p[1], p[2]};
        // Grey uses the first byte only; for 16-bit grey the second byte (alpha) is dropped.
        default: return Bgr{p[0], p[0], p[0]};
        }
    };

    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    const bool topDown = (h.descriptor & 0x20) != 0;
    // RLE packets may run across rows, so the packet state lives outside the row loop.
    int runLeft = 0;
    bool runRepeats = false;
    Bgr runColour;
    for (int y = 0; y < h.height; ++y) {
        if (frame.AbortedAt(y)) return frame.AbortStatus();
        // The default origin is the bottom: with topDown clear, y = 0 fills the last output row.
        uint8_t *row = frame.Row(topDown ? y : h.height - 1 - y);
        for (int x = 0; x < h.width; ++x) {
            Bgr c;
            if (!rle) {
                c = convert(all.At(pos));
                pos += bytesPerPixel;
            } else {
                if (runLeft == 0) {
                    if (!all.Has(pos, 1)) return Corrupt(kName, "RLE data ends early");
                    const uint8_t packet = all.data[pos++];
                    // The low 7 bits hold count minus 1. For example, 0x83 gives a repeat of 4
                    // pixels sharing one colour, and 0x02 gives 3 literal pixels.
                    runLeft = (packet & 0x7F) + 1;
                    runRepeats = (packet & 0x80) != 0;
                    if (runRepeats) {
                        if (!all.Has(pos, bytesPerPixel)) return Corrupt(kName, "RLE data ends early");
                        runColour = convert(all.At(pos));
                        pos += bytesPerPixel;
                    }
                }
                if (runRepeats) {
                    c = runColour;
                } else {
                    if (!all.Has(pos, bytesPerPixel)) return Corrupt(kName, "RLE data ends early");
                    c = convert(all.At(pos));
                    pos += bytesPerPixel;
                }
                --runLeft;
            }
            // Descriptor bit 4 mirrors each row horizontally.
            uint8_t *px = row + 3 * (rightToLeft ? h.width - 1 - x : x);
            px[0] = c.b;
            px[1] = c.g;
            px[2] = c.r;
        }
    }
    return Status::Ok();
}

const char *const kTgaExtensions[] = {".tga", ".targa", nullptr};

// One row as RLE packets of at most 128 pixels; runs of 2 or more identical pixels are repeats.
void EncodeRleRow(const uint8_t *row, int width, std::vector<uint8_t> &out)
{
    auto same = [&](int a, int b) { return std::memcmp(row + 3 * a, row + 3 * b, 3) == 0; };
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 128 && same(x, x + run)) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), row + 3 * x, row + 3 * x + 3);
            x += run;
            continue;
        }
        int literal = 1;
        // A literal stops just before two equal pixels so that they can start a repeat. For
        // example, A B C C gives literal 0x01 with A B, then repeat 0x81 with C.
        while (x + literal < width && literal < 128 && !(x + literal + 1 < width && same(x + literal, x + literal + 1)))
            ++literal;
        out.push_back(static_cast<uint8_t>(literal - 1));
        out.insert(out.end(), row + 3 * x, row + 3 * (x + literal));
        x += literal;
    }
}

Status EncodeTga(const OstraBitmapView &bitmap, const EncodeOptions &options, std::vector<uint8_t> &out)
{
    Status s = CheckBitmapView(bitmap, kName);
    if (!s) return s;
    if (bitmap.width > 0xFFFF || bitmap.height > 0xFFFF)
        return Fail(ErrorCode::TooLarge, kName, "TGA holds at most 65535 x 65535 pixels");
    // Quality 0, 1 and 2 pick RLE (type 10); anything else picks type 2.
    const bool rle = options.quality <= 2;
    out.assign(18, 0);
    out[2] = rle ? 10 : 2;
    // Width and height are stored little-endian in bytes 12 to 15; the 65535 check above keeps
    // them within 16 bits.
    out[12] = static_cast<uint8_t>(bitmap.width);
    out[13] = static_cast<uint8_t>(bitmap.width >> 8);
    out[14] = static_cast<uint8_t>(bitmap.height);
    out[15] = static_cast<uint8_t>(bitmap.height >> 8);
    out[16] = 24;
    out[17] = 0; // bottom-left origin, the format's default that every reader honours
    // Reserves the 18-byte header, the pixels and the 26-byte footer.
    if (!rle) out.reserve(18 + static_cast<size_t>(bitmap.width) * 3 * bitmap.height + 26);
    // Rows are emitted last-first to match the bottom-left origin set in byte 17.
    for (int y = bitmap.height - 1; y >= 0; --y) {
        const uint8_t *row = ViewRow(bitmap, y);
        if (rle)
            EncodeRleRow(row, bitmap.width, out);
        else
            out.insert(out.end(), row, row + static_cast<size_t>(bitmap.width) * 3);
    }
    // TGA 2.0 footer: no extension or developer area.
    static const char kFooter[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    // sizeof includes the string's terminating null, so 8 + 17 + 1 = 26 bytes are written, as the
    // footer layout requires.
    out.insert(out.end(), kFooter, kFooter + sizeof kFooter);
    return Status::Ok();
}

} // namespace

const Reader kTgaReader = {kName, ostra::imfTga, SniffTga, DecodeTga};
const Writer kTgaWriter = {kName, kTgaExtensions, EncodeTga};

} // namespace oimg
