// Loading: dispatch by content, orientation, reduction, frames, limits and aborts.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <atomic>
#include <chrono>

#include "AreaResample.h"
#include "CodecTestUtil.h"
#include "TestFiles.h"
#include "core/Abort.h"
#include "core/Saver.h"

using namespace codec_test;
using oimg::ErrorCode;

namespace {

// Full path of name inside the test folder, as a std::string.
std::string Path(const ostra::test::TempFolder &dir, const char *name) { return dir.File(name).toStdString(); }

// Compares a pixel stored in B, G, R byte order against b, g, r, each channel within tolerance
// inclusive, so pure red is written (0, 0, 255).
bool IsColour(const uint8_t *p, int b, int g, int r, int tolerance = 40)
{
    return std::abs(p[0] - b) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - r) <= tolerance;
}

TEST(Load, JpegWithOrientation6IsUprightAtFullAndReducedSize)
{
    ostra::test::TempFolder dir;
    // Stored 64 wide, 32 high; orientation 6 shows it turned clockwise: 32 wide, 64 high.
    const std::string path = Path(dir, "turned.jpg");
    // Quality 95, with EXIF orientation 6 and EXIF dimensions 64 x 32 that match the stored
    // picture.
    WriteFile(path, EncodeJpeg(Quadrants(64, 32), 95, MakeExif(6, "Maker", 64, 32)));

    // Without a box the picture is decoded at full size and turned, so result and picture both
    // give the upright 32 x 64.
    Loaded full = Load(path);
    ASSERT_TRUE(full.status) << full.status.reason;
    EXPECT_EQ(full.result.width, 32);
    EXPECT_EQ(full.result.height, 64);
    ASSERT_EQ(full.picture.width, 32);
    ASSERT_EQ(full.picture.height, 64);
    // Stored top-left (red) is now top-right; stored bottom-left (blue) is top-left.
    EXPECT_TRUE(IsColour(full.picture.Px(28, 4), 0, 0, 255));
    EXPECT_TRUE(IsColour(full.picture.Px(4, 4), 255, 0, 0));
    EXPECT_TRUE(IsColour(full.picture.Px(4, 60), 255, 255, 255));
    EXPECT_TRUE(IsColour(full.picture.Px(28, 60), 0, 255, 0));

    // The upright 32 x 64 must fit a 16 x 16 box, so the smaller ratio, 16/64 = 1/4, wins and the
    // picture comes out 8 x 16.
    Loaded small = Load(path, 16, 16);
    ASSERT_TRUE(small.status) << small.status.reason;
    EXPECT_EQ(small.result.width, 32); // the stored size, upright
    EXPECT_EQ(small.result.height, 64);
    ASSERT_EQ(small.picture.width, 8);
    ASSERT_EQ(small.picture.height, 16);
    // The reduced corners get tolerance 60 instead of 40. (7, 0) is the stored top-left red and
    // (0, 15) is white.
    EXPECT_TRUE(IsColour(small.picture.Px(7, 0), 0, 0, 255, 60));
    EXPECT_TRUE(IsColour(small.picture.Px(0, 15), 255, 255, 255, 60));
}

TEST(Load, ReducedDecodeFitsTheBoxAndReportsTheStoredSize)
{
    ostra::test::TempFolder dir;
    const Picture src = Gradient(800, 600);
    struct Case { const char *name; int boxW, boxH, outW, outH; };
    // Each output fits the box, keeps 4:3 and is never enlarged. For 100x100 the scale is
    // min(100/800, 100/600) = 0.125, giving 100x75; 28x28 gives 28x21; 1920x1080 keeps 800x600. A
    // zero side is unbounded, so 0x150 gives 200x150 and 0x0 gives full size.
    for (const Case c : {Case{"a.jpg", 100, 100, 100, 75}, Case{"a.jpg", 28, 28, 28, 21}, Case{"a.jpg", 1920, 1080, 800, 600},
                         Case{"a.png", 400, 500, 400, 300}, Case{"a.png", 0, 0, 800, 600}, Case{"a.png", 0, 150, 200, 150}}) {
        const std::string path = Path(dir, c.name);
        ASSERT_TRUE(oimg::SavePicture(src.View(), path, 90, ""));
        Loaded l = Load(path, c.boxW, c.boxH);
        ASSERT_TRUE(l.status) << l.status.reason;
        EXPECT_EQ(l.result.width, 800);
        EXPECT_EQ(l.result.height, 600);
        EXPECT_EQ(l.picture.width, c.outW) << c.name << " " << c.boxW << "x" << c.boxH;
        EXPECT_EQ(l.picture.height, c.outH) << c.name << " " << c.boxW << "x" << c.boxH;
        // One allocation is expected whether the picture is reduced or not.
        EXPECT_EQ(l.picture.allocations, 1);
        // The reduced picture is the reduced original (JPEG loss and DCT scaling allowed for).
        Picture ref(c.outW, c.outH);
        // The reference is AreaResample24 of the 800x600 source at the expected size, with each
        // picture's own stride.
        ostra::AreaResample24(src.bits.data(), 800, 600, src.stride, ref.bits.data(), c.outW, c.outH, ref.stride);
        EXPECT_LT(MeanDiff(l.picture, ref), 4.0) << c.name << " " << c.boxW;
    }
}

TEST(Load, ContentDecidesTheFormatNotTheName)
{
    ostra::test::TempFolder dir;
    const std::string png = Path(dir, "really-a-png.jpg");
    // The picture is saved once as q.png, and its bytes are then copied under a .jpg name.
    ASSERT_TRUE(oimg::SavePicture(Quadrants(10, 10).View(), Path(dir, "q.png"), 6, ""));
    WriteFile(png, ReadFile(Path(dir, "q.png")));
    Loaded l = Load(png);
    ASSERT_TRUE(l.status) << l.status.reason;
    EXPECT_STREQ(l.result.format, "PNG");
    // PNG is lossless, so an exact match is required.
    EXPECT_EQ(MaxDiff(l.picture, Quadrants(10, 10)), 0);

    struct Bad { const char *name; std::vector<uint8_t> bytes; ErrorCode code; };
    // When the content matches no format, the name still picks a reader: the noise is Corrupt
    // under .jpg but UnknownFormat under .xyz, and an empty .png is Corrupt. movie.swf must be
    // Unsupported rather than UnknownFormat.
    const Bad bad[] = {
        {"noise.jpg", {0x12, 0x34, 0x56, 0x78, 0x9A}, ErrorCode::Corrupt}, // the JPEG reader tries and fails
        {"noise.xyz", {0x12, 0x34, 0x56, 0x78, 0x9A}, ErrorCode::UnknownFormat},
        {"movie.swf", {'F', 'W', 'S', 9, 0, 0, 0, 0}, ErrorCode::Unsupported},
        {"empty.png", {}, ErrorCode::Corrupt},
    };
    for (const Bad &b : bad) {
        const std::string p = Path(dir, b.name);
        WriteFile(p, b.bytes);
        Loaded f = Load(p);
        EXPECT_EQ(f.status.code, b.code) << b.name << ": " << f.status.reason;
        // Every failure must carry a reason text, not just a code.
        EXPECT_FALSE(f.status.reason.empty());
    }
    // A missing file, one that is not a regular file, and a PNG cut inside its pixels each say so.
    EXPECT_EQ(Load(Path(dir, "missing.png")).status.code, ErrorCode::NotFound);
    EXPECT_EQ(Load(Path(dir, "missing/sub.png")).status.code, ErrorCode::NotFound);
    EXPECT_EQ(Load(dir.Path().toStdString()).status.code, ErrorCode::OpenFailed);
    std::vector<uint8_t> cut = ReadFile(Path(dir, "q.png"));
    // Dropping the last 20 bytes must give Truncated, a code kept apart from the Corrupt given for
    // noise.
    cut.resize(cut.size() - 20);
    WriteFile(Path(dir, "cut.png"), cut);
    Loaded c = Load(Path(dir, "cut.png"));
    EXPECT_EQ(c.status.code, ErrorCode::Truncated) << c.status.reason;
}

void PutBE32(std::vector<uint8_t> &v, uint32_t x)
{
    // Appends the most significant byte first; for example, 13 becomes 00 00 00 0D.
    for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

std::vector<uint8_t> PngHeaderOnly(uint32_t w, uint32_t h)
{
    // A PNG signature and one header chunk (length 13, type, data, CRC) with nothing after it, so
    // the claimed size is all a reader ever sees.
    std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
    PutBE32(chunk, w);
    PutBE32(chunk, h);
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
    PutBE32(v, 13);
    v.insert(v.end(), chunk.begin(), chunk.end());
    // The CRC covers the chunk type and data but not the length, which is why it is computed over
    // chunk alone.
    PutBE32(v, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return v;
}

TEST(Load, HugeHeadersFailCleanlyWithTooLarge)
{
    ostra::test::TempFolder dir;
    struct Case { const char *name; std::vector<uint8_t> bytes; };
    // JPEG: SOI, SOF0 with 65500 x 65500, nothing else.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0xFF, 0xDC, 0xFF, 0xDC, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1,
                                 0xFF, 0xD9};
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, ';'};
    // The PNG claims 100000 x 100000. Loaded into a 1920x1080 box, each file must still be
    // TooLarge with no allocation, so reducing the output does not let a huge claim through.
    const Case cases[] = {{"big.png", PngHeaderOnly(100000, 100000)}, {"big.jpg", jpeg}, {"big.gif", gif}};
    for (const Case &c : cases) {
        const std::string p = Path(dir, c.name);
        WriteFile(p, c.bytes);
        Loaded l = Load(p, 1920, 1080);
        EXPECT_EQ(l.status.code, ErrorCode::TooLarge) << c.name << ": " << l.status.reason;
        EXPECT_EQ(l.picture.allocations, 0);
    }
}

std::atomic<int> g_queries{0};
std::atomic<int> g_abortAfter{0};
// Counts calls and answers stop once the count exceeds g_abortAfter. With 5, calls 1 to 5 answer
// false and the sixth and later answer true; the answer is written to flag and also returned.
OstraBool AbortQuery(OstraBool *flag)
{
    const bool stop = ++g_queries > g_abortAfter;
    if (flag) *flag = stop;
    return stop;
}

TEST(Load, AbortStopsADecodeWithinAFewRows)
{
    ostra::test::TempFolder dir;
    const Picture big = Gradient(1500, 1200);
    for (const char *name : {"big.png", "big.jpg", "big.tif", "big.gif"}) {
        const std::string path = Path(dir, name);
        ASSERT_TRUE(oimg::SavePicture(big.View(), path, 0, ""));
        g_queries = 0;
        g_abortAfter = 5;
        oimg::SetAbortQueries(nullptr, AbortQuery, nullptr);
        Loaded l = Load(path);
        // The count is read before the hook is removed.
        const int asked = g_queries;
        oimg::SetAbortQueries(nullptr, nullptr, nullptr);
        EXPECT_EQ(l.status.code, ErrorCode::Aborted) << name << ": " << l.status.reason;
        // A limit of 8 allows at most two more queries after the sixth, which was the first to
        // answer true.
        EXPECT_LE(asked, 8) << name; // stopped right after the answer changed
        EXPECT_TRUE(Load(path).status) << name;   // nothing installed: decodes normally
    }
}

TEST(Load, MultiPageTiffPagesAreFrames)
{
    ostra::test::TempFolder dir;
    const std::string path = Path(dir, "pages.tif");
    TIFF *t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int page = 0; page < 3; ++page) {
        // Widths 20, 21 and 22 tell the pages apart through result.width; each page is 10 rows
        // high.
        const int w = 20 + page, h = 10;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, page == 1 ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
        // Page 2 uses 16x16 tiles. Width 22 needs two tiles, at x 0 and 16, and height 10 fits
        // within one tile row. Every tile is filled entirely with the page colour.
        if (page == 2) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
            std::vector<uint8_t> tile(16 * 16 * 3);
            for (size_t i = 0; i < tile.size(); i += 3) std::copy(colours[page], colours[page] + 3, tile.begin() + static_cast<long>(i));
            for (int tx = 0; tx < w; tx += 16) TIFFWriteTile(t, tile.data(), static_cast<uint32_t>(tx), 0, 0, 0);
        } else {
            std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
            for (int x = 0; x < w; ++x) std::copy(colours[page], colours[page] + 3, row.begin() + x * 3);
            for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
        }
        // TIFFWriteDirectory finishes the current directory and starts a new one for what follows.
        TIFFWriteDirectory(t);
        // The extra 4x2 directory sits between pages 0 and 1. The loader must skip it, so
        // frameCount stays 3 and index 1 is the green page.
        if (page == 0) {
            // A reduced-resolution copy of page 0 is not a page of its own.
            TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            const uint8_t black[12] = {};
            // const_cast is needed because TIFFWriteScanline takes a non-const buffer; the 12
            // bytes are one 4-pixel RGB row.
            for (uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(t, const_cast<uint8_t *>(black), y, 0);
            TIFFWriteDirectory(t);
        }
    }
    TIFFClose(t);

    for (int page = 0; page < 3; ++page) {
        Loaded l = Load(path, 0, 0, page);
        ASSERT_TRUE(l.status) << page << ": " << l.status.reason;
        EXPECT_EQ(l.result.frameCount, 3);
        EXPECT_EQ(l.result.width, 20 + page);
        // (19, 9) is the bottom-right of the 20x10 area shared by every page, and tolerance 0
        // demands an exact match. colours is in RGB, so its indices are reversed for IsColour's b,
        // g, r.
        EXPECT_TRUE(IsColour(l.picture.Px(19, 9), colours[page][2], colours[page][1], colours[page][0], 0)) << page;
    }
    EXPECT_EQ(Load(path, 0, 0, 3).status.code, ErrorCode::NoSuchFrame);
}

int WriteToVector(GifFileType *gif, const GifByteType *data, int length)
{
    // UserData is the vector handed to EGifOpen. Returning length tells giflib that every byte was
    // written.
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Four frames on an 8x8 screen with palette 0 white, 1 red, 2 green, 3 blue:
//   0: whole screen red (kept)
//   1: green 4x4 at (0,0), disposal "previous"  -> frame 2 sees red again there
//   2: blue 4x4 at (4,4) with index 0 transparent in its left half, disposal "background"
//   3: nothing drawn (fully transparent 1x1) -> the blue square is gone (white)
std::vector<uint8_t> AnimatedGif()
{
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType *gif = EGifOpen(&out, WriteToVector, &err);
    GifColorType colours[4] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject *map = GifMakeMapObject(4, colours);
    // The graphics control extensions written below need GIF89.
    EGifSetGifVersion(gif, true);
    // An 8x8 screen with colour resolution 2 and background index 0, which is white.
    EGifPutScreenDesc(gif, 8, 8, 2, 0, map);
    // Writes a graphics control extension carrying the disposal and transparent index, then an
    // image descriptor for w x h at (x, y), then h rows of pixel(c, r) with c and r relative to
    // the frame.
    auto frame = [&](int disposal, int transparent, int x, int y, int w, int h, auto pixel) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = disposal;
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
        EGifPutImageDesc(gif, x, y, w, h, false, nullptr);
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) line[static_cast<size_t>(c)] = static_cast<GifPixelType>(pixel(c, r));
            EGifPutLine(gif, line.data(), w);
        }
    };
    frame(DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 0, 0, 8, 8, [](int, int) { return 1; });
    frame(DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, 0, 0, 4, 4, [](int, int) { return 2; });
    // Columns 0 and 1 of the square are transparent index 0 and columns 2 and 3 are blue, so on
    // screen x 4 and 5 keep what lay below while x 6 and 7 turn blue.
    frame(DISPOSE_BACKGROUND, 0, 4, 4, 4, 4, [](int c, int) { return c < 2 ? 0 : 3; });
    frame(DISPOSE_DO_NOT, 0, 0, 0, 1, 1, [](int, int) { return 0; });
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

TEST(Load, AnimatedGifFramesAreComposedWithTheirDisposal)
{
    ostra::test::TempFolder dir;
    const std::string path = Path(dir, "anim.gif");
    WriteFile(path, AnimatedGif());
    struct Expect { int frame; int x, y; int b, g, r; };
    // b, g, r order: frame 2 at (7, 7) is blue, and frame 3 at (1, 1) is red because frame 1's
    // green was put back to what lay before it.
    const Expect cases[] = {
        {0, 1, 1, 0, 0, 255},     {1, 1, 1, 0, 255, 0},   {1, 6, 6, 0, 0, 255},
        {2, 1, 1, 0, 0, 255},     {2, 7, 7, 255, 0, 0},   {2, 4, 4, 0, 0, 255}, // transparent: red shows through
        {3, 7, 7, 255, 255, 255}, {3, 1, 1, 0, 0, 255},
    };
    for (const Expect &e : cases) {
        Loaded l = Load(path, 0, 0, e.frame);
        ASSERT_TRUE(l.status) << l.status.reason;
        EXPECT_EQ(l.result.frameCount, 4);
        EXPECT_TRUE(IsColour(l.picture.Px(e.x, e.y), e.b, e.g, e.r, 0)) << "frame " << e.frame << " at " << e.x << "," << e.y;
    }
    EXPECT_EQ(Load(path, 0, 0, 4).status.code, ErrorCode::NoSuchFrame);

    // Cut off inside the last frame: the earlier frames still load and are counted.
    std::vector<uint8_t> cut = AnimatedGif();
    cut.resize(cut.size() - 6);
    WriteFile(path, cut);
    Loaded l = Load(path, 0, 0, 1);
    ASSERT_TRUE(l.status) << l.status.reason;
    // Only the frames that arrive whole are required to be counted, hence at least three.
    EXPECT_GE(l.result.frameCount, 3);
}

} // namespace

namespace {

// The fuzzing seeds are small files of many layouts (CMYK and progressive JPEG, 16-bit and
// interlaced-alpha PNG, tiled, palette and fax TIFF, WebP, GIF): each must decode.
TEST(Load, EverySeedLayoutDecodes)
{
    const QString folder = ostra::test::SourceDir() + "/fuzz/corpus/codec_load/";
    struct Case { const char *name; int w, h; };
    const Case cases[] = {{"base_jpg.bin", 16, 12},  {"prog_jpg.bin", 16, 12},  {"gray_jpg.bin", 16, 12}, {"cmyk_jpg.bin", 16, 12},
                          {"exif6_jpg.bin", 12, 16}, {"p8_png.bin", 12, 9},     {"g16_png.bin", 10, 7},   {"rgba_i_png.bin", 9, 9},
                          {"strip_tif.bin", 10, 10}, {"tiled_tif.bin", 10, 10}, {"fax_tif.bin", 16, 8},   {"pal_tif.bin", 10, 10},
                          {"a_webp.bin", 8, 8},      {"anim_gif.bin", 8, 8},    {"png_named_jpg.bin", 12, 9}};
    for (const Case &c : cases) {
        // The first byte of each seed goes to LoadPictureBytes as its second argument and the rest
        // goes in as the content; a size above 1 leaves at least one content byte.
        const QByteArray bytes = ostra::test::ReadAll(folder + c.name);
        ASSERT_GT(bytes.size(), 1) << c.name;
        Picture pic;
        OstraBitmapSink sink = pic.Sink();
        oimg::LoadResult result;
        const oimg::Status s = oimg::LoadPictureBytes(
            {reinterpret_cast<const uint8_t *>(bytes.constData()) + 1, static_cast<size_t>(bytes.size() - 1)},
            static_cast<uint8_t>(bytes[0]), oimg::LoadRequest{}, sink, result);
        ASSERT_TRUE(s) << c.name << ": " << s.reason;
        EXPECT_EQ(pic.width, c.w) << c.name;
        EXPECT_EQ(pic.height, c.h) << c.name;
        // The same red-to-green gradient in YCbCr and in (Adobe, inverted) CMYK.
        if (std::string(c.name) == "cmyk_jpg.bin" || std::string(c.name) == "base_jpg.bin") {
            EXPECT_TRUE(IsColour(pic.Px(8, 0), 0, 0, 255, 40)) << c.name;
            EXPECT_TRUE(IsColour(pic.Px(8, 11), 0, 128, 0, 40)) << c.name;
        }
    }
}

} // namespace

namespace {

struct PngSpec {
    // A libpng colour type and bit depth.
    int colorType;
    int depth;
    bool interlaced;
    bool trns; // palette with a transparency table
};

// A 9x5 picture whose alpha runs 0..255 across and colour (200, 100, 50) (grey 120 for grey
// types), written with libpng in the given layout.
std::vector<uint8_t> AlphaPng(const PngSpec &s)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The write callback appends each block to out; no flush callback is given.
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, png_size_t n) {
        auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
    }, nullptr);
    const int w = 9, h = 5;
    png_set_IHDR(png, info, w, h, s.depth, s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color pal[9];
        png_byte alpha[9];
        // All nine palette entries hold the same colour, with alpha i * 255 / 8 (0, 31, 63 up to
        // 255). Pixel x uses entry x, so its alpha matches the one the other layouts get. The
        // transparency table is added only when trns is set.
        for (int i = 0; i < 9; ++i) { pal[i] = {200, 100, 50}; alpha[i] = static_cast<png_byte>(i * 255 / 8); }
        png_set_PLTE(png, info, pal, 9);
        if (s.trns) png_set_tRNS(png, info, alpha, 9, nullptr);
    }
    png_write_info(png, info);
    const int bytes = s.depth / 8;
    const int channels = s.colorType == PNG_COLOR_TYPE_RGBA ? 4 : s.colorType == PNG_COLOR_TYPE_GA ? 2 : 1;
    std::vector<uint8_t> row(static_cast<size_t>(w) * channels * bytes);
    // A 16-bit sample gets v8 in both bytes, that is v8 * 257; for example, 200 becomes 0xC8C8 =
    // 51400. That scales back to exactly 200, so one expectation serves both depths.
    auto put = [&](size_t i, int v8) { // big-endian samples
        if (bytes == 1) row[i] = static_cast<uint8_t>(v8);
        else { row[i * 2] = static_cast<uint8_t>(v8); row[i * 2 + 1] = static_cast<uint8_t>(v8); }
    };
    // libpng returns 7 for Adam7 and 1 otherwise, and takes the full row on every pass while
    // picking out that pass's pixels, so every row is written on every pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int a = x * 255 / 8;
                if (s.colorType == PNG_COLOR_TYPE_RGBA) { put(x * 4, 200); put(x * 4 + 1, 100); put(x * 4 + 2, 50); put(x * 4 + 3, a); }
                else if (s.colorType == PNG_COLOR_TYPE_GA) { put(x * 2, 120); put(x * 2 + 1, a); }
                else row[static_cast<size_t>(x)] = static_cast<uint8_t>(x);
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(Load, PngTransparencyIsCompositedOnWhiteInEveryLayout)
{
    const PngSpec specs[] = {
        {PNG_COLOR_TYPE_RGBA, 8, false, false}, {PNG_COLOR_TYPE_RGBA, 8, true, false}, {PNG_COLOR_TYPE_RGBA, 16, false, false},
        {PNG_COLOR_TYPE_RGBA, 16, true, false}, {PNG_COLOR_TYPE_GA, 8, true, false},   {PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {PNG_COLOR_TYPE_PALETTE, 8, true, true},
    };
    for (const PngSpec &s : specs) {
        const std::vector<uint8_t> bytes = AlphaPng(s);
        // Box 0 decodes at full size and box 4 decodes reduced.
        for (const int box : {0, 4}) {
            Picture pic;
            OstraBitmapSink sink = pic.Sink();
            oimg::LoadResult result;
            oimg::LoadRequest request;
            request.maxWidth = request.maxHeight = box;
            const oimg::Status st = oimg::LoadPictureBytes({bytes.data(), bytes.size()}, 4, request, sink, result);
            ASSERT_TRUE(st) << s.colorType << "/" << s.depth << ": " << st.reason;
            if (box) continue; // the reduced decode only has to succeed
            const bool grey = s.colorType == PNG_COLOR_TYPE_GA;
            for (int x = 0; x < 9; ++x) {
                const int a = x * 255 / 8;
                // Pixels are in B, G, R order, so RGB (200, 100, 50) is listed as 50, 100, 200.
                const int want[3] = {grey ? 120 : 50, grey ? 120 : 100, grey ? 120 : 200};
                for (int c = 0; c < 3; ++c) {
                    // Compositing on white with rounding. At x = 4 the alpha is 127, so for the
                    // blue channel (50 * 127 + 255 * 128 + 127) / 255 = 39117 / 255 = 153.
                    const int expect = (want[c] * a + 255 * (255 - a) + 127) / 255;
                    EXPECT_NEAR(pic.Px(x, 2)[c], expect, 1) << "type " << s.colorType << " depth " << s.depth << " interlaced "
                                                            << s.interlaced << " x " << x << " channel " << c;
                }
            }
        }
    }
}

} // namespace

namespace {

// One-row TIFFs in the sample layouts scanners and print workflows write; each pixel should come
// out as the colour given in 8-bit RGB.
TEST(Load, TiffSampleLayoutsGiveTheSameColours)
{
    ostra::test::TempFolder dir;
    struct Case {
        const char *what;
        uint16_t photometric, bps, spp, extra;  // extra: 0 none, else EXTRASAMPLE_*
        std::vector<uint16_t> samples;          // one pixel, in the file's sample order
        int r, g, b;
        bool tiled;
    };
    // 0xC8FF = 51455, which comes to 200 whether the high byte is taken or the value is divided by
    // 257 and rounded. Premultiplied (100, 50, 25) at alpha 128 on white adds 255 * 127 / 255 =
    // 127 to each channel, giving 227, 177, 152. Unassociated alpha 0 gives white.
    const Case cases[] = {
        {"rgb16", PHOTOMETRIC_RGB, 16, 3, 0, {0xC8FF, 0x6400, 0x3200}, 200, 100, 50, false},
        {"rgba8 unassociated", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA, {200, 100, 50, 0}, 255, 255, 255, false},
        {"rgba8 associated", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_ASSOCALPHA, {100, 50, 25, 128}, 227, 177, 152, false},
        {"grey16", PHOTOMETRIC_MINISBLACK, 16, 1, 0, {0x8000}, 128, 128, 128, false},
        {"grey+alpha", PHOTOMETRIC_MINISBLACK, 8, 2, EXTRASAMPLE_UNASSALPHA, {0, 255}, 0, 0, 0, false},
        {"cmyk8", PHOTOMETRIC_SEPARATED, 8, 4, 0, {0, 255, 255, 0}, 255, 0, 0, false},
        {"cmyk16", PHOTOMETRIC_SEPARATED, 16, 4, 0, {0, 0, 0, 0xFFFF}, 0, 0, 0, false},
        {"rgb16 tiled", PHOTOMETRIC_RGB, 16, 3, 0, {0xC8FF, 0x6400, 0x3200}, 200, 100, 50, true},
    };
    for (const Case &c : cases) {
        const std::string path = dir.File("layout.tif").toStdString();
        TIFF *t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        // Stripped files are 3x1 with a single scanline; tiled files are 16x16, filling exactly
        // one 16x16 tile.
        const int w = c.tiled ? 16 : 3, h = c.tiled ? 16 : 1;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bps);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.spp);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (c.extra) {
            uint16_t extra[1] = {c.extra};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        std::vector<uint8_t> row;
        // Every pixel repeats the same samples. 8-bit samples keep the low byte, while 16-bit
        // samples are copied in host byte order, the order libtiff's write mode creates files in.
        for (int x = 0; x < w; ++x)
            for (uint16_t v : c.samples) {
                if (c.bps == 8) row.push_back(static_cast<uint8_t>(v));
                else { uint8_t b[2]; std::memcpy(b, &v, 2); row.insert(row.end(), b, b + 2); }
            }
        if (c.tiled) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
            std::vector<uint8_t> tile;
            // The tile is the one row repeated 16 times.
            for (int y = 0; y < h; ++y) tile.insert(tile.end(), row.begin(), row.end());
            TIFFWriteTile(t, tile.data(), 0, 0, 0, 0);
        } else {
            TIFFWriteScanline(t, row.data(), 0, 0);
        }
        TIFFClose(t);
        Loaded l = Load(path);
        ASSERT_TRUE(l.status) << c.what << ": " << l.status.reason;
        // Pixel 1, the middle one in the stripped layout, is checked within 2 per channel.
        EXPECT_TRUE(IsColour(l.picture.Px(1, 0), c.b, c.g, c.r, 2))
            << c.what << ": " << int(l.picture.Px(1, 0)[2]) << "," << int(l.picture.Px(1, 0)[1]) << "," << int(l.picture.Px(1, 0)[0]);
    }
}

} // namespace
