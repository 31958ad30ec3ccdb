// TIFF through libtiff; pages are frames. Plain 8-bit layouts (RGB, grey, palette, bilevel in
// strips) are read scanline by scanline; everything else (tiles, 16 bits, CMYK, YCbCr, JPEG,
// LogLuv, ...) goes through libtiff's RGBA conversion one strip or tile row at a time.
// Transparency shows white; the orientation tag is honoured.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/FormatCodes.h"
#include "exif/ExifBlock.h"
#include "formats/OwnFormats.h"
#include "formats/TiffCommon.h"

namespace oimg {

namespace {

bool SniffTiff(const uint8_t *d, size_t n)
{
    if (n < 4) return false;
    // Accepts classic TIFF (42) and BigTIFF (43). The version number sits in the low byte: d[2]
    // for little-endian "II" and d[3] for big-endian "MM".
    const bool ii = d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0;
    const bool mm = d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43);
    // A DNG is camera raw: the raw reader develops it (libtiff would only find its preview).
    return (ii || mm) && !TiffIfd0HasTag(d, n, 0xC612);
}

// Closes the handle on every return path of DecodeTiff, including the early failures.
struct TiffCloser {
    TIFF *t;
    ~TiffCloser() { if (t) TIFFClose(t); }
};

Status Failure(const tiff::Memory &m, const char *what)
{
    // Appends libtiff's first captured message, when there is one, to the given reason.
    return Status::Fail(ErrorCode::Corrupt, std::string("TIFF 数据损坏：") + what + (m.error.empty() ? "" : "（" + m.error + "）"));
}

// Composites over white with rounding. a = 255 keeps c, a = 0 gives 255, and c = 0 with a = 128
// gives (255 × 127 + 127) / 255 = 127.
inline uint8_t OverWhite(unsigned c, unsigned a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

// Converts libtiff's packed ABGR rows (top row first) to BGR rows.
void PutRgbaRows(const uint32_t *raster, int w, int rows, uint8_t *bits, int stride, int y0, bool alpha)
{
    for (int r = 0; r < rows; ++r) {
        const uint32_t *s = raster + static_cast<size_t>(r) * w;
        // y0 is the first destination row of this band, so the bands land one below another.
        uint8_t *d = bits + static_cast<size_t>(y0 + r) * stride;
        for (int x = 0; x < w; ++x, d += 3) {
            const uint32_t p = s[x];
            const unsigned a = alpha ? TIFFGetA(p) : 255;
            d[0] = OverWhite(TIFFGetB(p), a);
            d[1] = OverWhite(TIFFGetG(p), a);
            d[2] = OverWhite(TIFFGetR(p), a);
        }
    }
}

// Describes a strip-organised picture whose samples ReadScanlines reads directly.
struct Layout {
    uint16_t photometric, bps, spp;
    int colours;         // samples that carry colour: 1 grey or palette, 3 RGB, 4 CMYK
    bool alpha;          // the sample after the colours is alpha
    bool premultiplied;  // ... already multiplied into the colours
};

// Grey, palette, RGB and CMYK pictures in strips, read scanline by scanline (any bit depth up to
// 16, with or without alpha), so no whole-picture buffer is needed.
Status ReadScanlines(TIFF *t, const tiff::Memory &m, Target &target, uint8_t *bits, int stride, int w, int h,
                     const Layout &l)
{
    const tmsize_t lineSize = TIFFScanlineSize(t);
    // The libtiff line must hold at least w × bps × spp bits rounded up to bytes, or the raw and
    // eight lambdas would read past it. For example, w = 10 at 1 bit needs 2 bytes.
    if (lineSize <= 0 || (static_cast<uint64_t>(w) * l.bps * l.spp + 7) / 8 > static_cast<uint64_t>(lineSize))
        return Failure(m, "扫描行大小无效");
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    // The palette is zeroed and has 256 entries; indices are masked to bps ≤ 8 bits, so they stay
    // in range.
    uint8_t pal[256][3] = {};
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *rmap = nullptr, *gmap = nullptr, *bmap = nullptr;
        if (!TIFFGetField(t, TIFFTAG_COLORMAP, &rmap, &gmap, &bmap)) return Failure(m, "缺少调色板");
        // A palette has 2^bps entries per channel, so n is 2, 4, 16 or 256.
        const int n = 1 << l.bps;
        // Old writers store 8-bit entries; scale only when some entry needs 16 bits.
        bool eightBit = true;
        for (int i = 0; i < n; ++i)
            if (rmap[i] > 255 || gmap[i] > 255 || bmap[i] > 255) eightBit = false;
        for (int i = 0; i < n; ++i) {
            // 16-bit entries keep their high byte, and the channels are stored in B, G, R order.
            pal[i][0] = static_cast<uint8_t>(eightBit ? bmap[i] : bmap[i] >> 8);
            pal[i][1] = static_cast<uint8_t>(eightBit ? gmap[i] : gmap[i] >> 8);
            pal[i][2] = static_cast<uint8_t>(eightBit ? rmap[i] : rmap[i] >> 8);
        }
    }
    // For example, bps = 4 gives maxValue 15.
    const unsigned maxValue = (1u << l.bps) - 1;
    // Sample i of the line at full precision (16-bit samples come in host order from libtiff).
    auto raw = [&](size_t i) -> unsigned {
        if (l.bps == 8) return line[i];
        if (l.bps == 16) {
            uint16_t v;
            std::memcpy(&v, line.data() + i * 2, 2);
            return v;
        }
        const size_t bit = i * l.bps;
        // Sub-byte samples are packed from the most significant bit down. For example, bps = 2 and
        // i = 5 give bit 10, byte 1, shift 4, mask 3.
        return (line[bit / 8] >> (8 - l.bps - bit % 8)) & maxValue;
    };
    // Scales linearly to 0..255. At 4 bits, 15 gives 255 and 7 gives 119; at 16 bits, 32768 gives
    // 127.
    auto eight = [&](size_t i) -> unsigned { return l.bps == 8 ? line[i] : raw(i) * 255 / maxValue; };
    for (int y = 0; y < h; ++y) {
        // Rows are requested in increasing order, which libtiff needs when reading compressed
        // strips by scanline.
        if (TIFFReadScanline(t, line.data(), static_cast<uint32_t>(y), 0) < 0) return Failure(m, "扫描行读取失败");
        uint8_t *d = bits + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x, d += 3) {
            const size_t i = static_cast<size_t>(x) * l.spp;
            unsigned b, g, r;
            if (l.photometric == PHOTOMETRIC_PALETTE) {
                const unsigned v = raw(i);
                b = pal[v][0]; g = pal[v][1]; r = pal[v][2];
            } else if (l.photometric == PHOTOMETRIC_RGB) {
                r = eight(i); g = eight(i + 1); b = eight(i + 2);
            } else if (l.photometric == PHOTOMETRIC_SEPARATED) {
                const unsigned k = 255 - eight(i + 3);
                // Plain CMYK to RGB: each colour is (255 − ink) × (255 − K) / 255. For example, C
                // = 0 and K = 128 give r = 127.
                r = (255 - eight(i)) * k / 255; g = (255 - eight(i + 1)) * k / 255; b = (255 - eight(i + 2)) * k / 255;
            } else {
                // MINISWHITE stores 0 as white, so the value is inverted.
                b = g = r = l.photometric == PHOTOMETRIC_MINISWHITE ? 255 - eight(i) : eight(i);
            }
            if (l.alpha) {
                // The alpha sample directly follows the colour samples of the pixel.
                const unsigned a = eight(i + static_cast<size_t>(l.colours));
                if (l.premultiplied) {
                    // Premultiplied colours are already scaled by alpha, so adding 255 − a
                    // composites over white; the result is clamped to 255.
                    b = std::min(255u, b + 255 - a); g = std::min(255u, g + 255 - a); r = std::min(255u, r + 255 - a);
                } else {
                    b = OverWhite(b, a); g = OverWhite(g, a); r = OverWhite(r, a);
                }
            }
            d[0] = static_cast<uint8_t>(b);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(r);
        }
        // Checks for cancellation every 16 rows.
        if ((y & 15) == 15 && target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
    }
    return Status::Ok();
}

// Ends the RGBA image on every return, but only once Begin has succeeded.
struct RgbaImage {
    TIFFRGBAImage img{};
    bool begun = false;
    ~RgbaImage() { if (begun) TIFFRGBAImageEnd(&img); }
};

Status ReadRgba(TIFF *t, const tiff::Memory &m, Target &target, uint8_t *bits, int stride, int w, int h, bool alpha)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(t, message)) return Status::Fail(ErrorCode::Unsupported, std::string("不支持的 TIFF 格式：") + message);
    RgbaImage rgba;
    // Stop-on-error is set, so damaged data fails the read instead of yielding partial rows.
    if (!TIFFRGBAImageBegin(&rgba.img, t, 1, message)) return Failure(m, message);
    rgba.begun = true;
    // Rows in stored order: the orientation is applied after decoding, like every format's.
    rgba.img.req_orientation = rgba.img.orientation;
    // Bands of whole strips or tile rows, so each is decoded once.
    uint32_t band = 0;
    if (TIFFIsTiled(t)) TIFFGetField(t, TIFFTAG_TILELENGTH, &band);
    else TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &band);
    // A missing or oversized strip height falls back to the whole picture as a single band.
    if (band == 0 || band > static_cast<uint32_t>(h)) band = static_cast<uint32_t>(h);
    // The band buffer uses nothrow new, so an oversized band returns an out-of-memory status
    // instead of throwing.
    std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[static_cast<size_t>(w) * band]);
    if (!raster) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    for (uint32_t y = 0; y < static_cast<uint32_t>(h); y += band) {
        const uint32_t rows = std::min<uint32_t>(band, h - y);
        // row_offset selects which picture rows TIFFRGBAImageGet decodes into the raster.
        rgba.img.row_offset = static_cast<int>(y);
        rgba.img.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba.img, raster.get(), static_cast<uint32_t>(w), rows)) return Failure(m, "图像数据读取失败");
        PutRgbaRows(raster.get(), w, static_cast<int>(rows), bits, stride, static_cast<int>(y), alpha);
        if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
    }
    return Status::Ok();
}

Status DecodeTiff(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    tiff::Memory m;
    TiffCloser closer{tiff::OpenForReading(m, file)};
    TIFF *t = closer.t;
    if (!t) return Failure(m, "无法打开");
    // Pages are the directories that are not reduced-resolution copies (thumbnails) of another;
    // libtiff stops at a loop in the chain.
    std::vector<tdir_t> pages;
    // Walks every directory once; the REDUCEDIMAGE bit marks thumbnails, which do not count as
    // pages.
    do {
        uint32_t subfile = 0;
        TIFFGetFieldDefaulted(t, TIFFTAG_SUBFILETYPE, &subfile);
        if (!(subfile & FILETYPE_REDUCEDIMAGE)) pages.push_back(TIFFCurrentDirectory(t));
        if (pages.size() % 64 == 0 && target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
    } while (TIFFReadDirectory(t));
    // When every directory is a thumbnail, directory 0 serves as the only page.
    if (pages.empty()) pages.push_back(0);
    info.frameCount = static_cast<int>(pages.size());
    if (request.frameIndex >= info.frameCount)
        return Status::Fail(ErrorCode::NoSuchFrame, "TIFF 只有 " + std::to_string(info.frameCount) + " 页");
    // Returns from the end of the chain to the requested page.
    if (!TIFFSetDirectory(t, pages[static_cast<size_t>(request.frameIndex)])) return Failure(m, "无法读取该页");

    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    // Clamped before CheckDimensions, so the info fields hold sane values even when the size is
    // then rejected.
    info.width = static_cast<int>(std::min<uint32_t>(w, INT32_MAX));
    info.height = static_cast<int>(std::min<uint32_t>(h, INT32_MAX));
    info.orientation = (orientation >= 1 && orientation <= 8) ? orientation : 1;
    if (Status s = CheckDimensions(w, h); !s) return s;

    uint16_t photometric = 0, bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    // A missing photometric tag becomes 0xFFFF, which matches no case below; colours stays 0 and
    // the RGBA path decides instead.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = 0xFFFF;
    uint32_t iccLength = 0;
    const uint8_t *icc = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0) info.iccProfile.assign(icc, icc + iccLength);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // Alpha for the RGBA path only: any extra sample, grey with 2 samples, or 4 or more samples.
    const bool alpha = extraCount > 0 || spp == 2 || spp >= 4;

    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inkSet);
    int colours = 0;
    if (photometric == PHOTOMETRIC_RGB) colours = 3;
    else if (photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK) colours = 4;
    else if (grey || photometric == PHOTOMETRIC_PALETTE) colours = 1;
    const bool bitsOk = photometric == PHOTOMETRIC_PALETTE ? (bps == 1 || bps == 2 || bps == 4 || bps == 8)
                        : (colours == 1 ? (bps == 1 || bps == 2 || bps == 4 || bps == 8 || bps == 16) : (bps == 8 || bps == 16));
    // At most one extra sample (alpha) after the colours; palette pictures have none.
    const bool samplesOk = colours > 0 && spp >= colours && spp - colours <= 1 &&
                           !(photometric == PHOTOMETRIC_PALETTE && spp != 1) && (spp == colours || extraCount >= 1);
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    // The scanline path handles only contiguous, untiled, unsigned-integer strips without JPEG
    // compression.
    const bool plain = !TIFFIsTiled(t) && planar == PLANARCONFIG_CONTIG && compression != COMPRESSION_OJPEG &&
                       compression != COMPRESSION_JPEG && sampleFormat == SAMPLEFORMAT_UINT && bitsOk && samplesOk;

    char message[1024] = {};
    // Checked before target.Begin so that an unsupported picture allocates no bitmap.
    if (!plain && !TIFFRGBAImageOK(t, message))
        return Status::Fail(ErrorCode::Unsupported, std::string("不支持的 TIFF 格式：") + message);
    int stride = 0;
    uint8_t *bits = target.Begin(static_cast<int>(w), static_cast<int>(h), &stride);
    if (!bits) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
    // Only the first extra sample is considered, and associated alpha means the colours are
    // premultiplied.
    const bool premultiplied = extraCount > 0 && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    if (plain) {
        // In the scanline path an extra sample marked unspecified is ignored rather than treated
        // as alpha.
        const bool alphaSample = spp > colours && extra && extra[0] != EXTRASAMPLE_UNSPECIFIED;
        const Layout layout{photometric, bps, spp, colours, alphaSample, premultiplied};
        return ReadScanlines(t, m, target, bits, stride, static_cast<int>(w), static_cast<int>(h), layout);
    }
    return ReadRgba(t, m, target, bits, stride, static_cast<int>(w), static_cast<int>(h), alpha);
}

} // namespace

extern const Reader kTiffReader = {"TIFF", ostra::imfTiff, SniffTiff, DecodeTiff};

} // namespace oimg
