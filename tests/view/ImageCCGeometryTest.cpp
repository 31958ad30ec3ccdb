// The view control's figures: displayed sizes per style, centring, hit areas, the zoom steps
// with the fit size as an intermediate stop, the zoom readout and the drag clamp.
#include "viewer/view/ImageCCGeometry.h"

#include <gtest/gtest.h>

using namespace ostra;

namespace {

struct SizeCase {
    const char *name;
    int bmpW, bmpH;
    TImageCCViewStyle style;
    double scale;
    int picW, picH;
};

TEST(CalcDisplaySize, EveryStyleIn1000x700)
{
    const SizeCase cases[] = {
        {"best, large: fit by height", 4000, 3000, ccvsBest, 1, 933, 700},
        {"best, small: unchanged", 400, 300, ccvsBest, 1, 400, 300},
        {"best, wide", 3000, 500, ccvsBest, 1, 1000, 167},
        {"fit screen enlarges", 400, 300, ccvsFitScreen, 1, 933, 700},
        {"fit screen, wide", 800, 200, ccvsFitScreen, 1, 1000, 250},
        {"fit width never enlarges", 400, 300, ccvsFitWidth, 1, 400, 300},
        {"fit width reduces", 4000, 3000, ccvsFitWidth, 1, 1000, 750},
        {"fit height", 4000, 3000, ccvsFitHeight, 1, 933, 700},
        {"fit height never enlarges", 400, 300, ccvsFitHeight, 1, 400, 300},
        {"stretch ignores aspect", 400, 300, ccvsStretch, 1, 1000, 700},
        {"fit max width enlarges, truncating", 400, 300, ccvsFitMaxWidth, 1, 1000, 750},
        {"fit max height", 400, 300, ccvsFitMaxHeight, 1, 933, 700},
        {"picture size", 4000, 3000, ccvsPicSize, 1, 4000, 3000},
        {"free scales, halves to even", 5, 3, ccvsFree, 0.5, 2, 2},
        {"free", 4000, 3000, ccvsFree, 0.25, 1000, 750},
    };
    for (const auto &c : cases) {
        const TDisplaySize d = CalcDisplaySize(c.bmpW, c.bmpH, 1000, 700, c.style, c.scale);
        EXPECT_TRUE(d.Ok) << c.name;
        EXPECT_EQ(d.PicW, c.picW) << c.name;
        EXPECT_EQ(d.PicH, c.picH) << c.name;
    }
    EXPECT_FALSE(CalcDisplaySize(0, 300, 1000, 700, ccvsBest, 1).Ok);
    EXPECT_FALSE(CalcDisplaySize(400, 0, 1000, 700, ccvsStretch, 1).Ok);
}

TEST(GetDisplayRect, CentresSmallAndClampsLarge)
{
    const TDisplaySize fit = CalcDisplaySize(4000, 3000, 1000, 700, ccvsBest, 1);
    int ox = 123, oy = -5;
    const TRect r = GetDisplayRect(fit, 4000, 3000, ox, oy);
    EXPECT_EQ(r, (TRect{33, 0, 966, 700}));
    EXPECT_EQ(ox, -33); // minus the centring margin
    EXPECT_EQ(oy, 0);

    // 1:1, larger than the control: offsets are bitmap pixels, clamped to what is hidden.
    const TDisplaySize full = CalcDisplaySize(4000, 3000, 1000, 700, ccvsPicSize, 1);
    ox = 99999;
    oy = -40;
    const TRect f = GetDisplayRect(full, 4000, 3000, ox, oy);
    EXPECT_EQ(ox, 3000);
    EXPECT_EQ(oy, 0);
    EXPECT_EQ(f, (TRect{-3000, 0, 1000, 3000}));

    // Zoomed 2x: hidden display pixels 7000 are 3500 bitmap pixels.
    const TDisplaySize zoomed = CalcDisplaySize(4000, 3000, 1000, 700, ccvsFree, 2.0);
    ox = 5000;
    oy = 5000;
    GetDisplayRect(zoomed, 4000, 3000, ox, oy);
    EXPECT_EQ(ox, 3500);
    EXPECT_EQ(oy, 2650);
    EXPECT_EQ(MaxScrollOffset(4000, 8000, 1000), 3500);
}

TEST(CalcPaintRects, VisiblePartAndWhereItGoes)
{
    TRect src, dst;
    int ox = 0, oy = 0;
    CalcPaintRects(CalcDisplaySize(4000, 3000, 1000, 700, ccvsBest, 1), 4000, 3000, ox, oy, src, dst);
    EXPECT_EQ(src, (TRect{0, 0, 4000, 3000}));
    EXPECT_EQ(dst, (TRect{33, 0, 966, 700}));

    ox = 250;
    oy = 10000;
    CalcPaintRects(CalcDisplaySize(4000, 3000, 1000, 700, ccvsFree, 0.5), 4000, 3000, ox, oy, src, dst);
    // Displayed 2000 x 1500: 2000 bitmap pixels across, 1400 down, offsets clamped to 1600.
    EXPECT_EQ(oy, 1600);
    EXPECT_EQ(src, (TRect{250, 1600, 2250, 3000}));
    EXPECT_EQ(dst, (TRect{0, 0, 1000, 700}));
}

TEST(HitTest, MarginsAndPicture)
{
    const TDisplaySize fit = CalcDisplaySize(4000, 3000, 1000, 700, ccvsBest, 1);
    EXPECT_EQ(HitTestArea(fit, 10), ccHitPrev);
    EXPECT_EQ(HitTestArea(fit, 32), ccHitPrev);
    EXPECT_EQ(HitTestArea(fit, 33), ccHitPicture);
    EXPECT_EQ(HitTestArea(fit, 500), ccHitPicture);
    EXPECT_EQ(HitTestArea(fit, 966), ccHitPicture); // the right edge itself still counts
    EXPECT_EQ(HitTestArea(fit, 967), ccHitNext);
    EXPECT_EQ(HitTestArea(fit, 990), ccHitNext);
    const TDisplaySize full = CalcDisplaySize(4000, 3000, 1000, 700, ccvsPicSize, 1);
    EXPECT_EQ(HitTestArea(full, 500), ccHitDrag);
    EXPECT_TRUE(CanScrollSize(full));
    EXPECT_FALSE(CanScrollSize(fit));
    // Taller only is still draggable.
    EXPECT_TRUE(CanScrollSize(CalcDisplaySize(900, 800, 1000, 700, ccvsPicSize, 1)));
    EXPECT_EQ(HitTestArea(CalcDisplaySize(0, 0, 1000, 700, ccvsBest, 1), 10), ccHitPicture);
}

TEST(ZoomInfo, FitPercentAndStep)
{
    // Width-bound fit: 1000 of 2000 -> 50 %.
    TZoomInfo z = CalcZoomInfo(2000, 1000, 1000, 700, 0, 1000);
    EXPECT_DOUBLE_EQ(z.FitPercent, 50.0);
    EXPECT_EQ(z.Percent, 50);
    EXPECT_EQ(z.Step, 2);
    // Height-bound: 4000 x 3000 in 1000 x 700 -> 23.33 %.
    z = CalcZoomInfo(4000, 3000, 1000, 700, 0, 933);
    EXPECT_NEAR(z.FitPercent, 23.333, 0.001);
    EXPECT_EQ(z.Percent, 23);
    // A reduced decode: percentages against the stored width.
    z = CalcZoomInfo(1000, 750, 1000, 700, 4000, 933);
    EXPECT_NEAR(z.FitPercent, 23.333, 0.001);
    EXPECT_EQ(z.Percent, 23);
    EXPECT_EQ(CalcZoomInfo(100, 100, 10, 10, 0, 301).Step, 2);
    EXPECT_EQ(CalcZoomInfo(100, 100, 10, 10, 0, 400).Step, 3);
    EXPECT_EQ(CalcZoomInfo(100, 100, 10, 10, 0, 1000).Step, 9);
}

struct ZoomStepCase {
    int percent;
    double fit;
    double scale;
    double in, out;
};

TEST(ZoomSteps, InAndOut)
{
    const ZoomStepCase cases[] = {
        // percent, fit, scale in force, after ZoomIn, after ZoomOut
        {100, 50, 1.0, 1.2, 0.8},
        {300, 50, 3.0, 4.0, 2.0},
        {400, 50, 4.0, 5.0, 3.0},
        {500, 50, 5.0, 8.0, 4.0},
        {800, 50, 8.0, 10.0, 5.0},
        {1000, 50, 10.0, 10.0, 8.0}, // the upper limit holds
        {5, 50, 0.05, 0.1, 0.05},    // the lower limit holds
        {3, 50, 0.03, 0.1, 0.05},     // raised to 5 %, then the next step above
        {50, 57, 0.5, 0.57, 0.4},    // the fit size is offered on the way in
        {60, 57, 0.6, 0.8, 0.57},    // and on the way out
        {57, 57, 0.57, 0.6, 0.5},    // from the fit size on to the steps
        {50, 50, 0.5, 0.6, 0.4},     // already at the fit size
        {51, 57, 0.51, 0.6, 0.4},    // not exactly on a step: no fit stop
        {123, 130, 1.23, 1.5, 1.2},  // percent between steps
    };
    for (const auto &c : cases) {
        TZoomInfo z{c.percent, c.percent <= 300 ? 2 : c.percent / 100 - 1, c.fit};
        EXPECT_DOUBLE_EQ(NextZoomIn(z, c.scale), c.in) << c.percent << "% fit " << c.fit;
        EXPECT_DOUBLE_EQ(NextZoomOut(z, c.scale), c.out) << c.percent << "% fit " << c.fit;
    }
}

TEST(Zoom, ReadoutAndStoredWidth)
{
    EXPECT_DOUBLE_EQ(ZoomFromScale(3.14159, 100, 0), 3.1);
    EXPECT_DOUBLE_EQ(ZoomFromScale(2.71828, 100, 0), 2.71828);
    EXPECT_DOUBLE_EQ(ZoomFromScale(3.25, 100, 0), 3.2); // halves to even
    EXPECT_DOUBLE_EQ(ZoomFromScale(3.0, 100, 0), 3.0);
    // A 1000-wide decode of a 4000-wide file.
    EXPECT_DOUBLE_EQ(ZoomFromScale(1.0, 1000, 4000), 0.25);
    EXPECT_DOUBLE_EQ(ScaleFromZoom(1.0, 1000, 4000), 4.0);
    EXPECT_DOUBLE_EQ(ScaleFromZoom(0.5, 1000, 0), 0.5);
    EXPECT_DOUBLE_EQ(ScaleFromZoom(0.5, 0, 4000), 0.5);
}

TEST(Zoom, CanZoomLimits)
{
    // display width x 100 div W, plus or minus the minimum step of 2.
    EXPECT_TRUE(CanZoomInWidth(9970, 1000, 0));   // 997 + 2 < 1000
    EXPECT_FALSE(CanZoomInWidth(9980, 1000, 0));  // 998 + 2
    EXPECT_TRUE(CanZoomOutWidth(80, 1000, 0));    // 5 < 8 - 2
    EXPECT_FALSE(CanZoomOutWidth(70, 1000, 0));   // 7 - 2
    EXPECT_TRUE(CanZoomInWidth(2000, 500, 4000)); // the stored width counts: 50 %
    EXPECT_FALSE(CanZoomInWidth(100, 0, 0));
    EXPECT_FALSE(CanZoomOutWidth(100, 0, 0));
}

} // namespace
