/*
 * Builds the test inputs for the codec tests. It has encoders that call libheif, libavif, libjxl
 * and libwebp, a hand-written QOI encoder, PNG and APNG files spliced together chunk by chunk from
 * the library's own PNG writer, and synthetic ICC profiles made with lcms2. Every encoder takes a
 * Picture of BGR pixels with a row stride and returns the whole file as Bytes; RgbRows repacks
 * those pixels as tight RGB for encoders that want it. The profile builders and the reference
 * conversions DisplayP3ToSrgb and AdobeRgbToSrgb use the same primaries, D65 white and curves.
 * That lets a test compare what a reader does with a profile against plain matrix arithmetic done
 * here.
 */
#include "ModernFixtures.h"

#include <avif/avif.h>
#include <jxl/encode.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "formats/OwnFormats.h"

namespace modern_test {

namespace {

// Packs BGR pixels with any row stride into tight RGB rows of width*3 bytes each, swapping the
// first and third byte of every pixel. It serves the JXL frames and the HEIF plane copy, which
// take RGB without the picture's stride.
std::vector<uint8_t> RgbRows(const Picture &p)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t *s = p.Px(x, y);
            uint8_t *d = &rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return rgb;
}

// Write callback for libheif. userdata is the Bytes that EncodeHeif passes to heif_context_write,
// and each block libheif hands over is appended, so the vector ends up holding the whole file in
// order.
heif_error WriteToVector(heif_context *, const void *data, size_t size, void *userdata)
{
    auto *out = static_cast<Bytes *>(userdata);
    out->insert(out->end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Makes an 8-bit interleaved RGB heif_image. Rows are copied one at a time because the plane's
// stride may be wider than width*3. An empty icc leaves the image without a colour profile. The
// caller owns the returned image and releases it.
heif_image *HeifImageOf(const Picture &p, const Bytes &icc)
{
    heif_image *img = nullptr;
    heif_image_create(p.width, p.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, p.width, p.height, 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    const std::vector<uint8_t> rgb = RgbRows(p);
    for (int y = 0; y < p.height; ++y) std::memcpy(plane + y * stride, &rgb[static_cast<size_t>(y) * p.width * 3], p.width * 3);
    if (!icc.empty()) heif_image_set_raw_color_profile(img, "prof", icc.data(), icc.size());
    return img;
}

cmsToneCurve *SrgbCurve()
{
    // lcms2 parametric type 4 is Y = (aX + b)^g for X >= d and Y = cX below d. With g 2.4, a
    // 1/1.055, b 0.055/1.055, c 1/12.92 and d 0.04045 this is the sRGB decoding curve, the same
    // one SrgbDecode computes.
    const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, params);
}

// Builds an RGB matrix-shaper profile with a D65 white, the given primaries, one curve shared by
// all three channels and an English description tag, then serialises it. The first
// cmsSaveProfileToMem call only reports the size; the second fills the buffer. The curve is freed
// here, so each call needs a freshly built curve, which is what the three profile functions below
// pass.
Bytes ProfileOf(const cmsCIExyYTRIPLE &primaries, cmsToneCurve *curve, const char *description)
{
    cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes out(size);
    cmsSaveProfileToMem(profile, out.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return out;
}

using Matrix = std::array<std::array<double, 3>, 3>;

// Inverts a 3x3 matrix: det is expanded along the first row, and each entry of r is the matching
// adjugate entry divided by det.
Matrix Inverse(const Matrix &m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

// Linear RGB to XYZ for primaries (x, y) and a D65 white.
Matrix RgbToXyz(const double xy[3][2])
{
    // W is the XYZ of the D65 white scaled to Y = 1: 0.3127/0.3290 ≈ 0.9505 and (1 - 0.3127 -
    // 0.3290)/0.3290 ≈ 1.0891.
    const double xw = 0.3127, yw = 0.3290;
    const double W[3] = {xw / yw, 1.0, (1 - xw - yw) / yw};
    Matrix P{};
    // Column c is primary c's XYZ at Y = 1, namely x/y, 1, (1 - x - y)/y; sRGB red at (0.64, 0.33)
    // gives about 1.939, 1, 0.091.
    for (int c = 0; c < 3; ++c) {
        P[0][c] = xy[c][0] / xy[c][1];
        P[1][c] = 1.0;
        P[2][c] = (1 - xy[c][0] - xy[c][1]) / xy[c][1];
    }
    // Scale each primary so that R = G = B = 1 gives the white: solve P * S = W.
    const Matrix inv = Inverse(P);
    double S[3];
    for (int i = 0; i < 3; ++i) S[i] = inv[i][0] * W[0] + inv[i][1] * W[1] + inv[i][2] * W[2];
    // Column c of P is scaled by S[c], so M times (1, 1, 1) equals W, and linear white maps to the
    // D65 white.
    Matrix M{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) M[r][c] = P[r][c] * S[c];
    return M;
}

// Chromaticities (x, y) of red, green and blue. kP3Xy and kAdobeXy match the primaries that
// DisplayP3Profile and AdobeRgbProfile write, so the reference conversion and the profiles
// describe the same space.
const double kSrgbXy[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
const double kP3Xy[3][2] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
const double kAdobeXy[3][2] = {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}};
// 563/256 = 2.19921875. This pure power curve is used both for the Adobe RGB profile and for its
// reference decoding in AdobeRgbToSrgb.
constexpr double kAdobeGamma = 563.0 / 256.0;

double SrgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double SrgbEncode(double v)
{
    // Conversion results outside 0..1 are cut to the range before encoding. Saturated wide-gamut
    // patches such as pure red lie outside sRGB and produce such results.
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Reference conversion. Each channel of c (0..255) is decoded to linear, taken to XYZ with the
// source primaries, then brought back to linear sRGB with the inverse sRGB matrix, encoded and
// scaled to 0..255. The result is not rounded, and both matrices are rebuilt on every call.
// Passing kSrgbXy with SrgbDecode returns c itself, up to floating error, because the two matrices
// cancel.
Rgb ToSrgb(Rgb c, const double xy[3][2], double (*decode)(double))
{
    const Matrix toXyz = RgbToXyz(xy), fromXyz = Inverse(RgbToXyz(kSrgbXy));
    const double lin[3] = {decode(c.r / 255), decode(c.g / 255), decode(c.b / 255)};
    double xyz[3], out[3];
    for (int i = 0; i < 3; ++i) xyz[i] = toXyz[i][0] * lin[0] + toXyz[i][1] * lin[1] + toXyz[i][2] * lin[2];
    for (int i = 0; i < 3; ++i) out[i] = 255 * SrgbEncode(fromXyz[i][0] * xyz[0] + fromXyz[i][1] * xyz[1] + fromXyz[i][2] * xyz[2]);
    return {out[0], out[1], out[2]};
}

} // namespace

// Encodes one picture through libheif, as HEVC or, when options.avif is set, as AV1. It applies
// lossless or a quality, a stored orientation, an optional thumbnail of thumbnailSide, Exif
// attached to the main image, and extraImages more images.
Bytes EncodeHeif(const Picture &p, const HeifOptions &options)
{
    heif_context *ctx = heif_context_alloc();
    heif_encoder *enc = nullptr;
    heif_context_get_encoder_for_format(ctx, options.avif ? heif_compression_AV1 : heif_compression_HEVC, &enc);
    if (options.lossless) heif_encoder_set_lossless(enc, 1);
    else heif_encoder_set_lossy_quality(enc, options.quality);
    heif_encoding_options *eo = heif_encoding_options_alloc();
    eo->image_orientation = static_cast<heif_orientation>(options.orientation);
    heif_image *img = HeifImageOf(p, options.icc);
    heif_image_handle *handle = nullptr;
    heif_context_encode_image(ctx, img, enc, eo, &handle);
    if (options.thumbnailSide > 0) {
        heif_image_handle *thumb = nullptr;
        heif_context_encode_thumbnail(ctx, img, handle, enc, eo, options.thumbnailSide, &thumb);
        // Only the thumbnail's handle is released here; the context keeps the encoded thumbnail.
        if (thumb) heif_image_handle_release(thumb);
    }
    if (!options.exif.empty()) heif_context_add_exif_metadata(ctx, handle, options.exif.data(), static_cast<int>(options.exif.size()));
    // The extra images are colour-inverted copies, so their pixels differ from the main image's
    // and a reader that decodes one of them instead gives different values.
    for (int i = 0; i < options.extraImages; ++i) {
        Picture other = p;
        for (auto &b : other.bits) b = static_cast<uint8_t>(255 - b);
        heif_image *o = HeifImageOf(other, {});
        heif_image_handle *oh = nullptr;
        heif_context_encode_image(ctx, o, enc, eo, &oh);
        heif_image_handle_release(oh);
        heif_image_release(o);
    }
    // The first image is made primary after the extras have been added.
    heif_context_set_primary_image(ctx, handle);
    // Handles, images, options and encoder are released before writing; the context holds the
    // encoded data that heif_context_write serialises.
    heif_image_handle_release(handle);
    heif_image_release(img);
    heif_encoding_options_free(eo);
    heif_encoder_release(enc);
    Bytes out;
    heif_writer writer{1, WriteToVector};
    heif_context_write(ctx, &writer, &out);
    heif_context_free(ctx);
    return out;
}

// Encodes one or more frames with libavif; each frame is converted from the picture's BGR bytes to
// full-range YUV 4:4:4.
Bytes EncodeAvif(const std::vector<Picture> &frames, const AvifOptions &options)
{
    avifEncoder *enc = avifEncoderCreate();
    enc->speed = options.speed;
    enc->maxThreads = 2;
    // Lossless uses AVIF_QUANTIZER_LOSSLESS. Otherwise quality maps linearly onto 63..0: quality
    // 100 gives 0, 50 gives 3150/100 = 31 in integer division, and 0 gives 63.
    const int q = options.lossless ? AVIF_QUANTIZER_LOSSLESS : (100 - options.quality) * 63 / 100;
    enc->minQuantizer = enc->maxQuantizer = q;
    enc->minQuantizerAlpha = enc->maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
    enc->timescale = 10;
    std::vector<avifImage *> images;
    for (const Picture &p : frames) {
        avifImage *image = avifImageCreate(p.width, p.height, 8, AVIF_PIXEL_FORMAT_YUV444);
        // The identity matrix with 4:4:4 sampling stores the RGB channels unchanged, which
        // lossless output needs.
        if (options.lossless) image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
        image->yuvRange = AVIF_RANGE_FULL;
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = AVIF_RGB_FORMAT_BGR;
        rgb.depth = 8;
        // rgb points straight at the picture's bytes with its stride; the const_cast only fits the
        // non-const field, since avifImageRGBToYUV reads from it.
        rgb.pixels = const_cast<uint8_t *>(p.bits.data());
        rgb.rowBytes = static_cast<uint32_t>(p.stride);
        avifImageRGBToYUV(image, &rgb);
        if (!options.icc.empty()) avifImageSetProfileICC(image, options.icc.data(), options.icc.size());
        // A positive nclxPrimaries describes colour by code points with the sRGB transfer, instead
        // of or besides an ICC profile.
        if (options.nclxPrimaries > 0) {
            image->colorPrimaries = static_cast<avifColorPrimaries>(options.nclxPrimaries);
            image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
        }
        // A negative irotAngle writes no rotation; otherwise the value goes into the irot box as
        // it stands.
        if (options.irotAngle >= 0) {
            image->transformFlags |= AVIF_TRANSFORM_IROT;
            image->irot.angle = static_cast<uint8_t>(options.irotAngle);
        }
        images.push_back(image);
    }
    for (avifImage *image : images)
        avifEncoderAddImage(enc, image, 1, frames.size() > 1 ? AVIF_ADD_IMAGE_FLAG_NONE : AVIF_ADD_IMAGE_FLAG_SINGLE);
    avifRWData output = AVIF_DATA_EMPTY;
    avifEncoderFinish(enc, &output);
    Bytes out(output.data, output.data + output.size);
    avifRWDataFree(&output);
    // Images are destroyed only after avifEncoderFinish has produced the output.
    for (avifImage *image : images) avifImageDestroy(image);
    avifEncoderDestroy(enc);
    return out;
}

// Encodes one or more frames with libjxl. All frames take the first frame's size from the basic
// info.
Bytes EncodeJxl(const std::vector<Picture> &frames, const JxlOptions &options)
{
    JxlEncoder *enc = JxlEncoderCreate(nullptr);
    // An Exif box can only be stored in the container format, so Exif forces it even when
    // options.container is false.
    JxlEncoderUseContainer(enc, options.container || !options.exif.empty());
    const Picture &first = frames.front();
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<uint32_t>(first.width);
    info.ysize = static_cast<uint32_t>(first.height);
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    // Lossless frames keep the original colour profile; lossy ones let the encoder use its own
    // internal space.
    info.uses_original_profile = options.lossless ? JXL_TRUE : JXL_FALSE;
    if (frames.size() > 1) {
        info.have_animation = JXL_TRUE;
        // 10 ticks per second, and each frame header below sets a duration of 1 tick, so each
        // frame lasts 0.1 s.
        info.animation.tps_numerator = 10;
        info.animation.tps_denominator = 1;
    }
    JxlEncoderSetBasicInfo(enc, &info);
    if (!options.icc.empty()) {
        JxlEncoderSetICCProfile(enc, options.icc.data(), options.icc.size());
    } else {
        // With no ICC the image is declared sRGB with the standard (non-grey) encoding.
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        JxlEncoderSetColorEncoding(enc, &srgb);
    }
    if (!options.exif.empty()) {
        JxlEncoderUseBoxes(enc);
        Bytes box = {0, 0, 0, 0}; // offset of the TIFF header within the box
        box.insert(box.end(), options.exif.begin(), options.exif.end());
        JxlEncoderAddBox(enc, "Exif", box.data(), box.size(), JXL_FALSE);
        // Closing the boxes tells the encoder that no more boxes follow the Exif one.
        JxlEncoderCloseBoxes(enc);
    }
    JxlEncoderFrameSettings *fs = JxlEncoderFrameSettingsCreate(enc, nullptr);
    JxlEncoderSetFrameLossless(fs, options.lossless ? JXL_TRUE : JXL_FALSE);
    if (!options.lossless) JxlEncoderSetFrameDistance(fs, options.distance);
    JxlEncoderFrameSettingsSetOption(fs, JXL_ENC_FRAME_SETTING_EFFORT, options.effort);
    // Three uint8 channels in native order with alignment 0, meaning tight rows, which is the
    // layout RgbRows produces.
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (const Picture &p : frames) {
        if (frames.size() > 1) {
            JxlFrameHeader header;
            JxlEncoderInitFrameHeader(&header);
            header.duration = 1;
            JxlEncoderSetFrameHeader(fs, &header);
        }
        const std::vector<uint8_t> rgb = RgbRows(p);
        JxlEncoderAddImageFrame(fs, &format, rgb.data(), rgb.size());
    }
    JxlEncoderCloseInput(enc);
    // Output starts at 64 KiB and doubles for as long as the encoder reports NEED_MORE_OUTPUT.
    // next is rebuilt from the used count because resize may move the buffer.
    Bytes out(1 << 16);
    uint8_t *next = out.data();
    size_t avail = out.size();
    JxlEncoderStatus st;
    while ((st = JxlEncoderProcessOutput(enc, &next, &avail)) == JXL_ENC_NEED_MORE_OUTPUT) {
        const size_t used = static_cast<size_t>(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        avail = out.size() - used;
    }
    // Any final status other than success yields empty Bytes.
    out.resize(st == JXL_ENC_SUCCESS ? static_cast<size_t>(next - out.data()) : 0);
    JxlEncoderDestroy(enc);
    return out;
}

// Encodes an animated WebP with every frame lossless and lasting 100 ms; the canvas takes the
// first frame's size.
Bytes EncodeAnimatedWebp(const std::vector<Picture> &frames)
{
    WebPAnimEncoderOptions ao;
    WebPAnimEncoderOptionsInit(&ao);
    // allow_mixed 0 keeps every frame in the mode the config sets, which is lossless here.
    ao.allow_mixed = 0;
    WebPAnimEncoder *enc = WebPAnimEncoderNew(frames.front().width, frames.front().height, &ao);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const Picture &p : frames) {
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.use_argb = 1;
        pic.width = p.width;
        pic.height = p.height;
        WebPPictureImportBGR(&pic, p.bits.data(), p.stride);
        WebPAnimEncoderAdd(enc, &pic, timestamp, &config);
        WebPPictureFree(&pic);
        timestamp += 100;
    }
    // Adding a null picture records the end timestamp, which gives the last frame its 100 ms
    // duration.
    WebPAnimEncoderAdd(enc, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(enc, &data);
    Bytes out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return out;
}

// Encodes a lossless still WebP and wraps it with an ICCP chunk through the mux. copy_data 1 makes
// the mux copy both the image and the profile, so encoded can be freed once the file is assembled.
Bytes EncodeWebpWithIcc(const Picture &p, const Bytes &icc)
{
    uint8_t *encoded = nullptr;
    const size_t size = WebPEncodeLosslessBGR(p.bits.data(), p.width, p.height, p.stride, &encoded);
    WebPMux *mux = WebPMuxNew();
    const WebPData image{encoded, size}, profile{icc.data(), icc.size()};
    WebPMuxSetImage(mux, &image, 1);
    WebPMuxSetChunk(mux, "ICCP", &profile, 1);
    WebPData assembled;
    WebPDataInit(&assembled);
    WebPMuxAssemble(mux, &assembled);
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    WebPFree(encoded);
    return out;
}

// Writes QOI by hand: the magic, big-endian width and height, 3 channels and colorspace 0, then
// one op per pixel in row order, and finally the end marker.
Bytes EncodeQoi(const Picture &p)
{
    Bytes out = {'q', 'o', 'i', 'f'};
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
    };
    be32(static_cast<uint32_t>(p.width));
    be32(static_cast<uint32_t>(p.height));
    out.push_back(3);
    out.push_back(0);
    struct Px {
        uint8_t r = 0, g = 0, b = 0, a = 255;
        bool operator==(const Px &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    };
    // As QOI requires, the index starts all zero, alpha included, while the previous pixel starts
    // as opaque black.
    Px index[64] = {};
    for (Px &i : index) i.a = 0;
    Px prev;
    int run = 0;
    const int total = p.width * p.height;
    for (int i = 0; i < total; ++i) {
        const uint8_t *s = p.Px(i % p.width, i / p.width);
        const Px px{s[2], s[1], s[0], 255};
        // A repeat of the previous pixel only extends the run. A run is written when it reaches 62
        // or at the last pixel, so a trailing run is not lost, and it is stored as 0xC0 | (run -
        // 1).
        if (px == prev) {
            if (++run == 62 || i == total - 1) {
                out.push_back(static_cast<uint8_t>(0xC0 | (run - 1)));
                run = 0;
            }
            continue;
        }
        if (run > 0) {
            out.push_back(static_cast<uint8_t>(0xC0 | (run - 1)));
            run = 0;
        }
        // QOI hash into the 64-entry index: for (255, 0, 0, 255) it is 765 + 2805 = 3570, and 3570
        // & 63 = 50.
        const int h = (px.r * 3 + px.g * 5 + px.b * 7 + px.a * 11) & 63;
        if (index[h] == px) {
            out.push_back(static_cast<uint8_t>(h));
        } else {
            index[h] = px;
            // Differences wrap modulo 256 through int8_t, so 0 after 255 counts as +1.
            const int dr = int8_t(px.r - prev.r), dg = int8_t(px.g - prev.g), db = int8_t(px.b - prev.b);
            const int drg = dr - dg, dbg = db - dg;
            // DIFF op: each of the three differences lies in -2..1 and is stored with a bias of 2
            // in two bits.
            if (dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
                out.push_back(static_cast<uint8_t>(0x40 | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2)));
            } else if (dg >= -32 && dg <= 31 && drg >= -8 && drg <= 7 && dbg >= -8 && dbg <= 7) {
                out.push_back(static_cast<uint8_t>(0x80 | (dg + 32)));
                out.push_back(static_cast<uint8_t>((drg + 8) << 4 | (dbg + 8)));
            } else {
                // Anything else is written as a full RGB op, 0xFE and the three channels.
                out.insert(out.end(), {0xFE, px.r, px.g, px.b});
            }
        }
        prev = px;
    }
    // QOI end marker: seven zero bytes and a 1.
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0, 1});
    return out;
}

namespace {
// Encodes with one of the library's own writers. A failed encode is recorded as a failure of the
// calling test, and the bytes returned are whatever the writer left in out.
Bytes EncodeWithOwnWriter(const oimg::Writer &writer, const Picture &p, int quality, const Bytes &icc)
{
    oimg::EncodeOptions options;
    options.quality = quality;
    options.iccProfile = icc;
    Bytes out;
    EXPECT_TRUE(writer.Encode(p.View(), options, out));
    return out;
}
} // namespace

// PNG from the library's own writer at quality 6; an empty icc gives an untagged file.
Bytes EncodePngWithIcc(const Picture &p, const Bytes &icc) { return EncodeWithOwnWriter(oimg::kPngWriter, p, 6, icc); }
Bytes EncodePngWithCicp(const Picture &p, int primaries)
{
    const Bytes png = EncodePngWithIcc(p, {});
    // cICP goes right after IHDR (8 + 25 bytes in).
    Bytes chunk = {0, 0, 0, 4, 'c', 'I', 'C', 'P', static_cast<uint8_t>(primaries), 13, 0, 1};
    // The CRC covers the type and the four data bytes, 8 bytes from offset 4, but not the length.
    // The data is primaries, transfer 13 (the sRGB curve in H.273 code points), matrix 0 and full
    // range 1.
    const uLong crc = crc32(0, chunk.data() + 4, 8);
    for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<uint8_t>(crc >> s));
    Bytes out(png.begin(), png.begin() + 33);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// JPEG from the library's own writer at quality 100, the highest level, which keeps lossy error
// small for the colour tests.
Bytes EncodeJpegWithIcc(const Picture &p, const Bytes &icc) { return EncodeWithOwnWriter(oimg::kJpegWriter, p, 100, icc); }

// Builds an APNG. Each frame is encoded as a plain PNG by the library writer, and its IHDR and
// combined IDAT data are taken out. The first frame supplies IHDR and acTL, and its data stays in
// IDAT, so it is also the default image; later frames go into fdAT.
Bytes EncodeApng(const std::vector<ApngFrame> &frames)
{
    auto chunk = [](Bytes &out, const char *type, const Bytes &data) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(data.size() >> s));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(data.size() + 4));
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
    };
    auto be32 = [](Bytes &b, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    };
    // Each frame as a plain PNG: its IHDR and its IDAT payload.
    auto encoded = [&](const Picture &p, Bytes &ihdr, Bytes &idat) {
        const Bytes png = EncodePngWithIcc(p, {});
        // Each chunk is 4 length bytes, 4 type bytes, the data and 4 CRC bytes, hence the step of
        // 12 + len. All IDAT payloads are joined in order.
        for (size_t pos = 8; pos + 12 <= png.size();) {
            const uint32_t len = uint32_t(png[pos]) << 24 | uint32_t(png[pos + 1]) << 16 | uint32_t(png[pos + 2]) << 8 | png[pos + 3];
            const std::string type(png.begin() + static_cast<long>(pos) + 4, png.begin() + static_cast<long>(pos) + 8);
            const Bytes data(png.begin() + static_cast<long>(pos) + 8, png.begin() + static_cast<long>(pos + 8 + len));
            if (type == "IHDR") ihdr = data;
            if (type == "IDAT") idat.insert(idat.end(), data.begin(), data.end());
            pos += 12 + len;
        }
    };
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // One sequence counter is shared by fcTL and fdAT chunks and rises without gaps across both.
    uint32_t seq = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const ApngFrame &f = frames[i];
        Bytes ihdr, idat;
        encoded(f.picture, ihdr, idat);
        if (i == 0) {
            chunk(out, "IHDR", ihdr);
            Bytes actl;
            be32(actl, static_cast<uint32_t>(frames.size()));
            // acTL holds the frame count, then 0 plays, which means the animation loops forever.
            be32(actl, 0);
            chunk(out, "acTL", actl);
        }
        Bytes fctl;
        // Each frame has its own size and is placed at f.x, f.y on the canvas that the first
        // frame's IHDR defines.
        for (uint32_t v : {seq++, uint32_t(f.picture.width), uint32_t(f.picture.height), uint32_t(f.x), uint32_t(f.y)}) be32(fctl, v);
        // A delay of 1/10 s, as a 16-bit numerator 1 and denominator 10, then single bytes for the
        // dispose and blend ops.
        fctl.insert(fctl.end(), {0, 1, 0, 10, static_cast<uint8_t>(f.dispose), static_cast<uint8_t>(f.blend)});
        chunk(out, "fcTL", fctl);
        if (i == 0) {
            chunk(out, "IDAT", idat);
        } else {
            Bytes fdat;
            be32(fdat, seq++);
            fdat.insert(fdat.end(), idat.begin(), idat.end());
            chunk(out, "fdAT", fdat);
        }
    }
    chunk(out, "IEND", {});
    return out;
}

// Display P3 primaries with the sRGB curve, matching kP3Xy and SrgbDecode in DisplayP3ToSrgb.
Bytes DisplayP3Profile()
{
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    return ProfileOf(primaries, SrgbCurve(), "Display P3 (test)");
}

// Adobe RGB primaries with a pure 563/256 power curve, matching kAdobeXy and the gamma lambda in
// AdobeRgbToSrgb.
Bytes AdobeRgbProfile()
{
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    return ProfileOf(primaries, cmsBuildGamma(nullptr, kAdobeGamma), "Adobe RGB (1998) (test)");
}

// sRGB primaries and curve under any description, so a test can check that a profile equal to sRGB
// is recognised whatever its name.
Bytes SrgbProfileNamed(const char *description)
{
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    return ProfileOf(primaries, SrgbCurve(), description);
}

// Expected sRGB value of a patch stored in Display P3, as the colour tests compare decoded centres
// against it.
Rgb DisplayP3ToSrgb(Rgb c) { return ToSrgb(c, kP3Xy, SrgbDecode); }
Rgb AdobeRgbToSrgb(Rgb c)
{
    // Adobe RGB is decoded with the plain power curve, without a linear segment.
    return ToSrgb(c, kAdobeXy, [](double v) { return std::pow(v, kAdobeGamma); });
}

} // namespace modern_test
