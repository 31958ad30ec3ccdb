/*
 * Size arithmetic for fitting a picture inside a box or covering one, and in-place geometric edits
 * of three-byte-per-pixel bitmaps. FitInsideBox and CoverBox compare aspect ratios by
 * cross-multiplying in 64 bits and scale the other side through ScaleSide. ResizeBitmap copies the
 * picture and resamples the copy back into the original. The quarter turns build a new bitmap
 * through Turn and move it in, while the half turn, mirror and flip swap pixels in place.
 */
#include "codec/uQuellMirelLibBitmap.h"

#include "platform/Resample.h"
#include "platform/Rounding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ostra {

QSize GetGraphicSize(const Bitmap &graphic) { return {graphic.Width(), graphic.Height()}; }
QSize GetGraphicSize(const QImage &graphic) { return graphic.isNull() ? QSize(0, 0) : graphic.size(); }

// Sizes are multiplied in 64 bits so that large pictures cannot wrap around.
static int ScaleSide(int side, int mul, int div) { return RoundToInt(double(int64_t(side) * mul) / div); }

bool FitInsideBox(QSize graphic, int maxW, int maxH, int &w, int &h)
{
    w = graphic.width();
    h = graphic.height();
    // Zero height, negative width or a non-positive box gives 0 x 0 and false; zero width is
    // allowed.
    if (h <= 0 || w < 0 || maxW <= 0 || maxH <= 0) {
        w = h = 0;
        return false;
    }
    // maxW / maxH >= w / h, compared exactly.
    if (int64_t(maxW) * h >= int64_t(w) * maxH) {
        if (h > maxH) {
            w = ScaleSide(w, maxH, h);
            h = maxH;
        }
    } else if (w > maxW) {
        h = ScaleSide(h, maxW, w);
        w = maxW;
    }
    return true;
}

bool FitInsideBox(const Bitmap &graphic, int maxW, int maxH, int &w, int &h)
{
    return FitInsideBox(GetGraphicSize(graphic), maxW, maxH, w, h);
}

bool CoverBox(QSize graphic, int maxW, int maxH, int &w, int &h)
{
    const int gw = graphic.width(), gh = graphic.height();
    // On false, w and h are left unchanged.
    if (gh <= 0 || gw <= 0 || maxH <= 0 || maxW < 0) return false;
    // Scales up or down so that both sides reach the box. For example, 400 x 300 into 200 x 200
    // gives height 200 and width 266.7 before rounding.
    if (int64_t(maxW) * gh >= int64_t(gw) * maxH) {
        w = maxW;
        h = ScaleSide(gh, maxW, gw);
    } else {
        h = maxH;
        w = ScaleSide(gw, maxH, gh);
    }
    return true;
}

bool CoverBox(const Bitmap &graphic, int maxW, int maxH, int &w, int &h)
{
    return CoverBox(GetGraphicSize(graphic), maxW, maxH, w, h);
}

void ResampleInto(const Bitmap &source, Bitmap &target, int w, int h)
{
    ResampleBitmap(target, source, w, vrfStand, h);
}

void ResizeBitmap(Bitmap &bitmap, int w, int h)
{
    // The same size leaves the bitmap untouched.
    if (bitmap.Width() == w && bitmap.Height() == h) return;
    Bitmap tmp;
    // The resample needs a source separate from its target, so the pixels are copied first.
    CopyTo24Bit(bitmap, tmp);
    if (tmp.Width() != bitmap.Width() || tmp.Height() != bitmap.Height()) return; // memory refused
    ResampleInto(tmp, bitmap, w, h);
}

void CopyTo24Bit(const Bitmap &source, Bitmap &target)
{
    if (&source == &target) return;
    // A failed SetSize leaves target as it was.
    if (!target.SetSize(source.Width(), source.Height())) return;
    const size_t bytes = static_cast<size_t>(source.Width()) * 3;
    // Copied row by row, since the two bitmaps' strides can differ.
    for (int y = 0; y < source.Height(); ++y) std::memcpy(target.ScanLine(y), source.ScanLine(y), bytes);
}

static inline void SwapPixel(uint8_t *a, uint8_t *b)
{
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
    std::swap(a[2], b[2]);
}

// target (x', y') = source (pick(x', y')) over a W x H -> H x W turn.
template <typename Pick>
static void Turn(Bitmap &bitmap, Pick pick)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    if (bitmap.Empty()) return;
    Bitmap out;
    // The output has the source's width and height swapped.
    if (!out.SetSize(h, w)) return;
    for (int y = 0; y < w; ++y) {
        uint8_t *d = out.ScanLine(y);
        for (int x = 0; x < h; ++x, d += 3) {
            const auto [sx, sy] = pick(x, y, w, h);
            const uint8_t *s = bitmap.ScanLine(sy) + static_cast<size_t>(sx) * 3;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
    bitmap = std::move(out);
}

void RotateLeft90(Bitmap &bitmap)
{
    // Output (0, 0) comes from source (w - 1, 0): the top-right pixel moves to the top left, a
    // counter-clockwise turn.
    Turn(bitmap, [](int x, int y, int w, int) { return std::pair<int, int>{w - 1 - y, x}; });
}

void RotateRight90(Bitmap &bitmap)
{
    // Output (0, 0) comes from source (0, h - 1): the bottom-left pixel moves to the top left, a
    // clockwise turn.
    Turn(bitmap, [](int x, int y, int, int h) { return std::pair<int, int>{y, h - 1 - x}; });
}

void Rotate180(Bitmap &bitmap)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    // Swaps each pixel of row y with its mirror position in row h - 1 - y, walking b backwards
    // from that row's last pixel.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t *a = bitmap.ScanLine(y);
        uint8_t *b = bitmap.ScanLine(h - 1 - y) + static_cast<size_t>(w - 1) * 3;
        for (int x = 0; x < w; ++x, a += 3, b -= 3) SwapPixel(a, b);
    }
    // An odd height leaves a middle row, which is only reversed within itself.
    if (h % 2 == 1) {
        uint8_t *row = bitmap.ScanLine(h / 2);
        for (int x = 0; x < w / 2; ++x) SwapPixel(row + x * 3, row + (w - 1 - x) * 3);
    }
}

void MirrorHorizontal(Bitmap &bitmap)
{
    const int w = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t *row = bitmap.ScanLine(y);
        // With an odd width, the middle column stays in place.
        for (int x = 0; x < w / 2; ++x) SwapPixel(row + x * 3, row + (w - 1 - x) * 3);
    }
}

void FlipVertical(Bitmap &bitmap)
{
    const int h = bitmap.Height();
    const size_t bytes = static_cast<size_t>(bitmap.Width()) * 3;
    // Swaps whole rows from the outside in; the middle row of an odd height stays.
    for (int y = 0; y < h / 2; ++y) std::swap_ranges(bitmap.ScanLine(y), bitmap.ScanLine(y) + bytes, bitmap.ScanLine(h - 1 - y));
}

} // namespace ostra
