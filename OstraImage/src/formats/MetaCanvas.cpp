#include "formats/MetaCanvas.h"

#include <algorithm>
#include <cmath>

#include "formats/BmpDib.h"

namespace oimg::lt {
namespace {

constexpr uint32_t kSrcPaint = 0x00EE0086, kSrcAnd = 0x008800C6, kSrcInvert = 0x00660046;
constexpr uint32_t kBlackness = 0x00000042, kWhiteness = 0x00FF0062, kNotSrcCopy = 0x00330008;

inline int64_t RoundToCanvas(double v)
{
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::llround(std::clamp(v, -1e12, 1e12)));
}

} // namespace

void LimitMetaView(MetaView &view)
{
    const int64_t side = std::max(view.width, view.height);
    if (side <= kMaxMetaSide) return;
    const double f = static_cast<double>(kMaxMetaSide) / side;
    view.width = std::max<int64_t>(1, static_cast<int64_t>(view.width * f));
    view.height = std::max<int64_t>(1, static_cast<int64_t>(view.height * f));
    view.scaleX *= f;
    view.scaleY *= f;
}

Status PlayMetaBlits(const std::vector<MetaBlit> &blits, const MetaView &view, Target &target, DecodeInfo &info,
                     const char *format)
{
    if (blits.empty()) return Unsupported(format, "the metafile holds only drawing commands, which are not rendered");
    info.frameCount = 1;
    info.width = static_cast<int>(std::clamp<int64_t>(view.width, 0, kMaxMetaSide));
    info.height = static_cast<int>(std::clamp<int64_t>(view.height, 0, kMaxMetaSide));
    info.orientation = 1;
    Frame frame(target, format);
    Status s = frame.Begin(view.width, view.height);
    if (!s) return s;
    frame.Fill(Bgr{255, 255, 255});
    const int cw = frame.Width(), ch = frame.Height();
    // Many records each stretching a small (or RLE-packed) bitmap over the whole canvas would
    // make a small file cost hours; real metafiles paint their canvas a few times at most.
    const uint64_t canvasPixels = static_cast<uint64_t>(cw) * ch;
    uint64_t budget = std::max<uint64_t>(16 * canvasPixels, 16u << 20);
    auto spend = [&](uint64_t pixels) {
        if (pixels > budget) return false;
        budget -= pixels;
        return true;
    };
    const Status overdrawn = Corrupt(format, "the metafile draws far more than its picture holds");

    for (const MetaBlit &b : blits) {
        if (frame.AbortedNow()) return frame.AbortStatus();
        int64_t x0 = RoundToCanvas((b.x0 - view.originX) * view.scaleX), x1 = RoundToCanvas((b.x1 - view.originX) * view.scaleX);
        int64_t y0 = RoundToCanvas((b.y0 - view.originY) * view.scaleY), y1 = RoundToCanvas((b.y1 - view.originY) * view.scaleY);
        const bool mirrorX = x1 < x0, mirrorY = y1 < y0;
        if (mirrorX) std::swap(x0, x1);
        if (mirrorY) std::swap(y0, y1);
        if (x0 == x1 || y0 == y1) continue;
        const int64_t cx0 = std::max<int64_t>(x0, 0), cx1 = std::min<int64_t>(x1, cw);
        const int64_t cy0 = std::max<int64_t>(y0, 0), cy1 = std::min<int64_t>(y1, ch);
        if (cx0 >= cx1 || cy0 >= cy1) continue;

        if (!spend(static_cast<uint64_t>(cx1 - cx0) * (cy1 - cy0))) return overdrawn;
        if (b.info.size == 0) { // a record without a source: only the plain fills are drawn
            if (b.rop != kBlackness && b.rop != kWhiteness) continue;
            const uint8_t v = b.rop == kBlackness ? 0 : 255;
            for (int64_t y = cy0; y < cy1; ++y) std::memset(frame.Row(static_cast<int>(y)) + 3 * cx0, v, 3 * (cx1 - cx0));
            continue;
        }

        DibInfo dib;
        s = ParseDib(b.info, format, dib, b.paletteIndices);
        if (!s) return s;
        if (dib.compression == kBiJpeg || dib.compression == kBiPng)
            return Unsupported(format, "JPEG or PNG bitmaps inside a metafile are not supported");
        if (!dib.IsRle() && !dib.UncompressedBitsFit(b.bits.size))
            return Corrupt(format, "a bitmap record's pixel data is truncated");
        if (!spend(static_cast<uint64_t>(dib.width) * dib.height)) return overdrawn;
        std::vector<uint8_t> src(static_cast<size_t>(dib.width) * dib.height * 3);
        s = DecodeDibBits(dib, b.bits, src.data(), static_cast<size_t>(dib.width) * 3, 3, &target, format);
        if (!s) return s;

        // The source rectangle in top-down rows, clipped to the DIB.
        int64_t sx = b.sx, sw = b.sw, sh = b.sh;
        int64_t sy = b.sourceFromBottom && !dib.topDown ? dib.height - b.sy - b.sh : b.sy;
        if (sw < 0) { sx += sw; sw = -sw; }
        if (sh < 0) { sy += sh; sh = -sh; }
        if (sw == 0 || sh == 0) continue;
        const double fx = static_cast<double>(sw) / (x1 - x0), fy = static_cast<double>(sh) / (y1 - y0);
        for (int64_t y = cy0; y < cy1; ++y) {
            if (((y - cy0) & 15) == 0 && frame.AbortedNow()) return frame.AbortStatus();
            const int64_t ry = mirrorY ? (y1 - 1 - y) : (y - y0);
            const int64_t syy = sy + static_cast<int64_t>((ry + 0.5) * fy);
            if (syy < 0 || syy >= dib.height) continue;
            uint8_t *dst = frame.Row(static_cast<int>(y));
            const uint8_t *srow = src.data() + static_cast<size_t>(syy) * dib.width * 3;
            for (int64_t x = cx0; x < cx1; ++x) {
                const int64_t rx = mirrorX ? (x1 - 1 - x) : (x - x0);
                const int64_t sxx = sx + static_cast<int64_t>((rx + 0.5) * fx);
                if (sxx < 0 || sxx >= dib.width) continue;
                const uint8_t *p = srow + 3 * sxx;
                uint8_t *d = dst + 3 * x;
                for (int c = 0; c < 3; ++c) {
                    switch (b.rop) {
                    case kSrcPaint: d[c] |= p[c]; break;
                    case kSrcAnd: d[c] &= p[c]; break;
                    case kSrcInvert: d[c] ^= p[c]; break;
                    case kNotSrcCopy: d[c] = static_cast<uint8_t>(~p[c]); break;
                    default: d[c] = p[c]; break; // SRCCOPY and the rarer mixes
                    }
                }
            }
        }
    }
    return Status::Ok();
}

} // namespace oimg::lt
