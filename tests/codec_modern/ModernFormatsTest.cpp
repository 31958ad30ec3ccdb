// HEIF, AVIF, JPEG XL, animated WebP and QOI through the library's load path: content sniffing,
// frames, reduction, orientation, EXIF text, and the failures a damaged file gives.
#include <gtest/gtest.h>

#include "ModernFixtures.h"
#include "AreaResample.h"
#include "TestFiles.h"
#include "core/Loader.h"
#include "exif/ExifText.h"
#include "formats/LongTailFormats.h"
#include "formats/OwnFormats.h"

using namespace codec_test;
using namespace modern_test;

namespace {

// One encoded file per reader, shared by the decode test and the damage test; name only sets the
// file's extension on disk, and reader is the format string the load must report.
struct Sample {
    const char *name;     // file name; the content decides the reader
    const char *reader;
    Bytes bytes;
    int maxMeanDiff;      // lossy codecs keep the gradient close, lossless ones exact
    bool tellsCut = true; // a file cut short fails as Truncated (else Corrupt may be all we learn)
};

// Every entry encodes the same picture p, so one reference serves all comparisons; the last two
// entries carry another format's extension so that only content sniffing can pick the expected
// reader.
std::vector<Sample> Samples(const Picture &p)
{
    return {
        {"a.heic", "HEIF", EncodeHeif(p, {}), 4, false},
        {"a.avif", "AVIF", EncodeAvif({p}), 4},
        {"a.jxl", "JPEG XL", EncodeJxl({p}), 0},
        {"lossy.jxl", "JPEG XL", EncodeJxl({p}, {.lossless = false}), 4},
        {"boxed.jxl", "JPEG XL", EncodeJxl({p}, {.container = true}), 0},
        {"a.qoi", "QOI", EncodeQoi(p), 0},
        {"a.webp", "WebP", EncodeAnimatedWebp({p, Quadrants(p.width, p.height)}), 0},
        {"heif-named.jpg", "HEIF", EncodeHeif(p, {}), 4, false}, // the bytes win over the name
        {"avif-named.heic", "AVIF", EncodeHeif(p, {.avif = true}), 4},
    };
}

// Writes under the given name in the temporary folder and returns the full path; writing the same
// name again replaces the earlier file.
std::string Write(const ostra::test::TempFolder &dir, const char *name, const Bytes &bytes)
{
    const std::string path = dir.File(name).toStdString();
    WriteFile(path, bytes);
    return path;
}

} // namespace

// Full-size load of each sample: format name, reported size and decoded size must match, and the
// pixels must stay within the sample's mean tolerance.
TEST(ModernFormats, EachFormatDecodesCloseToWhatWasEncoded)
{
    ostra::test::TempFolder dir;
    const Picture p = Gradient(96, 64);
    for (const Sample &s : Samples(p)) {
        ASSERT_FALSE(s.bytes.empty()) << s.name;
        Loaded l = Load(Write(dir, s.name, s.bytes));
        ASSERT_TRUE(l.status) << s.name << ": " << l.status.reason;
        EXPECT_STREQ(l.result.format, s.reader) << s.name;
        EXPECT_EQ(l.result.width, 96) << s.name;
        EXPECT_EQ(l.result.height, 64) << s.name;
        ASSERT_EQ(l.picture.width, 96) << s.name;
        // The 0.5 is added to every tolerance, so a lossless sample with maxMeanDiff 0 still
        // passes with a mean difference up to 0.5.
        EXPECT_LE(MeanDiff(l.picture, p), s.maxMeanDiff + 0.5) << s.name;
    }
}

TEST(ModernFormats, DamagedFilesFailWithTheirReason)
{
    ostra::test::TempFolder dir;
    const Picture p = Gradient(96, 64);
    for (const Sample &s : Samples(p)) {
        // Cut in the middle of the picture data: the file is incomplete, not unknown.
        Bytes cut(s.bytes.begin(), s.bytes.begin() + static_cast<long>(s.bytes.size() * 6 / 10));
        Loaded l = Load(Write(dir, s.name, cut));
        EXPECT_FALSE(l.status) << s.name;
        // Samples with tellsCut false (the HEIF ones) may report either code; the others must say
        // Truncated.
        if (s.tellsCut)
            EXPECT_EQ(l.status.code, oimg::ErrorCode::Truncated) << s.name << ": " << l.status.reason;
        else
            EXPECT_TRUE(l.status.code == oimg::ErrorCode::Truncated || l.status.code == oimg::ErrorCode::Corrupt)
                << s.name << ": " << int(l.status.code) << " " << l.status.reason;
        // Whatever the code, the failure must come with a reason text.
        EXPECT_FALSE(l.status.reason.empty()) << s.name;
    }
}

// Each animation is loaded frame by frame and compared with the frame that was encoded; a HEIF
// file with two top-level pictures must be stepped through the same way.
TEST(ModernFormats, FramesOfAnimationsAndImageCollections)
{
    ostra::test::TempFolder dir;
    const Picture red = Quadrants(32, 32);
    Picture blue(32, 32), green(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The three values are in the stored order, which the QOI test below shows to be blue,
            // green, red, so this fills blue.
            blue.Set(x, y, 255, 0, 0);
            green.Set(x, y, 0, 255, 0);
        }
    // frames is the count the reader must report; tolerance is the largest per-channel difference
    // allowed, 2 for lossless AVIF and 0 for the others.
    struct Case {
        const char *name;
        Bytes bytes;
        int frames;
        int tolerance;
    } cases[] = {
        {"anim.webp", EncodeAnimatedWebp({red, blue, green}), 3, 0},
        {"anim.jxl", EncodeJxl({red, blue, green}), 3, 0},
        {"anim.avif", EncodeAvif({red, blue, green}, {.lossless = true}), 3, 2},
    };
    for (const Case &c : cases) {
        const std::string path = Write(dir, c.name, c.bytes);
        const Picture *expected[] = {&red, &blue, &green};
        for (int f = 0; f < c.frames; ++f) {
            // Load's last argument selects the frame; a box of 0 by 0 asks for the full size.
            Loaded l = Load(path, 0, 0, f);
            ASSERT_TRUE(l.status) << c.name << " frame " << f << ": " << l.status.reason;
            EXPECT_EQ(l.result.frameCount, c.frames) << c.name;
            EXPECT_LE(MaxDiff(l.picture, *expected[f]), c.tolerance) << c.name << " frame " << f;
        }
        // The frame index equal to the count is one past the last and must be refused with
        // NoSuchFrame.
        EXPECT_EQ(Load(path, 0, 0, c.frames).status.code, oimg::ErrorCode::NoSuchFrame) << c.name;
    }
    // A HEIF collection steps through its pictures, the primary one first.
    const std::string heif = Write(dir, "two.heic", EncodeHeif(red, {.lossless = true, .extraImages = 1}));
    Loaded first = Load(heif, 0, 0, 0), second = Load(heif, 0, 0, 1);
    ASSERT_TRUE(first.status) << first.status.reason;
    ASSERT_TRUE(second.status) << second.status.reason;
    EXPECT_EQ(first.result.frameCount, 2);
    EXPECT_LE(MeanDiff(first.picture, red), 3.0);
    EXPECT_GT(MeanDiff(second.picture, red), 100.0) << "the second picture is the inverted one";
}

// A 64 by 32 picture turned a quarter must be reported as 32 by 64, in both the AVIF irot form and
// the HEIF orientation form.
TEST(ModernFormats, ContainerRotationIsAppliedAndTheUprightSizeReported)
{
    ostra::test::TempFolder dir;
    const Picture p = Quadrants(64, 32); // red top-left, green top-right, blue bottom-left
    // Quarter turn counter-clockwise: the red corner ends bottom-left.
    struct Case {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"rot.avif", EncodeAvif({p}, {.lossless = true, .irotAngle = 1})},
        {"rot.heic", EncodeHeif(p, {.lossless = true, .orientation = 8})},
    };
    for (const Case &c : cases) {
        // Box 0 decodes at full size and box 16 asks for a reduced one; the reduced picture need
        // not be 32 by 64, but it must keep the upright 1:2 shape.
        for (int box : {0, 16}) {
            Loaded l = Load(Write(dir, c.name, c.bytes), box, box);
            ASSERT_TRUE(l.status) << c.name << ": " << l.status.reason;
            EXPECT_EQ(l.result.width, 32) << c.name;
            EXPECT_EQ(l.result.height, 64) << c.name;
            const int w = l.picture.width, h = l.picture.height;
            EXPECT_EQ(w * 2, h) << c.name << " box " << box;
            // Each sample is taken one pixel in from its corner; index 2 is red and index 1 is
            // green in the stored order.
            const uint8_t *bottomLeft = l.picture.Px(1, h - 2), *topLeft = l.picture.Px(1, 1);
            EXPECT_GT(bottomLeft[2], 200) << c.name << " red must be bottom-left, box " << box;
            EXPECT_LT(bottomLeft[1], 60) << c.name;
            EXPECT_GT(topLeft[1], 200) << c.name << " green must be top-left, box " << box;
        }
    }
}

// A 512 by 256 picture with a 128-square thumbnail; boxes 28 and 100 are smaller than the
// thumbnail and 300 is larger, and each result must match an area-reduced copy of the source.
TEST(ModernFormats, ReducedHeifDecodeUsesAThumbnailThatCoversTheBox)
{
    ostra::test::TempFolder dir;
    const Picture p = Gradient(512, 256);
    const std::string path = Write(dir, "thumb.heic", EncodeHeif(p, {.thumbnailSide = 128}));
    for (int box : {28, 100, 128, 300}) {
        Loaded l = Load(path, box, box);
        ASSERT_TRUE(l.status) << l.status.reason;
        EXPECT_EQ(l.result.width, 512);
        EXPECT_EQ(l.picture.width, box) << "fitted to the box";
        // The result fills the box's width and halves it for height, so box 100 gives 100 by 50;
        // the reported width stays 512 in all cases.
        EXPECT_EQ(l.picture.height, box / 2);
        Picture expected(box, box / 2);
        // Source bits, size and stride come first, then the destination with its own size and
        // stride.
        ostra::AreaResample24(p.bits.data(), p.width, p.height, p.stride, expected.bits.data(), box, box / 2, expected.stride);
        EXPECT_LE(MeanDiff(l.picture, expected), 6.0) << box;
    }
}

// A thumbnail of a lossy JPEG XL comes from its 1:8 image: close to the full decode reduced.
TEST(ModernFormats, JpegXlThumbnailsComeFromTheCoarseImage)
{
    ostra::test::TempFolder dir;
    const Picture p = Gradient(512, 384);
    const std::string path = dir.File("t.jxl").toStdString();
    WriteFile(path, EncodeJxl({p}, {.lossless = false, .distance = 1.0f}));
    Loaded full = Load(path);
    ASSERT_TRUE(full.status) << full.status.reason;
    for (int box : {28, 64}) {
        Loaded thumb = Load(path, box, box);
        ASSERT_TRUE(thumb.status) << thumb.status.reason;
        EXPECT_EQ(thumb.result.width, 512);
        ASSERT_EQ(thumb.picture.width, box);
        Picture expected(box, thumb.picture.height);
        // The reference is reduced from the decoded full picture rather than from the source, so
        // only the difference from the coarse route counts, not the loss from lossy coding.
        ostra::AreaResample24(full.picture.bits.data(), 512, 384, full.picture.stride, expected.bits.data(), box,
                              expected.height, expected.stride);
        EXPECT_LE(MeanDiff(thumb.picture, expected), 3.0) << box;
    }
}

// The same EXIF block goes into a HEIF file and into a JPEG XL file, and both must yield the maker
// entry and a valid GPS position.
TEST(ModernFormats, ExifTextOfHeifAndJpegXlReachesThePanel)
{
    ostra::test::TempFolder dir;
    const Picture p = Gradient(64, 32);
    const Bytes exif = MakeExif(1, "ModernMaker", 64, 32, true);
    for (const auto &[name, bytes] : std::vector<std::pair<const char *, Bytes>>{
             {"e.heic", EncodeHeif(p, {.exif = exif})}, {"e.jxl", EncodeJxl({p}, {.exif = exif})}}) {
        std::string text;
        oimg::GpsPosition gps;
        ASSERT_TRUE(oimg::ReadExifText(Write(dir, name, bytes), text, gps)) << name;
        EXPECT_NE(text.find("相机制造商=ModernMaker"), std::string::npos) << name << "\n" << text;
        EXPECT_TRUE(gps.valid) << name;
    }
}

// A 16 by 16 blue frame at (8, 8) is disposed to background after it shows, then an 8 by 8 green
// frame goes at the origin.
TEST(ModernFormats, ApngFramesAreComposedWithTheirDisposeOperations)
{
    ostra::test::TempFolder dir;
    const Picture base = Quadrants(32, 32);
    Picture blue(16, 16), green(8, 8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) blue.Set(x, y, 255, 0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) green.Set(x, y, 0, 255, 0);
    const Bytes apng = EncodeApng({{base}, {blue, 8, 8, 1, 0}, {green, 0, 0, 0, 0}});
    const std::string path = dir.File("anim.png").toStdString();
    WriteFile(path, apng);

    Loaded f0 = Load(path, 0, 0, 0), f1 = Load(path, 0, 0, 1), f2 = Load(path, 0, 0, 2);
    // The message prints only the last frame's reason.
    ASSERT_TRUE(f0.status && f1.status && f2.status) << f2.status.reason;
    EXPECT_STREQ(f0.result.format, "APNG");
    EXPECT_EQ(f0.result.frameCount, 3);
    EXPECT_EQ(MaxDiff(f0.picture, base), 0);
    // Point (12, 12) lies inside the blue frame's area, which spans 8 to 23.
    EXPECT_EQ(f1.picture.Px(12, 12)[0], 255);
    EXPECT_EQ(f1.picture.Px(12, 12)[2], 0) << "frame 1 paints blue over the red quadrant";
    // Frame 1's area was cleared after it showed: transparent, so white; frame 2 adds green.
    const uint8_t *cleared = f2.picture.Px(12, 12), *greenPx = f2.picture.Px(2, 2), *kept = f2.picture.Px(28, 28);
    EXPECT_TRUE(cleared[0] == 255 && cleared[1] == 255 && cleared[2] == 255);
    EXPECT_TRUE(greenPx[0] == 0 && greenPx[1] == 255 && greenPx[2] == 0);
    EXPECT_TRUE(kept[0] == 255 && kept[1] == 255 && kept[2] == 255) << "the white quadrant stays";
    EXPECT_EQ(Load(path, 0, 0, 3).status.code, oimg::ErrorCode::NoSuchFrame);

    // Cut inside the last frame: the earlier frames still show, the last is reported incomplete.
    WriteFile(path, Bytes(apng.begin(), apng.end() - 30));
    EXPECT_TRUE(Load(path, 0, 0, 1).status);
    EXPECT_EQ(Load(path, 0, 0, 2).status.code, oimg::ErrorCode::Truncated);
    // A frame outside the canvas breaks the animation: the reader refuses it, and the file shows
    // as the still picture every PNG reader sees.
    WriteFile(path, EncodeApng({{base}, {blue, 24, 24, 0, 0}}));
    Loaded still = Load(path);
    ASSERT_TRUE(still.status) << still.status.reason;
    EXPECT_STREQ(still.result.format, "PNG");
    EXPECT_EQ(still.result.frameCount, 1);
    // A still PNG stays with the PNG reader.
    WriteFile(path, EncodePngWithIcc(base, {}));
    EXPECT_STREQ(Load(path).result.format, "PNG");
}

// QOI by hand: each operation, the limits, and cuts at every length.
TEST(ModernFormats, QoiOperationsAndBounds)
{
    // Builds the 14-byte header: the magic, then width and height as big-endian 32-bit values, the
    // channel count and a final 0 byte.
    auto header = [](uint32_t w, uint32_t h, uint8_t channels) {
        Bytes b = {'q', 'o', 'i', 'f'};
        for (uint32_t v : {w, h})
            for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
        b.push_back(channels);
        b.push_back(0);
        return b;
    };
    Bytes f = header(6, 1, 4);
    // Traced: the RGB op gives 10,20,30. The diff op stores each delta plus 2, giving 11,19,30.
    // The luma op has dg 40-32=8, dr 9-8+8=9 and db 10-8+8=10, giving 20,27,40. The hash of
    // 10,20,30,255 is 3145 mod 64 = 9.
    f.insert(f.end(), {0xFE, 10, 20, 30,        // RGB
                       0x40 | 3 << 4 | 1 << 2 | 2, // diff r+1 g-1 b+0
                       0x80 | 40, 0x9A,          // luma dg+8, dr-dg+1, db-dg+2
                       0xFF, 0, 0, 0, 0,         // RGBA, fully transparent: white
                       0x00 | ((10 * 3 + 20 * 5 + 30 * 7 + 255 * 11) & 63), // index of the first
                       0xC0});                   // run of one
    // The stream's end marker: seven zero bytes and then a 1.
    f.insert(f.end(), {0, 0, 0, 0, 0, 0, 0, 1});
    ostra::test::TempFolder dir;
    const std::string path = dir.File("ops.qoi").toStdString();
    WriteFile(path, f);
    Loaded l = Load(path);
    ASSERT_TRUE(l.status) << l.status.reason;
    // Expected values are in stored blue, green, red order, and the transparent pixel is expected
    // to come out white.
    const uint8_t want[6][3] = {{30, 20, 10}, {30, 19, 11}, {40, 27, 20}, {255, 255, 255}, {30, 20, 10}, {30, 20, 10}};
    for (int x = 0; x < 6; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(l.picture.Px(x, 0)[c], want[x][c]) << "pixel " << x << " channel " << c;

    // A huge claim with a short stream fails before any storage is asked for.
    Bytes huge = header(15000, 15000, 3); // within the pixel limit
    // Each byte is a run of 62 pixels, so 1000 of them cover 62000 pixels of the 225 million
    // claimed.
    huge.resize(huge.size() + 1000, 0xC0 | 61);
    WriteFile(path, huge);
    Loaded h = Load(path);
    EXPECT_EQ(h.status.code, oimg::ErrorCode::Truncated) << h.status.reason;
    // The reader must not have allocated the picture's storage before finding the stream too
    // short.
    EXPECT_EQ(h.picture.allocations, 0);
    // The file is 36 bytes, so n runs from 0 to 27, and every cut drops at least the final run
    // byte and the end marker; each must fail.
    for (size_t n = 0; n + 8 < f.size(); ++n) {
        WriteFile(path, Bytes(f.begin(), f.begin() + static_cast<long>(n)));
        Loaded c = Load(path);
        EXPECT_FALSE(c.status) << n;
    }
    // QOI allows 3 or 4 channels; with 5 the expected code is Corrupt even though no pixel data
    // follows the header.
    Bytes badChannels = header(1, 1, 5);
    WriteFile(path, badChannels);
    EXPECT_EQ(Load(path).status.code, oimg::ErrorCode::Corrupt);
}
