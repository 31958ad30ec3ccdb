// Device pixels and non-bitmap graphics. The high-density case runs a second time under
// QT_SCALE_FACTOR=2 (ctest view_high_density).
#include "BitmapTestUtil.h"
#include "TestFiles.h"
#include "viewer/view/ImageCC.h"

#include <QMovie>
#include <QTest>
#include <gtest/gtest.h>

using namespace ostra;
using namespace ostra::test;

namespace {

TEST(ImageCCDevice, HighDensityActualSizeIsOnePixelPerPixel)
{
    TImageCC v;
    v.SetBackgroundColor(QColor(200, 200, 200));
    v.resize(20, 10);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    const double dpr = v.DevicePixelRatio();
    v.SetPicture(Numbered(60, 40));
    v.SetViewStyle(ccvsPicSize);
    ASSERT_EQ(v.Frame().Width(), qRound(20 * dpr));
    ASSERT_EQ(v.Frame().Height(), qRound(10 * dpr));
    for (int y = 0; y < v.Frame().Height(); ++y)
        for (int x = 0; x < v.Frame().Width(); ++x) ASSERT_EQ(PixelAt(v.Frame(), x, y), PixelAt(v.PictureBitmap(), x, y));
    // On screen too: the grab has device pixels.
    const QImage shot = v.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.width(), v.Frame().Width());
    EXPECT_EQ(qBlue(shot.pixel(shot.width() - 1, 0)), shot.width() - 1);
    EXPECT_EQ(qGreen(shot.pixel(0, shot.height() - 1)), shot.height() - 1);

    // Hit areas take widget coordinates: a 10 x 10 picture best-fitted in 20 x 10 has margins
    // of 5 logical pixels at any density.
    v.SetPicture(Numbered(10, 10));
    v.SetViewStyle(ccvsFitScreen);
    EXPECT_EQ(v.HitTest(2, 5), ccHitPrev);
    EXPECT_EQ(v.HitTest(10, 5), ccHitPicture);
    EXPECT_EQ(v.HitTest(17, 5), ccHitNext);
}

TEST(ImageCCDevice, AnimatedGraphicIsStretchedIntoTheDisplayRect)
{
    TempFolder dir;
    QImage frame(2, 2, QImage::Format_RGB32);
    frame.setPixel(0, 0, qRgb(10, 20, 30));
    frame.setPixel(1, 0, qRgb(40, 50, 60));
    frame.setPixel(0, 1, qRgb(70, 80, 90));
    frame.setPixel(1, 1, qRgb(100, 110, 120));
    const QString file = dir.File("frame.png");
    ASSERT_TRUE(frame.save(file));

    TImageCC v;
    v.SetBackgroundColor(QColor(200, 200, 200));
    v.resize(8, 6);
    v.SetPicture(Numbered(3, 3)); // replaced by the animated graphic
    auto movie = std::make_unique<QMovie>(file);
    ASSERT_TRUE(movie->isValid());
    v.SetMovie(std::move(movie));
    v.SetViewStyle(ccvsFitScreen);
    ASSERT_TRUE(v.RenderFrame());
    EXPECT_EQ(v.PictureWidth(), 2);
    // 2 x 2 fitted into 8 x 6: 6 x 6 at dx = 1, each pixel replicated 3 times.
    EXPECT_EQ(Row(v.Frame(), 0).front(), '.');
    EXPECT_EQ(PixelAt(v.Frame(), 1, 0), (Bgr{30, 20, 10}));
    EXPECT_EQ(PixelAt(v.Frame(), 3, 2), (Bgr{30, 20, 10}));
    EXPECT_EQ(PixelAt(v.Frame(), 4, 2), (Bgr{60, 50, 40}));
    EXPECT_EQ(PixelAt(v.Frame(), 6, 5), (Bgr{120, 110, 100}));
    EXPECT_EQ(PixelAt(v.Frame(), 7, 5), (Bgr{200, 200, 200}));
    EXPECT_DOUBLE_EQ(v.ScaleFactor(), 3.0);

    v.ClearPicture();
    EXPECT_EQ(v.Movie(), nullptr);
    EXPECT_FALSE(v.HasGraphic());
}

} // namespace
