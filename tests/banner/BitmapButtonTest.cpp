/*
 * Drives TBitmapButton with hand-made enter, leave and mouse events and checks which glyph of its
 * strip it shows, its size rules, its click and double-click callbacks, and the pixels it paints
 * onto a parent. The strip helper builds four solid glyphs, which the state table below uses as
 * normal, hover, pressed and disabled. Painting tests put the button on a coloured parent and grab
 * the parent, so transparent parts of a glyph read back as the parent's colour.
 */
#include "banner/BitmapButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostra;

namespace {

const QColor kGlyphColours[4] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200),
                                 QColor(90, 90, 90)};
const QColor kMagenta(255, 0, 255);
const QColor kParent(10, 20, 30);

// A 136 x 30 strip of four 34 x 30 glyphs, each a solid colour with a magenta (or fully
// transparent) left column band of 4 pixels.
QImage Strip(bool png)
{
    // A bitmap strip has no alpha and marks its transparent band in magenta; a PNG strip has an
    // alpha channel and a fully transparent band.
    QImage img(136, 30, png ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QPainter p(&img);
    for (int k = 0; k < 4; ++k) {
        p.fillRect(QRect(k * 34, 0, 34, 30), kGlyphColours[k]);
        if (png) {
            // Source mode replaces the band's pixels with transparent ones; in SourceOver, filling
            // with a transparent colour would leave the glyph colour in place.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(QRect(k * 34, 0, 4, 30), Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            p.fillRect(QRect(k * 34, 0, 4, 30), kMagenta);
        }
    }
    return img;
}

void Enter(QWidget *w)
{
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w, &e);
}

void Leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

struct Rig {
    QWidget parent;
    TBitmapButton *button;
    explicit Rig(const TPicture &picture, int glyphCount = 4)
    {
        // The parent fills itself with kParent, so any pixel the button leaves unpainted reads
        // back as kParent; with AutoSize the button is 34 x 30 at the parent's origin, so x 20
        // lies inside the glyph and x 40 beside it.
        parent.resize(60, 40);
        parent.setAutoFillBackground(true);
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, kParent);
        parent.setPalette(pal);
        button = new TBitmapButton(&parent);
        button->SetGlyphCount(glyphCount);
        button->SetAutoSize(true);
        button->SetTransparent(true);
        button->SetPicture(picture);
    }
    QColor PixelAt(int x, int y) { return parent.grab().toImage().pixelColor(x, y); }
};

} // namespace

TEST(BitmapButton, GlyphSizeAutoSizeAndGlyphCountFloor)
{
    TBitmapButton b;
    // Before it has a picture, a new button is 44 x 20 with four glyphs.
    EXPECT_EQ(b.size(), QSize(44, 20));
    EXPECT_EQ(b.GlyphCount(), 4);
    b.SetPicture(TPicture::FromBitmap(Strip(false)));
    // 136 pixels over 4 glyphs gives 34.
    EXPECT_EQ(b.GlyphWidth(), 34);
    EXPECT_EQ(b.size(), QSize(44, 20)) << "no AutoSize: the size is kept";
    b.SetAutoSize(true);
    // Turning AutoSize on afterwards resizes at once to one glyph, 34 x 30.
    EXPECT_EQ(b.size(), QSize(34, 30));
    for (int bad : {0, -3}) {
        // Counts below one are stored as one, so the whole 136-pixel strip becomes a single glyph.
        b.SetGlyphCount(bad);
        EXPECT_EQ(b.GlyphCount(), 1);
        EXPECT_EQ(b.size(), QSize(136, 30));
    }
}

TEST(BitmapButton, HighDensityStripKeepsLogicalSize)
{
    QImage big = Strip(true).scaled(272, 60);
    // 272 x 60 at ratio 2 is 136 x 30 logical, so a glyph is still 34 x 30.
    big.setDevicePixelRatio(2);
    TBitmapButton b;
    b.SetAutoSize(true);
    b.SetPicture(TPicture::FromPng(big));
    EXPECT_EQ(b.size(), QSize(34, 30));
}

// The state table: each row runs a sequence of events and names the glyph shown after each.
TEST(BitmapButton, StateTable)
{
    enum Ev { EnterE, LeaveE, PressE, ReleaseE, DisableE, EnableE };
    struct Row {
        const char *name;
        int glyphCount;
        std::vector<std::pair<Ev, int>> steps; // event, glyph afterwards
    };
    // QTest press and release send no enter event, so in the second row the mouse is never inside
    // and the release keeps the pressed glyph. With two glyphs every state shows glyph 0; with
    // three the missing disabled glyph leaves the previous glyph shown.
    const std::vector<Row> rows = {
        {"hover, press, release inside, leave", 4,
         {{EnterE, 1}, {PressE, 2}, {ReleaseE, 1}, {LeaveE, 0}}},
        {"release while the mouse is outside changes nothing", 4, {{PressE, 2}, {ReleaseE, 2}}},
        {"disabled shows glyph 3 and ignores hover", 4,
         {{DisableE, 3}, {EnterE, 3}, {LeaveE, 3}, {PressE, 3}, {EnableE, 0}}},
        {"two glyphs: hover and press change nothing", 2,
         {{EnterE, 0}, {PressE, 0}, {ReleaseE, 0}, {LeaveE, 0}}},
        {"three glyphs: hover and press, but no disabled glyph", 3,
         {{EnterE, 1}, {PressE, 2}, {ReleaseE, 1}, {DisableE, 1}, {EnableE, 1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TBitmapButton b;
        b.SetGlyphCount(row.glyphCount);
        b.SetPicture(TPicture::FromBitmap(Strip(false)));
        EXPECT_EQ(b.CurrentGlyph(), 0);
        for (const auto &[ev, glyph] : row.steps) {
            switch (ev) {
            case EnterE: Enter(&b); break;
            case LeaveE: Leave(&b); break;
            case PressE: QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(3, 3)); break;
            case ReleaseE: QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(3, 3)); break;
            case DisableE: b.setEnabled(false); break;
            case EnableE: b.setEnabled(true); break;
            }
            EXPECT_EQ(b.CurrentGlyph(), glyph) << "after event " << ev;
            // GlyphLeft is the glyph's x in the strip: glyph 2 starts at 68.
            EXPECT_EQ(b.GlyphLeft(), glyph * b.GlyphWidth());
        }
    }
}

TEST(BitmapButton, MouseInsideAndEnterLeaveEvents)
{
    TBitmapButton b;
    int enters = 0, leaves = 0;
    b.OnMouseEnter = [&](TBitmapButton *) { ++enters; };
    b.OnMouseLeave = [&](TBitmapButton *) { ++leaves; };
    // Without a picture the enter is ignored entirely: neither MouseInside nor the callback
    // changes.
    Enter(&b); // no picture yet: nothing happens
    EXPECT_FALSE(b.MouseInside());
    EXPECT_EQ(enters, 0);

    b.SetPicture(TPicture::FromBitmap(Strip(false)));
    b.setEnabled(false);
    Enter(&b);
    EXPECT_TRUE(b.MouseInside()) << "tracked even when disabled";
    Leave(&b);
    EXPECT_FALSE(b.MouseInside());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

TEST(BitmapButton, ClickAndDoubleClick)
{
    TBitmapButton b;
    b.SetPicture(TPicture::FromBitmap(Strip(false)));
    b.SetAutoSize(true);
    int clicks = 0, doubles = 0;
    b.OnClick = [&](TBitmapButton *) { ++clicks; };
    b.OnDblClick = [&](TBitmapButton *) { ++doubles; };

    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    // x 50 is outside the 34-pixel autosized button, so this press and release make no click.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(50, 5)); // released outside
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&b, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);

    clicks = 0;
    // The platform's double click: press, release, double-click press, release.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    // After the double-click event the pressed glyph shows; by the end of the following release
    // OnDblClick has run once and OnClick only for the first click.
    QTest::mouseDClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b.CurrentGlyph(), TBitmapButton::bgPressed);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1) << "the second release of a double click is no click";
    EXPECT_EQ(doubles, 1);
}

TEST(BitmapButton, PaintsTheStateGlyphWithItsTransparency)
{
    for (bool png : {false, true}) {
        SCOPED_TRACE(png ? "png" : "bitmap");
        Rig rig(png ? TPicture::FromPng(Strip(true)) : TPicture::FromBitmap(Strip(false)));
        EXPECT_EQ(rig.PixelAt(20, 15), kGlyphColours[0]);
        EXPECT_EQ(rig.PixelAt(1, 15), kParent) << "transparent band shows the parent";
        EXPECT_EQ(rig.PixelAt(40, 15), kParent) << "nothing drawn beside the glyph";
        Enter(rig.button);
        EXPECT_EQ(rig.PixelAt(20, 15), kGlyphColours[1]);
        QTest::mousePress(rig.button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(rig.PixelAt(20, 15), kGlyphColours[2]);
        rig.button->setEnabled(false);
        // Disabling shows glyph 3 even while pressed, and its band stays transparent.
        EXPECT_EQ(rig.PixelAt(20, 15), kGlyphColours[3]);
        EXPECT_EQ(rig.PixelAt(1, 15), kParent);
    }
}

TEST(BitmapButton, OpaqueBitmapFillsMagentaWithItsBrush)
{
    Rig rig(TPicture::FromBitmap(Strip(false)));
    QPalette pal = rig.button->palette();
    pal.setColor(rig.button->backgroundRole(), QColor(1, 2, 3));
    rig.button->setPalette(pal);
    // With transparency off, the magenta band is painted in the button's background-role colour
    // instead of showing the parent.
    rig.button->SetTransparent(false);
    EXPECT_EQ(rig.PixelAt(1, 15), QColor(1, 2, 3));
    EXPECT_EQ(rig.PixelAt(20, 15), kGlyphColours[0]);
}

TEST(BitmapButton, ShowLineDrawsADashedFrame)
{
    // An empty picture leaves only the frame to draw, so the top-row count sees frame pixels
    // alone.
    Rig rig{TPicture()};
    rig.button->resize(30, 20);
    auto framePixels = [&] {
        const QImage img = rig.parent.grab().toImage();
        int n = 0;
        for (int x = 0; x < 30; ++x) n += img.pixelColor(x, 0) != kParent;
        return n;
    };
    EXPECT_EQ(framePixels(), 0);
    rig.button->SetShowLine(true);
    const int drawn = framePixels();
    EXPECT_GT(drawn, 5);
    // Some but not all of the 30 top-row pixels differ from the parent, and the centre keeps the
    // parent's colour: an outline, not a fill.
    EXPECT_LT(drawn, 30) << "dashed, not solid";
    EXPECT_EQ(rig.PixelAt(15, 10), kParent);
}
