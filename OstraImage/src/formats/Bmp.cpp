// BMP, DIB and RLE files: every uncompressed depth, RLE4, RLE8, bit fields, top-down rows, OS/2
// headers; a headerless packed DIB is accepted too. Written as 24-bit BI_RGB.
#include "formats/BmpDib.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "BMP";

bool SniffBmp(const uint8_t *data, size_t size)
{
    if (size < 18 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t header = Le32(data + 14);
    return header == 12 || (header >= 16 && header <= 124);
}

// Hands BI_JPEG / BI_PNG bits to the reader of that format.
Status DecodeEmbedded(Bytes bits, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    // Only JPEG or PNG (format codes 3 and 4): anything else, a nested bitmap above all, could
    // recurse without end.
    const Reader *reader = FindReader(bits.data, bits.size, 0);
    if (!reader || (reader->formatCode != ostra::imfJpeg && reader->formatCode != ostra::imfPng))
        return Corrupt(kName, "embedded JPEG or PNG bits are not recognised");
    DecodeRequest inner = request;
    inner.frameIndex = 0;
    return reader->Decode(ByteView{bits.data, bits.size}, inner, target, info);
}

Status DecodeBmp(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "a bitmap has one frame");
    size_t dibStart = 0;
    uint64_t bitsOffset = 0;
    if (all.Has(0, 2) && all.data[0] == 'B' && all.data[1] == 'M') {
        if (!all.Has(0, 18)) return Corrupt(kName, "file header is truncated");
        dibStart = 14;
        bitsOffset = Le32(all.At(10));
    }
    DibInfo dib;
    Status s = ParseDib(all.From(dibStart), kName, dib);
    if (!s) return s;
    // A missing or impossible bits offset is common in the wild; the bits then follow the table.
    const uint64_t afterTable = dibStart + dib.colourTableEnd;
    if (bitsOffset < dibStart + dib.headerSize) bitsOffset = afterTable;
    if (bitsOffset >= all.size) return Corrupt(kName, "pixel data offset lies beyond the end of the file");
    Bytes bits = all.From(bitsOffset);

    if (dib.compression == kBiJpeg || dib.compression == kBiPng) return DecodeEmbedded(bits, request, target, info);

    info.frameCount = 1;
    info.width = dib.width;
    info.height = dib.height;
    info.orientation = 1;
    if (!dib.IsRle() && !dib.UncompressedBitsFit(bits.size)) return Corrupt(kName, "pixel data is truncated");
    Frame frame(target, kName);
    s = frame.Begin(dib.width, dib.height);
    if (!s) return s;
    return DecodeDibBits(dib, bits, frame.Row(0), frame.Stride(), 3, &target, kName);
}

const char *const kBmpExtensions[] = {".bmp", ".dib", ".rle", nullptr};

Status EncodeBmp(const OstraBitmapView &bitmap, const EncodeOptions &, std::vector<uint8_t> &out)
{
    out.clear();
    out.resize(14, 0);
    Status s = AppendDib24(bitmap, out, kName);
    if (!s) return s;
    out[0] = 'B';
    out[1] = 'M';
    SetLe32(out, 2, static_cast<uint32_t>(out.size()));
    SetLe32(out, 10, 14 + 40);
    return Status::Ok();
}

} // namespace

const Reader kBmpReader = {kName, ostra::imfBmp, SniffBmp, DecodeBmp};
const Writer kBmpWriter = {kName, kBmpExtensions, EncodeBmp};

} // namespace oimg
