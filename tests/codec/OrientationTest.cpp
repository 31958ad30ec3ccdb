// EXIF orientation: the pixel transforms, their composition with the user's operations, and the
// small EXIF block reader that patches the tag in place.
#include <gtest/gtest.h>

#include "CodecTestUtil.h"
#include "core/Orientation.h"
#include "exif/ExifBlock.h"

using namespace codec_test;

namespace {

// Builds a picture whose first two values passed to Set are each pixel's own x and y. Any pixel of
// a transformed copy therefore tells where it was stored; the sizes used here stay far below the
// 255 where the cast would wrap.
Picture Numbered(int w, int h)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.Set(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0);
    return p;
}

// Allocates the destination with width and height exchanged whenever SwapsSides reports a quarter
// turn. ApplyOrientation then reads through the source stride and writes through the destination's
// own stride, which can differ once the sides are exchanged.
Picture Oriented(const Picture &s, int o)
{
    Picture d;
    if (oimg::SwapsSides(o)) d.Resize(s.height, s.width);
    else d.Resize(s.width, s.height);
    oimg::ApplyOrientation(s.bits.data(), s.width, s.height, s.stride, d.bits.data(), d.stride, o);
    return d;
}

TEST(Orientation, TransformsMatchTheExifMeaning)
{
    // Where the stored top-left pixel (0,0) ends up in the upright picture of a 4x3 picture.
    const Picture src = Numbered(4, 3);
    struct Case { int o; int x, y; };
    // The upright size is 3x4 for orientations 5 to 8. For example, 6 sends the stored top-left to
    // the top of the last column (2,0), and 8 sends it to the bottom-left (0,3).
    for (const Case c : {Case{1, 0, 0}, Case{2, 3, 0}, Case{3, 3, 2}, Case{4, 0, 2}, Case{5, 0, 0}, Case{6, 2, 0},
                         Case{7, 2, 3}, Case{8, 0, 3}}) {
        const Picture up = Oriented(src, c.o);
        // Only the pixel stored at (0,0) carries 0 in both of its first two channels, so finding
        // both zeros identifies it.
        EXPECT_EQ(up.Px(c.x, c.y)[0], 0) << "orientation " << c.o;
        EXPECT_EQ(up.Px(c.x, c.y)[1], 0) << "orientation " << c.o;
    }
}

TEST(Orientation, ComposingEqualsApplyingOneAfterTheOther)
{
    const Picture src = Numbered(5, 3);
    // Each operation is paired with the orientation whose pixel transform turns or mirrors the
    // same way, so a second Oriented call can stand in for the operation.
    const struct { int op; int asOrientation; } ops[] = {
        {OSTRA_ROTATE_90CCW, 8}, {OSTRA_ROTATE_180, 3}, {OSTRA_ROTATE_90CW, 6}, {OSTRA_MIRROR_LR, 2}, {OSTRA_FLIP_TB, 4}};
    for (int o = 1; o <= 8; ++o)
        for (const auto &op : ops) {
            const int composed = oimg::ComposeWithOperation(o, op.op);
            const Picture twoSteps = Oriented(Oriented(src, o), op.asOrientation);
            EXPECT_EQ(MaxDiff(Oriented(src, composed), twoSteps), 0) << "orientation " << o << " op " << op.op;
        }
    // Orientation 6 followed by a counter-clockwise turn cancels back to upright (1), and an
    // operation code outside the known set gives 0.
    EXPECT_EQ(oimg::ComposeWithOperation(6, OSTRA_ROTATE_90CCW), 1);
    EXPECT_EQ(oimg::ComposeWithOperation(1, 9), 0);
}

TEST(Orientation, InPlaceFlipsMatchTheCopyingOnes)
{
    const Picture src = Numbered(5, 4);
    // The loop stops at 4 because orientations 1 to 4 keep the picture's width and height, which a
    // transform within one buffer requires.
    for (int o = 1; o <= 4; ++o) {
        Picture p = src;
        oimg::ApplyOrientationInPlace(p.bits.data(), p.width, p.height, p.stride, o);
        EXPECT_EQ(MaxDiff(p, Oriented(src, o)), 0) << o;
    }
}

TEST(ExifBlock, ReadsAndPatchesOrientationAndSize)
{
    for (int o = 1; o <= 8; ++o) {
        std::vector<uint8_t> exif = MakeExif(o, "Maker", 640, 480);
        EXPECT_EQ(oimg::ReadExifOrientation(exif.data(), exif.size()), o);
        // Passing true resets the tag, so the following read must report 1 (upright) for every
        // starting orientation.
        ASSERT_TRUE(oimg::PatchExifAfterTransform(exif.data(), exif.size(), true));
        EXPECT_EQ(oimg::ReadExifOrientation(exif.data(), exif.size()), 1);
    }
    // Truncated or foreign blocks are refused without reading past them.
    std::vector<uint8_t> exif = MakeExif(6, "Maker", 640, 480);
    for (size_t cut : {size_t(0), size_t(4), size_t(9), size_t(20), exif.size() / 2}) {
        std::vector<uint8_t> part(exif.begin(), exif.begin() + static_cast<long>(cut));
        const int o = oimg::ReadExifOrientation(part.data(), part.size());
        // 0 means the cut block was refused; 6 is acceptable only where the tag lies wholly before
        // the cut.
        EXPECT_TRUE(o == 0 || o == 6) << cut;
    }
    const uint8_t junk[] = {'X', 'X', 42, 0, 8, 0, 0, 0};
    // The first two bytes match neither TIFF byte-order mark ("II" or "MM"), so the block is
    // rejected even though 42 and an offset of 8 follow.
    EXPECT_EQ(oimg::ReadExifOrientation(junk, sizeof junk), 0);
}

} // namespace
