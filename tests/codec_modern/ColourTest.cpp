// Colour management: wide-gamut pictures of known patches, tagged with a Display P3 or Adobe RGB
// profile in each format that carries one, come out as the sRGB values the textbook conversion
// gives; untagged pictures and a switched-off setting leave the pixels alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <lcms2.h>

#include "ModernFixtures.h"
#include "TestFiles.h"
#include "core/ColorManagement.h"
#include "core/Saver.h"
#include "exif/Metadata.h"
#include "formats/OwnFormats.h"

using namespace codec_test;
using namespace modern_test;

namespace {

constexpr int kPatch = 16;
const Rgb kPatches[8] = {{200, 100, 50}, {50, 180, 90}, {90, 60, 200}, {128, 128, 128},
                         {230, 230, 230}, {255, 0, 0},  {0, 255, 0},  {20, 40, 30}};

Picture PatchPicture()
{
    Picture p(4 * kPatch, 2 * kPatch);
    for (int i = 0; i < 8; ++i)
        for (int y = 0; y < kPatch; ++y)
            for (int x = 0; x < kPatch; ++x)
                p.Set((i % 4) * kPatch + x, (i / 4) * kPatch + y, static_cast<uint8_t>(kPatches[i].b),
                      static_cast<uint8_t>(kPatches[i].g), static_cast<uint8_t>(kPatches[i].r));
    return p;
}

// Largest channel difference between each patch's centre and what the patch should become.
double WorstPatch(const Picture &got, const std::function<Rgb(Rgb)> &expect)
{
    double worst = 0;
    for (int i = 0; i < 8; ++i) {
        const Rgb want = expect(kPatches[i]);
        const uint8_t *px = got.Px((i % 4) * kPatch + kPatch / 2, (i / 4) * kPatch + kPatch / 2);
        worst = std::max({worst, std::abs(px[2] - want.r), std::abs(px[1] - want.g), std::abs(px[0] - want.b)});
    }
    return worst;
}

struct Container {
    const char *name;
    std::function<Bytes(const Picture &, const Bytes &)> encode;
    double tolerance; // lossy round trips add their own error
};

std::vector<Container> Containers()
{
    return {
        {"p.png", EncodePngWithIcc, 2},
        {"p.jpg", EncodeJpegWithIcc, 4},
        {"p.tif",
         [](const Picture &p, const Bytes &icc) {
             oimg::EncodeOptions o;
             o.quality = 0; // uncompressed
             o.iccProfile = icc;
             Bytes out;
             EXPECT_TRUE(oimg::kTiffWriter.Encode(p.View(), o, out));
             return out;
         },
         2},
        {"p.webp", EncodeWebpWithIcc, 2},
        {"p.heic", [](const Picture &p, const Bytes &icc) { return EncodeHeif(p, {.lossless = true, .icc = icc}); }, 3},
        {"p.avif", [](const Picture &p, const Bytes &icc) { return EncodeAvif({p}, {.lossless = true, .icc = icc}); }, 3},
        {"p.jxl", [](const Picture &p, const Bytes &icc) { return EncodeJxl({p}, {.icc = icc}); }, 2},
    };
}

class ColourManagement : public ::testing::Test {
protected:
    void TearDown() override { oimg::SetColorManagement(true); }
    ostra::test::TempFolder dir;

    Loaded LoadBytes(const char *name, const Bytes &bytes, int box = 0)
    {
        const std::string path = dir.File(name).toStdString();
        WriteFile(path, bytes);
        return Load(path, box, box);
    }
};

} // namespace

TEST_F(ColourManagement, WideGamutPatchesComeOutAsTheirSrgbValuesInEveryFormat)
{
    const Picture patches = PatchPicture();
    struct Space {
        const char *name;
        Bytes icc;
        Rgb (*toSrgb)(Rgb);
    } spaces[] = {{"Display P3", DisplayP3Profile(), DisplayP3ToSrgb}, {"Adobe RGB", AdobeRgbProfile(), AdobeRgbToSrgb}};
    for (const Space &space : spaces)
        for (const Container &c : Containers()) {
            Loaded l = LoadBytes(c.name, c.encode(patches, space.icc));
            ASSERT_TRUE(l.status) << c.name << ": " << l.status.reason;
            EXPECT_LE(WorstPatch(l.picture, space.toSrgb), c.tolerance) << space.name << " in " << c.name;
            // The conversion is visible: the wide-gamut values differ from the stored ones.
            EXPECT_GT(WorstPatch(l.picture, [](Rgb c) { return c; }), 20) << space.name << " in " << c.name;
        }
}

// Colour given as code points rather than a profile: Display P3 primaries with the sRGB curve,
// what phones write into AVIF and PNG (HEIF's nclx box takes the same path, but this libheif's
// encoder does not write one, so no fixture can be made here).
TEST_F(ColourManagement, CodePointColourIsConvertedLikeAProfile)
{
    const Picture patches = PatchPicture();
    struct Case {
        const char *name;
        Bytes bytes;
        double tolerance;
    } cases[] = {
        {"n.avif", EncodeAvif({patches}, {.lossless = true, .nclxPrimaries = 12}), 3},
        {"c.png", EncodePngWithCicp(patches, 12), 2},
    };
    for (const Case &c : cases) {
        Loaded l = LoadBytes(c.name, c.bytes);
        ASSERT_TRUE(l.status) << c.name << ": " << l.status.reason;
        EXPECT_LE(WorstPatch(l.picture, DisplayP3ToSrgb), c.tolerance) << c.name;
    }
    // sRGB code points, and unspecified ones, leave the pixels alone.
    EXPECT_TRUE(oimg::ProfileForCodePoints(1, 13).empty());
    EXPECT_TRUE(oimg::ProfileForCodePoints(2, 2).empty());
    EXPECT_TRUE(oimg::ProfileForCodePoints(9, 16).empty()) << "PQ needs tone mapping, not a profile";
    Loaded srgb = LoadBytes("s.png", EncodePngWithCicp(patches, 1));
    ASSERT_TRUE(srgb.status);
    EXPECT_EQ(MaxDiff(srgb.picture, patches), 0);
}

// The library's own tables for matrix-shaper profiles agree with lcms2's general transform.
TEST_F(ColourManagement, TablesAgreeWithLcms)
{
    Picture random(300, 1000); // large enough to be split across threads
    uint32_t seed = 12345;
    for (uint8_t &b : random.bits) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    for (const Bytes &icc : {DisplayP3Profile(), AdobeRgbProfile()}) {
        Picture ours = random, theirs = random;
        oimg::ConvertToSrgb(icc, ours.bits.data(), ours.width, ours.height, ours.stride);
        cmsHPROFILE src = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM t = cmsCreateTransform(src, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        cmsDoTransformLineStride(t, theirs.bits.data(), theirs.bits.data(), theirs.width, theirs.height, theirs.stride, theirs.stride, 0, 0);
        cmsDeleteTransform(t);
        cmsCloseProfile(src);
        cmsCloseProfile(srgb);
        EXPECT_LE(MaxDiff(ours, theirs), 1);
        EXPECT_LT(MeanDiff(ours, theirs), 0.05);
    }
}

TEST_F(ColourManagement, ReducedPicturesAreConvertedToo)
{
    const Bytes png = EncodePngWithIcc(PatchPicture(), DisplayP3Profile());
    Loaded l = LoadBytes("r.png", png, 32); // half size: patches of 8
    ASSERT_TRUE(l.status) << l.status.reason;
    ASSERT_EQ(l.picture.width, 32);
    const uint8_t *px = l.picture.Px(4, 4);
    const Rgb want = DisplayP3ToSrgb(kPatches[0]);
    EXPECT_NEAR(px[2], want.r, 2);
    EXPECT_NEAR(px[1], want.g, 2);
    EXPECT_NEAR(px[0], want.b, 2);
}

TEST_F(ColourManagement, UntaggedPicturesAndTheSwitchedOffSettingKeepTheStoredValues)
{
    const Picture patches = PatchPicture();
    Loaded untagged = LoadBytes("u.png", EncodePngWithIcc(patches, {}));
    ASSERT_TRUE(untagged.status);
    EXPECT_EQ(MaxDiff(untagged.picture, patches), 0);

    // sRGB under another name changes nothing (and costs nothing).
    Loaded named = LoadBytes("n.png", EncodePngWithIcc(patches, SrgbProfileNamed("IEC 61966-2.1 Default RGB colour space")));
    ASSERT_TRUE(named.status);
    EXPECT_EQ(MaxDiff(named.picture, patches), 0);

    oimg::SetColorManagement(false);
    Loaded off = LoadBytes("off.png", EncodePngWithIcc(patches, DisplayP3Profile()));
    ASSERT_TRUE(off.status);
    EXPECT_EQ(MaxDiff(off.picture, patches), 0);
}

// Saved after conversion, the pixels are sRGB: the source's profile must not come along, or
// every viewer would convert them a second time. With management off they still are in the
// source's space, and the profile is carried.
TEST_F(ColourManagement, SavedPicturesCarryTheProfileOnlyWhenThePixelsAreStillInIt)
{
    const std::string source = dir.File("src.png").toStdString();
    WriteFile(source, EncodePngWithIcc(PatchPicture(), AdobeRgbProfile()));
    for (bool managed : {true, false}) {
        oimg::SetColorManagement(managed);
        Loaded shown = Load(source);
        ASSERT_TRUE(shown.status);
        const std::string target = dir.File(managed ? "managed.png" : "unmanaged.png").toStdString();
        ASSERT_TRUE(oimg::SavePicture(shown.picture.View(), target, 6, source));
        std::vector<uint8_t> exif, icc;
        oimg::ReadCarriedMetadata(target, shown.picture.width, shown.picture.height, exif, icc);
        EXPECT_EQ(icc.empty(), managed);
        oimg::SetColorManagement(true);
        Loaded again = Load(target);
        ASSERT_TRUE(again.status);
        EXPECT_LE(WorstPatch(again.picture, AdobeRgbToSrgb), 2) << (managed ? "managed" : "unmanaged");
    }
}
