// Camera raw through LibRaw, on a small DNG made here: the embedded preview serves reduced views,
// the raw data is developed otherwise, and a broken preview falls back to development.
#include <gtest/gtest.h>

#include <tiffio.h>

#include "CodecTestUtil.h"
#include "TestFiles.h"
#include "core/Format.h"
#include "exif/ExifText.h"

using namespace codec_test;

namespace {

// A 64x48 RGGB mosaic with orientation 6 and, in IFD0, a 32x24 JPEG preview (all red) whose
// bytes are `preview` as given.
void WriteDng(const std::string &path, const std::vector<uint8_t> &preview)
{
    TIFF *t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 1);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 32);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 24);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 24);
    TIFFSetField(t, TIFFTAG_MAKE, "Canon");
    TIFFSetField(t, TIFFTAG_MODEL, "Canon EOS 5D Mark II");
    TIFFSetField(t, TIFFTAG_ORIENTATION, 6);
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Test Camera");
    uint64_t sub[1] = {0};
    TIFFSetField(t, TIFFTAG_SUBIFD, 1, sub);
    TIFFWriteRawStrip(t, 0, const_cast<uint8_t *>(preview.data()), static_cast<tmsize_t>(preview.size()));
    TIFFWriteDirectory(t);

    const int w = 64, h = 48;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    uint16_t dim[2] = {2, 2};
    uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    std::vector<uint16_t> row(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = static_cast<uint16_t>(((x + y) & 1) ? 20000 : 8000);
        TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFWriteDirectory(t);
    TIFFClose(t);
}

std::vector<uint8_t> RedPreview()
{
    Picture p(32, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) p.Set(x, y, 0, 0, 255);
    return EncodeJpeg(p, 90);
}

bool IsRed(const uint8_t *p) { return p[2] > 200 && p[1] < 50 && p[0] < 50; }

TEST(Raw, PreviewServesReducedViewsAndTheRawDataIsDevelopedOtherwise)
{
    ostra::test::TempFolder dir;
    const std::string path = dir.File("shot.dng").toStdString();
    WriteDng(path, RedPreview());

    Loaded small = Load(path, 16, 16);
    ASSERT_TRUE(small.status) << small.status.reason;
    EXPECT_STREQ(small.result.format, "RAW");
    EXPECT_EQ(small.result.width, 48); // the raw's size, upright
    EXPECT_EQ(small.result.height, 64);
    EXPECT_EQ(small.picture.width, 12);
    EXPECT_EQ(small.picture.height, 16);
    EXPECT_TRUE(IsRed(small.picture.Px(6, 8)));

    // The preview (32x24) does not cover a 40x40 box's fit (30x40): develop the raw data.
    Loaded bigger = Load(path, 40, 40);
    ASSERT_TRUE(bigger.status) << bigger.status.reason;
    EXPECT_EQ(bigger.picture.width, 30);
    EXPECT_EQ(bigger.picture.height, 40);
    EXPECT_FALSE(IsRed(bigger.picture.Px(15, 20)));

    Loaded full = Load(path);
    ASSERT_TRUE(full.status) << full.status.reason;
    EXPECT_EQ(full.picture.width, 48);
    EXPECT_EQ(full.picture.height, 64);

    // A damaged preview: the development takes over.
    std::vector<uint8_t> broken = RedPreview();
    broken.resize(40);
    WriteDng(path, broken);
    Loaded fallback = Load(path, 16, 16);
    ASSERT_TRUE(fallback.status) << fallback.status.reason;
    EXPECT_EQ(fallback.picture.width, 12);
    EXPECT_FALSE(IsRed(fallback.picture.Px(6, 8)));

    // Named as a TIFF, the raw data is no picture libtiff can show: the raw reader takes over.
    const std::string asTiff = dir.File("shot.tif").toStdString();
    WriteFile(asTiff, ReadFile(path));
    Loaded tiff = Load(asTiff);
    ASSERT_TRUE(tiff.status) << tiff.status.reason;
    EXPECT_STREQ(tiff.result.format, "RAW");
    EXPECT_EQ(tiff.picture.width, 48);

    std::string text;
    oimg::GpsPosition gps;
    ASSERT_TRUE(oimg::ReadRawExifText(path, text, gps));
    EXPECT_NE(text.find("相机制造商=Canon"), std::string::npos) << text;
    EXPECT_NE(text.find("相机型号=Canon EOS 5D Mark II"), std::string::npos) << text;
}

} // namespace
