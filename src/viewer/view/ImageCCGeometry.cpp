/*
 * Pure size arithmetic for the view control, in device pixels. It computes the displayed picture
 * size under each view style, places and clamps the scroll offsets, and builds the source and
 * destination rectangles of a paint. It also finds the hit areas and chooses the zoom steps.
 * Offsets count bitmap pixels and shift the source rectangle; when the picture is centred, the
 * offset becomes minus the margin. A zero or negative bitmap size gives Ok false or empty
 * rectangles.
 */
#include "viewer/view/ImageCCGeometry.h"

#include "platform/Rounding.h"

#include <algorithm>
#include <cstdint>

namespace ostra {

TDisplaySize CalcDisplaySize(int bmpW, int bmpH, int ctrlW, int ctrlH, TImageCCViewStyle style, double scaleFactor)
{
    // Ok needs a positive bitmap size; otherwise the sizes come back untouched.
    TDisplaySize d{bmpW, bmpH, ctrlW, ctrlH, bmpW > 0 && bmpH > 0};
    if (!d.Ok) return d;
    int &pw = d.PicW, &ph = d.PicH;
    // Fits inside the control and keeps the aspect. 4000x3000 in 1000x1000 has a 0.75, which is
    // not above c 1, so it takes the width: 1000x750.
    auto fitScreen = [&] {
        const double a = double(ph) / pw;
        // A zero-width control gives c 0, so the height branch is taken.
        const double c = ctrlW != 0 ? double(ctrlH) / ctrlW : 0.0;
        if (a > c) {
            ph = ctrlH;
            pw = RoundToInt(ctrlH / a);
        } else {
            pw = ctrlW;
            ph = RoundToInt(ctrlW * a);
        }
    };
    switch (style) {
    case ccvsFree:
        pw = RoundToInt(pw * scaleFactor);
        ph = RoundToInt(ph * scaleFactor);
        break;
    case ccvsBest:
        // Only reduces, and only when the picture doesn't fit; it never enlarges.
        if (!(ctrlW >= pw && ctrlH >= ph)) fitScreen();
        break;
    case ccvsFitScreen:
        fitScreen();
        break;
    case ccvsFitWidth: {
        const double r = double(ph) / pw;
        // Reduces to the control width; it never enlarges.
        pw = std::min(pw, ctrlW);
        ph = RoundToInt(pw * r);
        break;
    }
    case ccvsFitHeight: {
        const double r = double(pw) / ph;
        ph = std::min(ph, ctrlH);
        pw = RoundToInt(ph * r);
        break;
    }
    case ccvsStretch:
        pw = ctrlW;
        ph = ctrlH;
        break;
    case ccvsFitMaxWidth:
        // The FitMax styles enlarge or reduce to fill the axis, with the other side truncated:
        // 400x300 in a width of 1000 gives 1000x750.
        ph = static_cast<int>(int64_t(ctrlW) * ph / pw);
        pw = ctrlW;
        break;
    case ccvsFitMaxHeight:
        pw = static_cast<int>(int64_t(ctrlH) * pw / ph);
        ph = ctrlH;
        break;
    case ccvsPicSize:
        break;
    }
    return d;
}

int MaxScrollOffset(int bmp, int pic, int ctrl)
{
    // The offset range in bitmap pixels. A 4000-pixel bitmap shown 2000 wide in a 1000 control
    // gives 4000 * 1000 / 2000 = 2000. The value is negative when the picture fits, which
    // PlaceAxis clamps to 0.
    if (pic <= 0) return 0;
    return static_cast<int>(int64_t(bmp) * (pic - ctrl) / pic);
}

namespace {

// One axis of GetDisplayRect / CalcPaintRects. Returns the margin d (negative when the picture
// is larger than the control) and leaves the offset clamped or centred.
int PlaceAxis(int bmp, int pic, int ctrl, int &offs)
{
    // Halving truncates toward zero: a spare 5 gives a margin of 2, and an overflow of 5 gives -2.
    const int d = (ctrl - pic) / 2;
    if (d < 0) offs = std::clamp(offs, 0, std::max(0, MaxScrollOffset(bmp, pic, ctrl)));
    else offs = -d;
    return d;
}

} // namespace

TRect GetDisplayRect(const TDisplaySize &ds, int bmpW, int bmpH, int &offsX, int &offsY)
{
    if (!ds.Ok || bmpW <= 0 || bmpH <= 0) return {};
    TRect r;
    const int dx = PlaceAxis(bmpW, ds.PicW, ds.CtrlW, offsX);
    // The full picture's left edge in control pixels. Offset 500 of a 4000-pixel bitmap shown 2000
    // wide puts it at -250.
    r.Left = dx < 0 ? static_cast<int>(int64_t(ds.PicW) * -offsX / bmpW) : dx;
    const int dy = PlaceAxis(bmpH, ds.PicH, ds.CtrlH, offsY);
    r.Top = dy < 0 ? static_cast<int>(int64_t(ds.PicH) * -offsY / bmpH) : dy;
    r.Right = r.Left + ds.PicW;
    r.Bottom = r.Top + ds.PicH;
    return r;
}

void CalcPaintRects(const TDisplaySize &ds, int bmpW, int bmpH, int &offsX, int &offsY, TRect &src, TRect &dst)
{
    src = dst = {};
    if (!ds.Ok || bmpW <= 0 || bmpH <= 0 || ds.PicW <= 0 || ds.PicH <= 0) return;
    const int dx = PlaceAxis(bmpW, ds.PicW, ds.CtrlW, offsX);
    if (dx < 0) {
        src.Left = offsX;
        // The visible source width is bmpW * CtrlW / PicW, truncated, starting at the clamped
        // offset.
        src.Right = static_cast<int>(int64_t(bmpW) * ds.CtrlW / ds.PicW) + offsX;
        dst.Left = 0;
        dst.Right = ds.CtrlW;
    } else {
        src.Left = 0;
        src.Right = bmpW;
        dst.Left = dx;
        dst.Right = dx + ds.PicW;
    }
    const int dy = PlaceAxis(bmpH, ds.PicH, ds.CtrlH, offsY);
    if (dy < 0) {
        src.Top = offsY;
        src.Bottom = static_cast<int>(int64_t(bmpH) * ds.CtrlH / ds.PicH) + offsY;
        dst.Top = 0;
        dst.Bottom = ds.CtrlH;
    } else {
        src.Top = 0;
        src.Bottom = bmpH;
        dst.Top = dy;
        dst.Bottom = dy + ds.PicH;
    }
}

bool CanScrollSize(const TDisplaySize &ds) { return ds.PicW > ds.CtrlW || ds.PicH > ds.CtrlH; }

// Horizontal only. Left of the centred picture is the previous area and right of it the next. With
// a picture wider than the control the margin is negative, so a pointer inside the control reaches
// neither.
int HitTestArea(const TDisplaySize &ds, int x)
{
    if (!ds.Ok) return ccHitPicture;
    const int dx = (ds.CtrlW - ds.PicW) / 2;
    if (x < dx) return ccHitPrev;
    if (x > dx + ds.PicW) return ccHitNext;
    return CanScrollSize(ds) ? ccHitDrag : ccHitPicture;
}

TZoomInfo CalcZoomInfo(int bmpW, int bmpH, int ctrlW, int ctrlH, int srcImgWidth, int displayWidth)
{
    TZoomInfo z;
    const int base = srcImgWidth != 0 ? srcImgWidth : bmpW;
    if (base == 0 || bmpW <= 0 || bmpH <= 0 || ctrlW <= 0 || ctrlH <= 0) return z;
    // FitPercent is the zoom, in percent of base, at which the picture just fits; the width limits
    // when the picture is relatively wider. 4000x3000 in 1000x1000 with no SrcImgWidth gives 4 >
    // 3, so 1000 * 100 / 4000 = 25.
    if (double(bmpW) / ctrlW > double(bmpH) / ctrlH) z.FitPercent = double(ctrlW) * 100.0 / base;
    else z.FitPercent = double(bmpW) * ctrlH / (double(bmpH) * base) * 100.0;
    // Percent is truncated. Step is 2 up to 300 %, then grows: 550 % steps by 4.
    z.Percent = static_cast<int>(int64_t(displayWidth) * 100 / base);
    z.Step = z.Percent <= 300 ? 2 : z.Percent / 100 - 1;
    return z;
}

// Takes the first ZoomSteps entry above Percent + Step, at least 5, and the last entry when none
// is above. When the scale, rounded half to even, sits exactly on the step below and the fit zoom
// lies strictly between the two steps, the fit zoom is returned, so zooming in passes through it.
double NextZoomIn(const TZoomInfo &info, double scaleFactor)
{
    const int target = std::max(info.Percent + info.Step, 5);
    const auto it = std::find_if(ZoomSteps.begin(), ZoomSteps.end(), [&](int s) { return s > target; });
    if (it == ZoomSteps.end()) return ZoomSteps.back() / 100.0;
    if (it == ZoomSteps.begin()) return *it / 100.0;
    const int below = *(it - 1);
    const int64_t cur = RoundHalfEven(scaleFactor * 100);
    const double fit = info.FitPercent;
    if (below == cur && RoundHalfEven(fit) != cur && below < fit && fit < *it) return fit / 100.0;
    return *it / 100.0;
}

double NextZoomOut(const TZoomInfo &info, double scaleFactor)
{
    const int target = std::min(info.Percent - info.Step, 1000);
    const auto it = std::find_if(ZoomSteps.rbegin(), ZoomSteps.rend(), [&](int s) { return s < target; });
    if (it == ZoomSteps.rend()) return ZoomSteps.front() / 100.0;
    if (it == ZoomSteps.rbegin()) return *it / 100.0;
    // On a reverse iterator, it - 1 is the neighbour further toward the end of ZoomSteps, the one
    // the search passed before matching.
    const int above = *(it - 1);
    const int64_t cur = RoundHalfEven(scaleFactor * 100);
    const double fit = info.FitPercent;
    if (above == cur && RoundHalfEven(fit) != cur && *it < fit && fit < above) return fit / 100.0;
    return *it / 100.0;
}

double ZoomFromScale(double scaleFactor, int bmpW, int srcImgWidth)
{
    // Above 3 the zoom is rounded to one decimal, half to even: 3.46 reads 3.5.
    const double z = srcImgWidth < 1 ? scaleFactor : double(bmpW) * scaleFactor / srcImgWidth;
    if (z > 3.0) return double(RoundHalfEven(z * 10)) / 10.0;
    return z;
}

double ScaleFromZoom(double zoom, int bmpW, int srcImgWidth)
{
    if (srcImgWidth <= 0 || bmpW <= 0) return zoom;
    return zoom * srcImgWidth / bmpW;
}

bool CanZoomInWidth(int displayWidth, int bmpW, int w)
{
    if (w == 0) w = bmpW;
    if (w == 0) return false;
    // Zooming in needs room for a 2-point step below 1000 %. A display 2000 wide of a 200-pixel
    // picture is at 1000 %, so it can't zoom in.
    return int64_t(displayWidth) * 100 / w + 2 < 1000;
}

bool CanZoomOutWidth(int displayWidth, int bmpW, int w)
{
    if (w == 0) w = bmpW;
    if (w == 0) return false;
    // Zooming out needs more than 7 %. 70 wide of 1000 is exactly 7 %, so it can't zoom out. As in
    // CanZoomInWidth, w 0 means the picture width, and with no picture both return false.
    return 5 < int64_t(displayWidth) * 100 / w - 2;
}

} // namespace ostra
