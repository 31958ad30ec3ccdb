// The view control as a widget: composed frames pixel for pixel, the cache and when it is
// rebuilt, dragging with real mouse events, the 1:1 peek, updates, clicks and cursors.
#include "BitmapTestUtil.h"
#include "platform/Resample.h"
#include "viewer/view/ImageCC.h"
#include "viewer/view/ImageCCCursors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace ostra;
using namespace ostra::test;

namespace {

// A shown control of the given size with a grey background whose blue byte is 200 ('.').
std::unique_ptr<TImageCC> MakeView(int w, int h)
{
    auto v = std::make_unique<TImageCC>();
    v->SetBackgroundColor(QColor(200, 200, 200));
    v->resize(w, h);
    v->show();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros may only be used in functions
    // returning void and this one returns the view.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
    return v;
}

// Blue rises with x and green with y. Red is the low byte of x ^ y, which changes with every
// one-pixel step in either direction, so a copy taken from a shifted offset shows up in a pixel
// comparison.
Bitmap Gradient(int w, int h)
{
    // For 400 x 300 the blue and green channels span 0 to 254. Wider or taller bitmaps wrap when
    // narrowed to uint8_t, e.g. x = 800 gives 510, stored as 254.
    return MakeBitmap(w, h, [](int x, int y) { return Bgr{uint8_t(x * 255 / 400), uint8_t(y * 255 / 300), uint8_t((x ^ y) & 0xFF)}; });
}

// A mouse event with the buttons held, sent the way the window system delivers it.
void Send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The event states the held buttons itself, with NoButton as the changing button for moves.
    // The view therefore sees a drag in progress. sendEvent delivers directly, so positions far
    // outside the widget still reach it.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A 4 x 2 picture in 10 x 6 is centred at dx = (10 - 4) / 2 = 3 and dy = (6 - 2) / 2 = 2, so
// bitmap rows 0 and 1 land on frame rows 2 and 3.
TEST(ImageCCWidget, CentresAndReplicatesExactly)
{
    auto v = MakeView(10, 6);
    v->SetPicture(Numbered(4, 2));
    const Bitmap &f = v->Frame();
    ASSERT_EQ(f.Width(), 10);
    EXPECT_EQ(Row(f, 1), "..........");
    EXPECT_EQ(Row(f, 2), "...0123...");
    EXPECT_EQ(Row(f, 3), "...0123...");
    EXPECT_EQ(PixelAt(f, 3, 3)[1], 1); // green: the bitmap's row

    v->SetViewStyle(ccvsFree);
    v->SetZoom(2.0);
    EXPECT_EQ(Row(f, 0), "..........");
    // At 2x the picture is 8 x 4 at dx = dy = 1, so each bitmap column fills two frame columns and
    // each bitmap row fills two frame rows.
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(Row(f, y), ".00112233.") << y;
    EXPECT_EQ(PixelAt(f, 1, 2)[1], 0);
    EXPECT_EQ(PixelAt(f, 1, 3)[1], 1);
    EXPECT_EQ(v->ResampleCount(), 0); // 1:1 and double size never touch the cache

    // What the screen shows is the frame.
    const QImage shot = v->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(200, 200, 200));
    // Frame column 3 is bitmap column (3 - 1) / 2 = 1, so the grab's blue byte there is 1.
    EXPECT_EQ(qBlue(shot.pixel(3, 2)), 1);
}

// 8 x 8 best-fitted in 4 x 4 is halved. The frame must match HalftoneResample with the filter the
// view starts with, and the halftone-built frame counts as one resample.
TEST(ImageCCWidget, CacheUsesTheFilterOnlyWhenReducing)
{
    const Bitmap pic = MakeBitmap(8, 8, [](int x, int y) { return Bgr{uint8_t(x * 30), uint8_t(y * 30), uint8_t(x * y * 3)}; });
    auto v = MakeView(4, 4);
    v->SetPicture(pic);
    Bitmap expected;
    HalftoneResample(expected, pic, 4, 4);
    EXPECT_TRUE(SamePixels(v->Frame(), expected));
    EXPECT_EQ(v->ResampleCount(), 1);

    // Changing the filter rebuilds the cache, which brings the count to 2, and the frame then
    // matches the bilinear reduction.
    v->SetViewResampleFilter(vrfSharp);
    BilinearResample(expected, pic, 4, 4);
    EXPECT_TRUE(SamePixels(v->Frame(), expected));
    EXPECT_EQ(v->ResampleCount(), 2);

    // Enlarging below double size is bilinear whatever the filter.
    v->SetViewResampleFilter(vrfStand);
    v->resize(6, 6);
    // 4 x 4 fitted to the screen in 6 x 6 is a 1.5x enlargement.
    v->SetPicture(MakeBitmap(4, 4, [](int x, int y) { return Bgr{uint8_t(x * 60), uint8_t(y * 60), 9}; }));
    v->SetViewStyle(ccvsFitScreen);
    BilinearResample(expected, v->PictureBitmap(), 6, 6);
    EXPECT_TRUE(SamePixels(v->Frame(), expected));
}

// 400 x 300 at 0.8 is 320 x 240, larger than the 100 x 100 control in both directions, so the
// middle is a drag area and the cache holds the 320-wide scaled picture.
TEST(ImageCCWidget, DragCopiesFromTheCacheAndClampsAtTheEdges)
{
    auto v = MakeView(100, 100);
    v->SetPicture(Gradient(400, 300));
    v->SetViewStyle(ccvsFree);
    v->SetZoom(0.8); // 320 x 240 on screen
    const int resamples = v->ResampleCount();
    ASSERT_GE(resamples, 1);
    ASSERT_EQ(v->CacheBitmap().Width(), 320);
    EXPECT_EQ(v->HitTest(50, 50), ccHitDrag);

    QTest::mousePress(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(v->MouseOperate(), ccmoMoving);
    EXPECT_DOUBLE_EQ(v->DragFactor(), 1.25); // 400 bitmap pixels over 320 screen pixels
    // The mouse moves 40 screen pixels up and left, which is 40 x 1.25 = 50 bitmap pixels of
    // offset. The cache pixel at the frame's origin is 50 / 1.25 = 40.
    Send(v.get(), QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(v->OffsX(), 50);
    EXPECT_EQ(v->OffsY(), 50);
    EXPECT_EQ(PixelAt(v->Frame(), 0, 0), PixelAt(v->CacheBitmap(), 40, 40));

    // Far past the edge the offsets clamp to the hidden part: 400 x 220 / 320 = 275 across and 300
    // x 140 / 240 = 175 down. The frame's last pixel is then the cache's last pixel.
    Send(v.get(), QEvent::MouseMove, {-3000, -3000}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(v->OffsX(), 275); // 400 x (320 - 100) div 320
    EXPECT_EQ(v->OffsY(), 175);
    EXPECT_EQ(PixelAt(v->Frame(), 99, 99), PixelAt(v->CacheBitmap(), 319, 239));
    // Dragging far the other way clamps both offsets at 0.
    Send(v.get(), QEvent::MouseMove, {5000, 5000}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(v->OffsX(), 0);
    EXPECT_EQ(v->OffsY(), 0);
    QTest::mouseRelease(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5000, 5000));
    EXPECT_EQ(v->MouseOperate(), ccmoNone);
    EXPECT_EQ(v->ResampleCount(), resamples); // no resampling while dragging
    EXPECT_DOUBLE_EQ(v->Zoom(), 0.8);

    // Scrolling through the offsets (the arrow keys) copies from the cache as well.
    v->SetOffsY(v->OffsY() + 10);
    // 10 bitmap pixels down is 10 x 0.8 = 8 cache pixels.
    EXPECT_EQ(PixelAt(v->Frame(), 0, 0), PixelAt(v->CacheBitmap(), 0, 8));
    EXPECT_EQ(v->ResampleCount(), resamples);
}

// At exactly 2x the frame is built by pixel replication from the bitmap itself, so no resample
// happens at all.
TEST(ImageCCWidget, DoubleSizeDragReplicatesFromTheBitmap)
{
    auto v = MakeView(40, 40);
    v->SetPicture(Numbered(30, 30));
    v->SetViewStyle(ccvsFree);
    v->SetZoom(2.0);
    QTest::mousePress(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    Send(v.get(), QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::LeftButton); // 10 px, factor 1
    QTest::mouseRelease(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(v->OffsX(), 10);
    // Offset 10 puts bitmap pixel (10, 10) in the 2 x 2 block at the frame's origin, and bitmap
    // column 11 starts at frame column 2.
    EXPECT_EQ(PixelAt(v->Frame(), 0, 0), PixelAt(v->PictureBitmap(), 10, 10));
    EXPECT_EQ(PixelAt(v->Frame(), 1, 1), PixelAt(v->PictureBitmap(), 10, 10));
    EXPECT_EQ(PixelAt(v->Frame(), 2, 0), PixelAt(v->PictureBitmap(), 11, 10));
    EXPECT_EQ(v->ResampleCount(), 0);
}

TEST(ImageCCWidget, ZoomSequenceWithTheFitSize)
{
    auto v = MakeView(100, 70);
    // 200 x 100 in 100 x 70 is width-bound: 100 / 200 = 50 %.
    v->SetPicture(Gradient(200, 100)); // fits at 50 %
    EXPECT_DOUBLE_EQ(v->GetZoomInfo().FitPercent, 50.0);
    int styleEvents = 0;
    v->OnViewStyleChanged = [&](TImageCC *) { ++styleEvents; };
    // The final 1000 repeats because the upper limit holds. Only the first ZoomIn changes the
    // style to free, so one style event fires.
    const int in[] = {60, 80, 100, 120, 150, 200, 300, 400, 500, 800, 1000, 1000};
    for (int expected : in) {
        v->ZoomIn();
        EXPECT_EQ(v->GetZoomInfo().Percent, expected);
    }
    EXPECT_EQ(v->ViewStyle(), ccvsFree);
    EXPECT_EQ(styleEvents, 1);
    EXPECT_FALSE(v->CanZoomIn());
    // On the way down 50 is both the fit size and a regular step. The repeated 5 shows the lower
    // limit.
    const int out[] = {800, 500, 400, 300, 200, 150, 120, 100, 80, 60, 50, 40, 30, 20, 10, 5, 5};
    for (int expected : out) {
        v->ZoomOut();
        EXPECT_EQ(v->GetZoomInfo().Percent, expected);
    }
    EXPECT_FALSE(v->CanZoomOut());

    // Fit 57 %, shown at exactly 50 %: the fit size is the next stop.
    v->resize(57, 57);
    v->SetPicture(Gradient(100, 70));
    v->SetZoom(0.5);
    EXPECT_NEAR(v->GetZoomInfo().FitPercent, 57.0, 1e-9);
    v->ZoomIn();
    EXPECT_DOUBLE_EQ(v->Zoom(), 0.57);
    v->ZoomIn();
    EXPECT_DOUBLE_EQ(v->Zoom(), 0.6);
    v->ZoomOut();
    EXPECT_DOUBLE_EQ(v->Zoom(), 0.57);

    // The zoom reads back the way ZoomFromScale reports it: 3.14159 comes back as 3.1 while
    // 2.71828 is kept.
    v->SetZoom(3.14159);
    EXPECT_DOUBLE_EQ(v->Zoom(), 3.1);
    v->SetZoom(2.71828);
    EXPECT_DOUBLE_EQ(v->Zoom(), 2.71828);
}

TEST(ImageCCWidget, StoredWidthScalesTheZoom)
{
    auto v = MakeView(100, 100);
    // The zoom counts against the stored width of 200, so 0.5 means 100 display pixels. On the
    // 50-wide decode that is a scale of 2.
    v->SetPicture(Gradient(50, 50)); // a quarter-size decode of a 200-wide file
    v->SetSrcImgWidth(200);
    v->SetViewStyle(ccvsFree);
    v->SetZoom(0.5);
    EXPECT_DOUBLE_EQ(v->ScaleFactor(), 2.0);
    EXPECT_EQ(v->GetDisplayRect().Width(), 100);
    EXPECT_EQ(v->GetZoomInfo().Percent, 50);
    EXPECT_DOUBLE_EQ(v->Zoom(), 0.5);
}

TEST(ImageCCWidget, HitAreasCursorsAndClicks)
{
    auto v = MakeView(100, 70);
    // 400 x 300 in 100 x 70 is height-bound: 70 x 400 / 300 = 93 wide, centred at dx = (100 - 93)
    // / 2 = 3. Columns 0 to 2 are the previous area, and columns past 96 are the next area.
    v->SetPicture(Gradient(400, 300)); // 93 x 70 at dx = 3
    EXPECT_EQ(v->HitTest(1, 0), ccHitPrev);
    EXPECT_EQ(v->HitTest(97, 0), ccHitNext);
    EXPECT_EQ(v->HitTest(50, 0), ccHitPicture);
    EXPECT_FALSE(v->CanScroll());

    // With no OnGetCursor handler, drag areas get the pointing hand and the side areas get the
    // default cursor.
    EXPECT_EQ(v->CursorFor(ccHitDrag), crHandPoint);
    EXPECT_EQ(v->CursorFor(ccHitNext), crDefault);
    int asked = -1;
    // Once a handler is set, each mouse move asks it with the hit area. The widget cursor becomes
    // CursorById of the returned id, checked here through the pixmap cache key.
    v->OnGetCursor = [&](int area) {
        asked = area;
        return area == ccHitPrev ? crPrev : area == ccHitNext ? crNext : area == ccHitDrag ? crHandMove : crDefault;
    };
    QTest::mouseMove(v.get(), QPoint(1, 30));
    EXPECT_EQ(asked, ccHitPrev);
    EXPECT_EQ(v->cursor().pixmap().cacheKey(), CursorById(crPrev).pixmap().cacheKey());
    QTest::mouseMove(v.get(), QPoint(98, 30));
    EXPECT_EQ(asked, ccHitNext);

    int clicks = 0, doubles = 0;
    v->OnClick = [&](TImageCC *) { ++clicks; };
    v->OnDblClick = [&](TImageCC *) { ++doubles; };
    QTest::mouseClick(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(98, 30));
    EXPECT_EQ(clicks, 1);
    QTest::mouseDClick(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(98, 30));
    EXPECT_EQ(doubles, 1);
    QTest::mouseClick(v.get(), Qt::RightButton, Qt::NoModifier, QPoint(98, 30));
    EXPECT_LE(clicks, 2); // the double-click's first press may click; its second does not
}

// Best fit of 400 x 300 in 100 x 100 is 100 x 75 at dy = (100 - 75) / 2 = 12, with scale 100 / 400
// = 0.25.
TEST(ImageCCWidget, PeekShowsTheFullPictureAndRestoresTheCache)
{
    auto v = MakeView(100, 100);
    v->MoveStyle = ccmsZoomInView;
    v->SetPicture(Gradient(400, 300)); // best fit: 100 x 75 at dy = 12, scale 0.25
    ASSERT_DOUBLE_EQ(v->ScaleFactor(), 0.25);
    const int resamples = v->ResampleCount();
    const Bitmap full = Gradient(800, 600);
    int reloads = 0, styleEvents = 0;
    // The handler replaces the picture through the PictureBitmap() reference with an 800 x 600
    // decode.
    v->ReLoadPic = [&](TImageCC *self) {
        ++reloads;
        self->PictureBitmap() = full; // the owner swaps in the full-size decode
    };
    v->OnViewStyleChanged = [&](TImageCC *) { ++styleEvents; };

    // The press maps to x = 50 / 0.25 = 200 and y = (50 - 12) / 0.25 = 152 on the reduced picture,
    // which is (400, 304) on the doubled one. At 1:1 the offsets are those minus the press
    // position, 50.
    QTest::mousePress(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(v->ViewStyle(), ccvsFree);
    EXPECT_DOUBLE_EQ(v->ScaleFactor(), 1.0);
    // The point under the mouse, (200, 152) of the reduced picture, is (400, 304) of the full one.
    EXPECT_EQ(v->OffsX(), 350);
    EXPECT_EQ(v->OffsY(), 254);
    EXPECT_EQ(PixelAt(v->Frame(), 50, 50), PixelAt(full, 400, 304));
    EXPECT_EQ(v->MouseOperate(), ccmoMoving);

    // Release returns to best fit with the centring margin as a negative offset. It reuses the old
    // cache and raises no style event, yet the full-size bitmap stays in place.
    QTest::mouseRelease(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(v->ViewStyle(), ccvsBest);
    EXPECT_EQ(v->OffsY(), -12);
    EXPECT_EQ(v->ResampleCount(), resamples); // the cache from before the peek is reused
    EXPECT_EQ(styleEvents, 0);
    EXPECT_EQ(v->PictureBitmap().Width(), 800);

    // Outside the picture (the top margin) nothing is peeked.
    QTest::mousePress(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 5));
    QTest::mouseRelease(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 5));
    EXPECT_EQ(reloads, 1);
    // With the Ctrl style only Ctrl + left peeks.
    v->MoveStyle = ccmsZoomInViewCtrl;
    QTest::mousePress(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseRelease(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(reloads, 1);
    QTest::mousePress(v.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
    EXPECT_EQ(reloads, 2);
    QTest::mouseRelease(v.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
}

TEST(ImageCCWidget, UpdatesHoldTheFrame)
{
    auto v = MakeView(10, 6);
    v->SetPicture(Numbered(4, 2));
    const std::string before = Row(v->Frame(), 2);
    // Updates nest: two Begins need two Ends before the frame is rebuilt.
    v->BeginUpdate();
    v->BeginUpdate();
    {
        // The block scope releases the bitmap's canvas lock before the view is called again.
        std::lock_guard lock(v->PictureBitmap().CanvasLock());
        v->PictureBitmap() = Numbered(2, 2, 9);
    }
    v->SetViewStyle(ccvsPicSize);
    // While updates are held, rendering is refused and the old frame stays.
    EXPECT_FALSE(v->RenderFrame());
    EXPECT_EQ(Row(v->Frame(), 2), before);
    v->EndUpdate();
    EXPECT_EQ(Row(v->Frame(), 2), before);
    v->EndUpdate();
    // After the last End, 2 x 2 at picture size in 10 x 6 sits at dx = 4, dy = 2.
    EXPECT_EQ(Row(v->Frame(), 2), "....01....");
    v->EndUpdate(); // below zero: nothing
    EXPECT_EQ(v->UpdateLock(), 0);

    v->BeginUpdate();
    v->BeginUpdate();
    // EndUpdate(true) drops every level at once, here from 2 to 0.
    v->EndUpdate(true);
    EXPECT_EQ(v->UpdateLock(), 0);
}

TEST(ImageCCWidget, EmptyPictureAndActualSize)
{
    auto v = MakeView(10, 6);
    v->SetPicture(Numbered(4, 2));
    // With no picture the whole frame is background, the whole control counts as picture, and
    // nothing can scroll, zoom or be cached.
    v->ClearPicture();
    for (int y = 0; y < 6; ++y) EXPECT_EQ(Row(v->Frame(), y), "..........");
    EXPECT_EQ(v->HitTest(1, 1), ccHitPicture);
    EXPECT_FALSE(v->CanScroll());
    EXPECT_FALSE(v->CanZoomIn());
    EXPECT_TRUE(v->CacheBitmap().Empty());
    v->ZoomIn(); // no picture: harmless

    v->SetViewStyle(ccvsBest);
    int styleEvents = 0;
    v->OnViewStyleChanged = [&](TImageCC *self) {
        ++styleEvents;
        EXPECT_EQ(self->ViewStyle(), ccvsPicSize);
    };
    // The first call switches to picture size and fires one style event. The second finds that
    // style already in force and fires none.
    v->ShowActualSize();
    v->ShowActualSize();
    EXPECT_EQ(styleEvents, 1);
}

} // namespace
