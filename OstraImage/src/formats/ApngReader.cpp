// Animated PNG: the animation chunks (acTL, fcTL, fdAT) on top of PNG. Each frame's data is
// rebuilt into a plain PNG stream and decoded by libpng; the frames are composed on an RGBA canvas
// with their blend and dispose operations, and the result is shown over white. A PNG without
// acTL stays with the PNG reader.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/LongTailCommon.h"
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

using lt::Be32;
using lt::Bytes;

constexpr const char *kName = "APNG";
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct Chunk {
    char type[5] = {};
    Bytes data;
};

// Walks the chunks after the signature; false at a chunk that runs past the end (`cut` set).
class ChunkWalker {
public:
    // Starts after the 8-byte signature.
    explicit ChunkWalker(Bytes file) : file_(file), pos_(8) {}
    bool Next(Chunk &c)
    {
        // Fewer than 8 bytes left is a clean end only when nothing at all remains; any stray
        // trailing bytes mark the file as cut.
        if (!file_.Has(pos_, 8)) {
            cut_ = pos_ < file_.size;
            return false;
        }
        const uint32_t length = Be32(file_.At(pos_));
        // Lengths above 2^31-1 are invalid in PNG. The room check covers the data plus its 4-byte
        // CRC in 64 bits, so a huge length cannot wrap. The CRC itself is not read.
        if (length > 0x7FFFFFFF || !file_.Has(pos_ + 8, uint64_t{length} + 4)) {
            cut_ = true;
            return false;
        }
        std::memcpy(c.type, file_.At(pos_ + 4), 4);
        c.data = file_.Slice(pos_ + 8, length);
        // 12 covers the length, type and CRC fields around the data.
        pos_ += 12 + static_cast<size_t>(length);
        return true;
    }
    bool Cut() const { return cut_; }

private:
    Bytes file_;
    size_t pos_;
    bool cut_ = false;
};

// acTL must come before the first IDAT. A PNG that reaches IDAT first, or ends or breaks before
// either chunk, is not claimed.
bool SniffApng(const uint8_t *d, size_t n)
{
    if (n < 8 || std::memcmp(d, kSignature, 8) != 0) return false;
    ChunkWalker walker(Bytes(d, n));
    Chunk c;
    while (walker.Next(c)) {
        if (!std::strcmp(c.type, "acTL")) return true;
        if (!std::strcmp(c.type, "IDAT")) return false;
    }
    return false;
}

// One fcTL together with the data chunks that follow it up to the next fcTL.
struct FrameControl {
    uint32_t width = 0, height = 0, x = 0, y = 0;
    uint8_t dispose = 0, blend = 0;
    std::vector<Bytes> data; // IDAT payloads, or fdAT payloads without their sequence number
};

// PNG chunk layout: big-endian length, type, data, then a CRC-32 over type and data, so libpng
// accepts the rebuilt stream.
void PutChunk(std::vector<uint8_t> &out, const char *type, const uint8_t *data, size_t size)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(size >> s));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(size + 4));
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
}

// One frame as RGBA rows through libpng's simplified reader.
Status DecodeFramePixels(const Chunk &ihdr, const std::vector<Chunk> &shared, const FrameControl &f,
                         std::vector<uint8_t> &rgba)
{
    // The file's IHDR is reused with bytes 0-7, the big-endian width and height, replaced by the
    // frame's size. Bit depth, colour type and interlace stay the file's.
    std::vector<uint8_t> png(kSignature, kSignature + 8);
    std::vector<uint8_t> header(ihdr.data.data, ihdr.data.data + ihdr.data.size);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(f.width >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(f.height >> (24 - 8 * i));
    }
    PutChunk(png, "IHDR", header.data(), header.size());
    for (const Chunk &c : shared) PutChunk(png, c.type, c.data.data, c.data.size);
    for (const Bytes &d : f.data) PutChunk(png, "IDAT", d.data, d.size);
    PutChunk(png, "IEND", nullptr, 0);

    // The simplified API needs version set and the rest zeroed. Switching to PNG_FORMAT_RGBA after
    // the header makes every colour type arrive as packed 8-bit RGBA rows, since stride 0 means
    // packed.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return lt::Corrupt(kName, std::string("frame header: ") + image.message);
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
    const std::string message = image.message;
    png_image_free(&image);
    if (!ok) return lt::Corrupt(kName, "frame data: " + message);
    return Status::Ok();
}

Status DecodeApng(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    ChunkWalker walker(all);
    Chunk c, ihdr;
    std::vector<Chunk> shared; // PLTE and tRNS, which every frame's stream needs
    std::vector<FrameControl> frames;
    // An fcTL before the first IDAT makes the IDAT data frame 0. Otherwise that data goes into
    // hidden, and the animation starts at the first fdAT frame.
    bool defaultIsFrame = false, sawIdat = false, haveIhdr = false;
    uint32_t declared = 0;
    FrameControl hidden; // the default image when it is not part of the animation
    while (walker.Next(c)) {
        const std::string type(c.type);
        if (type == "IHDR") {
            if (c.data.size != 13) return lt::Corrupt(kName, "IHDR has the wrong length");
            ihdr = c;
            haveIhdr = true;
        } else if (type == "PLTE" || type == "tRNS") {
            shared.push_back(c);
        } else if (type == "acTL") {
            if (c.data.size != 8) return lt::Corrupt(kName, "acTL has the wrong length");
            // Only the frame count in bytes 0-3 is read; the play count is not used.
            declared = Be32(c.data.data);
        } else if (type == "fcTL") {
            if (c.data.size != 26) return lt::Corrupt(kName, "fcTL has the wrong length");
            FrameControl f;
            // After the sequence number at 0 come width, height, x and y. Delay bytes 20-23 are
            // not used.
            f.width = Be32(c.data.At(4));
            f.height = Be32(c.data.At(8));
            f.x = Be32(c.data.At(12));
            f.y = Be32(c.data.At(16));
            f.dispose = c.data.data[24];
            f.blend = c.data.data[25];
            if (f.dispose > 2 || f.blend > 1) return lt::Corrupt(kName, "fcTL has an unknown dispose or blend operation");
            if (!sawIdat) defaultIsFrame = true;
            frames.push_back(f);
        } else if (type == "IDAT") {
            sawIdat = true;
            (defaultIsFrame ? frames.back() : hidden).data.push_back(c.data);
        } else if (type == "fdAT") {
            if (frames.empty() || c.data.size < 4) return lt::Corrupt(kName, "fdAT without a frame control");
            // The 4-byte sequence number is cut so the rest reads as IDAT payload; chunk order,
            // not that number, decides frame order.
            frames.back().data.push_back(c.data.Slice(4, c.data.size - 4));
        } else if (type == "IEND") {
            break;
        }
    }
    // A missing IHDR counts as truncation only when the walk stopped at a cut chunk.
    if (!haveIhdr) return walker.Cut() ? lt::Truncated(kName, "the header is cut off") : lt::Corrupt(kName, "IHDR is missing");
    const uint32_t width = Be32(ihdr.data.data), height = Be32(ihdr.data.At(4));
    // Size is reported, clamped to int, before it is checked, so the caller sees it even when it
    // is rejected.
    info.width = static_cast<int>(std::min<uint32_t>(width, INT32_MAX));
    info.height = static_cast<int>(std::min<uint32_t>(height, INT32_MAX));
    if (Status s = CheckDimensions(width, height); !s) return s;
    // Frames the file promises but does not hold are missing because it was cut short.
    while (!frames.empty() && frames.back().data.empty()) frames.pop_back();
    info.frameCount = static_cast<int>(frames.size());
    if (frames.empty()) return walker.Cut() ? lt::Truncated(kName, "the frames are cut off") : lt::Corrupt(kName, "no frame has data");
    if (request.frameIndex >= info.frameCount) {
        // With acTL promising 10 frames, 6 holding data and frame 8 asked for, the file counts as
        // truncated. With no cut and no shortfall, the request is simply past the last frame.
        if (walker.Cut() || declared > frames.size()) return lt::Truncated(kName, "the file ends before frame " + std::to_string(request.frameIndex + 1));
        return Status::Fail(ErrorCode::NoSuchFrame, "APNG 动画只有 " + std::to_string(info.frameCount) + " 帧");
    }
    // Subtracting only after x <= width keeps the unsigned maths from wrapping: on a 100-wide
    // canvas, x 60 with width 50 fails because 50 > 40.
    for (const FrameControl &f : frames)
        if (f.width == 0 || f.height == 0 || f.x > width || f.y > height || f.width > width - f.x || f.height > height - f.y)
            return lt::Corrupt(kName, "a frame lies outside the canvas");

    // The canvas starts fully transparent.
    std::vector<uint8_t> canvas(static_cast<size_t>(width) * height * 4, 0), saved, pixels;
    const size_t canvasStride = static_cast<size_t>(width) * 4;
    // Every frame up to the wanted one is drawn in order, because each one builds on the canvas
    // the previous ones left.
    for (int i = 0; i <= request.frameIndex; ++i) {
        if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
        const FrameControl &f = frames[static_cast<size_t>(i)];
        if (Status s = DecodeFramePixels(ihdr, shared, f, pixels); !s) return s;
        // Restoring the previous canvas on frame 0 acts as clearing, since no earlier canvas
        // exists.
        const int dispose = (i == 0 && f.dispose == 2) ? 1 : f.dispose;
        // The canvas is copied only when it will be restored, and never for the wanted frame.
        if (dispose == 2 && i < request.frameIndex) saved = canvas;
        for (uint32_t y = 0; y < f.height; ++y) {
            const uint8_t *s = pixels.data() + static_cast<size_t>(y) * f.width * 4;
            uint8_t *d = canvas.data() + (f.y + y) * canvasStride + static_cast<size_t>(f.x) * 4;
            for (uint32_t x = 0; x < f.width; ++x, s += 4, d += 4) {
                // Blend 0 and opaque source pixels replace; a fully transparent pixel under blend
                // 1 leaves the canvas alone.
                if (f.blend == 0 || s[3] == 255) {
                    std::memcpy(d, s, 4);
                } else if (s[3] > 0) { // "over", straight alpha
                    // Straight-alpha "over": da is the destination alpha the source leaves
                    // visible, and colours are weighted by sa and da with rounding. For sa 128
                    // over opaque: da = 255*127/255 = 127, a = 255.
                    const unsigned sa = s[3], da = d[3] * (255u - sa) / 255u, a = sa + da;
                    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * sa + d[k] * da + a / 2) / a);
                    d[3] = static_cast<uint8_t>(a);
                }
            }
        }
        // The wanted frame is returned as drawn, before its own dispose step.
        if (i == request.frameIndex) break;
        // Dispose 1 clears the frame's rectangle to transparent; dispose 2 swaps back the canvas
        // saved before drawing.
        if (dispose == 1)
            for (uint32_t y = 0; y < f.height; ++y)
                std::memset(canvas.data() + (f.y + y) * canvasStride + static_cast<size_t>(f.x) * 4, 0, static_cast<size_t>(f.width) * 4);
        else if (dispose == 2)
            canvas.swap(saved);
    }

    int stride = 0;
    uint8_t *bits = target.Begin(info.width, info.height, &stride);
    if (!bits) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *s = canvas.data() + y * canvasStride;
        uint8_t *d = bits + static_cast<ptrdiff_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) {
            // RGBA canvas to 3-byte B, G, R target pixels, each flattened over white.
            d[0] = lt::OverWhite(s[2], s[3]);
            d[1] = lt::OverWhite(s[1], s[3]);
            d[2] = lt::OverWhite(s[0], s[3]);
        }
    }
    return Status::Ok();
}

} // namespace

// Listed before the PNG reader and serving the same code, so an animated ".png" comes here.
extern const Reader kApngReader = {kName, ostra::imfPng, SniffApng, DecodeApng};

} // namespace oimg
