// Every writer of ours, read back by our own reader and recognised by the registry's sniffing.
#include <gtest/gtest.h>

#include "FormatTestUtil.h"

using namespace fmt_test;

namespace {

// Pairs a writer with the reader expected to decode its output. quality goes into EncodeOptions,
// and extension must lead FindWriterForExtension back to the same writer.
struct LosslessCase {
    const oimg::Writer *writer;
    const oimg::Reader *reader;
    int quality;
    const char *extension;
};

// googletest prints parameters through PrintTo, so a failing case is shown by its writer's name
// and quality rather than by raw bytes.
void PrintTo(const LosslessCase &c, std::ostream *os) { *os << c.writer->name << " quality " << c.quality; }

class LosslessRoundTrip : public ::testing::TestWithParam<LosslessCase> {};

TEST_P(LosslessRoundTrip, SamePixelsAndSniffedBack)
{
    const LosslessCase c = GetParam();
    // Each writer runs at three sizes, one of them the 1x1 edge case.
    for (auto size : {std::pair{13, 7}, std::pair{1, 1}, std::pair{64, 3}}) {
        const Image src = Pattern(size.first, size.second);
        oimg::EncodeOptions options;
        options.quality = c.quality;
        std::vector<uint8_t> file;
        ASSERT_TRUE(c.writer->Encode(src.View(), options, file).ok());
        // The registry holds copies of the tables, so compare what they point to.
        const oimg::Reader *sniffed = oimg::FindReader(file.data(), file.size(), 0);
        ASSERT_NE(sniffed, nullptr);
        EXPECT_EQ(sniffed->Decode, c.reader->Decode) << c.writer->name << " sniffed as " << sniffed->name;
        const oimg::Writer *byExtension = oimg::FindWriterForExtension(c.extension);
        ASSERT_NE(byExtension, nullptr);
        // Writers are matched by their Encode function for the same reason the readers are matched
        // by Decode.
        EXPECT_EQ(byExtension->Encode, c.writer->Encode);
        const Decoded d = Decode(*c.reader, file);
        ASSERT_TRUE(d.status.ok()) << d.status.reason;
        // The header info and the decoded image are checked separately; a single picture must
        // report exactly one frame.
        EXPECT_EQ(d.info.width, src.width);
        EXPECT_EQ(d.info.height, src.height);
        EXPECT_EQ(d.info.frameCount, 1);
        ASSERT_EQ(d.image.width, src.width);
        ASSERT_EQ(d.image.height, src.height);
        // Exact equality of the whole BGR buffer, so any loss, channel swap or row shift fails.
        EXPECT_EQ(d.image.bgr, src.bgr) << c.writer->name << " " << size.first << "x" << size.second;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, LosslessRoundTrip,
    ::testing::Values(LosslessCase{&oimg::kBmpWriter, &oimg::kBmpReader, 3, ".bmp"},
                      LosslessCase{&oimg::kTgaWriter, &oimg::kTgaReader, 0, ".tga"},  // RLE
                      LosslessCase{&oimg::kTgaWriter, &oimg::kTgaReader, 4, ".targa"}, // uncompressed
                      LosslessCase{&oimg::kPcxWriter, &oimg::kPcxReader, 3, ".pcx"},
                      LosslessCase{&oimg::kPpmWriter, &oimg::kPnmReader, 3, ".ppm"},
                      LosslessCase{&oimg::kIcoWriter, &oimg::kIcoReader, 3, ".ico"},
                      LosslessCase{&oimg::kWmfWriter, &oimg::kWmfReader, 3, ".wmf"},
                      LosslessCase{&oimg::kEmfWriter, &oimg::kEmfReader, 3, ".emf"}));

// The PGM must hold the luma of each pixel rounded to nearest, and the PBM must hold that luma
// thresholded at 128.
TEST(GreyRoundTrip, PgmKeepsLumaAndPbmThresholdsIt)
{
    const Image src = Pattern(19, 5);
    std::vector<uint8_t> pgm, pbm;
    ASSERT_TRUE(oimg::kPgmWriter.Encode(src.View(), {}, pgm).ok());
    ASSERT_TRUE(oimg::kPbmWriter.Encode(src.View(), {}, pbm).ok());
    const Decoded g = Decode(oimg::kPnmReader, pgm), b = Decode(oimg::kPnmReader, pbm);
    ASSERT_TRUE(g.status.ok() && b.status.ok());
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const uint8_t *p = src.Px(x, y);
            // p[2] is red because pixels are BGR, and +500 rounds: pure red gives (299*255 +
            // 500)/1000 = 76745/1000 = 76.
            const int luma = static_cast<int>((299 * p[2] + 587 * p[1] + 114 * p[0] + 500) / 1000);
            EXPECT_EQ(g.image.Px(x, y)[0], luma);
            EXPECT_EQ(g.image.Px(x, y)[2], luma);
            EXPECT_EQ(b.image.Px(x, y)[1], luma < 128 ? 0 : 255) << x << "," << y;
        }
}

// 600x300 is too large for the one-byte size fields of the directory, so the writer scales the
// picture to 256x128, keeping the 2:1 ratio.
TEST(IcoWriter, ReducesLargePicturesToFitTheDirectory)
{
    const Image src = Solid(600, 300, 10, 20, 30);
    std::vector<uint8_t> file;
    ASSERT_TRUE(oimg::kIcoWriter.Encode(src.View(), {}, file).ok());
    // Bytes 6 and 7 are the width and height of the first directory entry, which follows the
    // 6-byte header.
    EXPECT_EQ(file[6], 0);   // 256 is stored as 0
    EXPECT_EQ(file[7], 128);
    const Decoded d = Decode(oimg::kIcoReader, file);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.width, 256);
    EXPECT_EQ(d.image.height, 128);
    EXPECT_EQ(d.image.Hex(100, 100), "1e140a");
}

// A width of 70000 is above 65535, the most a 16-bit size field holds, so these writers must
// report TooLarge; a 0x0 view with no pixels must be a BadArgument for BMP.
TEST(Writers, RefuseSizesTheFormatCannotHold)
{
    std::vector<uint8_t> pixels(3 * 70000, 0);
    const OstraBitmapView wide{70000, 1, 3 * 70000, pixels.data()};
    std::vector<uint8_t> out;
    EXPECT_EQ(oimg::kTgaWriter.Encode(wide, {}, out).code, oimg::ErrorCode::TooLarge);
    EXPECT_EQ(oimg::kPcxWriter.Encode(wide, {}, out).code, oimg::ErrorCode::TooLarge);
    EXPECT_EQ(oimg::kWmfWriter.Encode(wide, {}, out).code, oimg::ErrorCode::TooLarge);
    const OstraBitmapView empty{0, 0, 0, nullptr};
    EXPECT_EQ(oimg::kBmpWriter.Encode(empty, {}, out).code, oimg::ErrorCode::BadArgument);
}

} // namespace
