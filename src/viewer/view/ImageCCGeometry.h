// The view control's arithmetic, free of any widget: displayed size per view style, scroll
// clamping, paint rectangles, hit areas and the zoom steps. All sizes are device pixels.
#pragma once
#include "platform/Rect.h"

#include <array>

namespace ostra {

enum TImageCCViewStyle {
    ccvsFree,
    ccvsBest,
    ccvsFitScreen,
    ccvsFitWidth,
    ccvsFitHeight,
    ccvsStretch,
    ccvsFitMaxWidth,
    ccvsFitMaxHeight,
    ccvsPicSize,
};

enum TImageCCMoveStyle { ccmsSelect, ccmsScroll, ccmsZoomInView, ccmsZoomInViewCtrl };

enum TImageCCMouseOperate { ccmoNone, ccmoDrawing, ccmoMoving, ccmoResizing };

// Hit areas of the control.
enum : int { ccHitPicture = 0, ccHitDrag = 1, ccHitNext = 2, ccHitPrev = 3 };

// Zoom steps in percent; the first and the last are also the zoom limits.
inline constexpr std::array<int, 17> ZoomSteps = {5, 10, 20, 30, 40, 50, 60, 80, 100, 120, 150, 200, 300, 400, 500, 800, 1000};

struct TDisplaySize {
    int PicW = 0, PicH = 0;   // displayed picture
    int CtrlW = 0, CtrlH = 0; // control
    bool Ok = false;          // the picture has an area
};

// The displayed size of a bmpW x bmpH picture in a ctrlW x ctrlH control.
TDisplaySize CalcDisplaySize(int bmpW, int bmpH, int ctrlW, int ctrlH, TImageCCViewStyle style, double scaleFactor);

// The whole displayed picture in control pixels; clamps (or centres) offsX/offsY on the way.
TRect GetDisplayRect(const TDisplaySize &ds, int bmpW, int bmpH, int &offsX, int &offsY);

// The visible part of the bitmap (src, bitmap pixels) and where it goes (dst, control pixels);
// clamps (or centres) offsX/offsY on the way.
void CalcPaintRects(const TDisplaySize &ds, int bmpW, int bmpH, int &offsX, int &offsY, TRect &src, TRect &dst);

bool CanScrollSize(const TDisplaySize &ds);
// 0 picture, 1 draggable picture, 2 right margin, 3 left margin.
int HitTestArea(const TDisplaySize &ds, int x);

struct TZoomInfo {
    int Percent = 0;         // displayed width against the stored width
    int Step = 0;            // how far a zoom command must move at least
    double FitPercent = 0.0; // the zoom at which the picture fits the control
};

// base: the width stored in the file (srcImgWidth), or bmpW when that is 0.
TZoomInfo CalcZoomInfo(int bmpW, int bmpH, int ctrlW, int ctrlH, int srcImgWidth, int displayWidth);

// The zoom (1.0 = 100 %) after one zoom-in or zoom-out step. `scaleFactor` is the scale in force;
// the fit size is offered as an intermediate step when the current zoom sits on the step just
// below (above) it.
double NextZoomIn(const TZoomInfo &info, double scaleFactor);
double NextZoomOut(const TZoomInfo &info, double scaleFactor);

// Zoom as reported against the stored width: above 3.0 rounded to one decimal.
double ZoomFromScale(double scaleFactor, int bmpW, int srcImgWidth);
double ScaleFromZoom(double zoom, int bmpW, int srcImgWidth);

// Whether one more zoom step fits inside the limits (w: the stored width; 0 = bmpW).
bool CanZoomInWidth(int displayWidth, int bmpW, int w);
bool CanZoomOutWidth(int displayWidth, int bmpW, int w);

// The drag clamp: how many bitmap pixels may be scrolled off one edge.
int MaxScrollOffset(int bmp, int pic, int ctrl);

} // namespace ostra
