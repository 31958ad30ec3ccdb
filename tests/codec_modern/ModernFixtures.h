// Pictures in the modern formats, made with the formats' own encoders (libheif, libavif, libjxl,
// libwebp), and colour profiles made with lcms2. Every fixture of these tests is made here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CodecTestUtil.h"

namespace modern_test {

using codec_test::Picture;
using Bytes = std::vector<uint8_t>;

struct HeifOptions {
    bool avif = false;        // AV1 (AVIF) instead of HEVC
    int quality = 90;
    bool lossless = false;
    int orientation = 1;      // EXIF-style orientation written as the container's irot/imir
    int thumbnailSide = 0;    // > 0: a thumbnail fitting this square is stored too
    Bytes exif;               // TIFF header onward
    Bytes icc;
    int extraImages = 0;      // further top-level pictures (frames)
};
Bytes EncodeHeif(const Picture &p, const HeifOptions &options = {});

struct AvifOptions {
    int quality = 90;        // 0..100, mapped onto the quantizers
    bool lossless = false;
    int irotAngle = -1;      // 0..3 counter-clockwise quarter turns; -1: none
    Bytes icc;
    int nclxPrimaries = 0;   // > 0: colour primaries code point, with the sRGB transfer
    int speed = 10;
};
Bytes EncodeAvif(const std::vector<Picture> &frames, const AvifOptions &options = {});

struct JxlOptions {
    bool lossless = true;
    float distance = 1.0f;   // lossy only
    Bytes icc;
    bool container = false;  // boxed form (needed for EXIF)
    Bytes exif;
    int effort = 3;
};
Bytes EncodeJxl(const std::vector<Picture> &frames, const JxlOptions &options = {});

// Lossless animated WebP, 100 ms a frame.
Bytes EncodeAnimatedWebp(const std::vector<Picture> &frames);
// A still WebP (lossless) carrying an ICC profile.
Bytes EncodeWebpWithIcc(const Picture &p, const Bytes &icc);
// QOI with every operation the format has (a straightforward encoder).
Bytes EncodeQoi(const Picture &p);
// PNG (8-bit RGB) with an iCCP chunk.
Bytes EncodePngWithIcc(const Picture &p, const Bytes &icc);
// PNG with a cICP chunk (primaries, sRGB transfer, RGB, full range) instead of a profile.
Bytes EncodePngWithCicp(const Picture &p, int primaries);
// JPEG with the profile in APP2 markers.
Bytes EncodeJpegWithIcc(const Picture &p, const Bytes &icc);

// An animated PNG from 24-bit frames, each placed at (x, y) on the first frame's canvas.
struct ApngFrame {
    Picture picture;
    int x = 0, y = 0;
    int dispose = 0; // 0 none, 1 background, 2 previous
    int blend = 0;   // 0 source, 1 over
};
Bytes EncodeApng(const std::vector<ApngFrame> &frames);

// Matrix-shaper profiles of two wide-gamut spaces (D65 white).
Bytes DisplayP3Profile();
Bytes AdobeRgbProfile();
// sRGB itself as a matrix-shaper profile under another name, as cameras embed it.
Bytes SrgbProfileNamed(const char *description);

// One colour of each space converted to sRGB by the textbook route (decode the transfer curve,
// primaries matrix to XYZ, sRGB's inverse matrix, clip, sRGB curve): what a patch must become.
struct Rgb {
    double r, g, b;
};
Rgb DisplayP3ToSrgb(Rgb c);
Rgb AdobeRgbToSrgb(Rgb c);

} // namespace modern_test
