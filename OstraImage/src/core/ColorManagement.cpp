#include "core/ColorManagement.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace oimg {

namespace {

std::atomic<bool> g_enabled{true};

struct TransformDeleter {
    void operator()(void *t) const { cmsDeleteTransform(t); }
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

struct ProfileCloser {
    void operator()(void *p) const { cmsCloseProfile(p); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

// Matrix-shaper profiles (nearly every camera and phone profile) are converted by tables of our
// own: the source curves to 16-bit linear light, one fixed-point matrix to linear sRGB (the
// colorants lcms2 reads, adapted to D50 like its own path), and the sRGB curve as two small
// tables that stay in the first-level cache: every value below 1024, and the rest in steps of 16
// (where the curve is flat enough for that to stay within half a level). lcms2's general 8-bit
// path costs several times more per pixel; other profiles still use it.
struct FastTables {
    uint16_t in[3][256];
    int32_t m[3][3]; // Q12: three products of 16-bit values stay within 32 bits
    uint8_t low[1024];
    uint8_t high[4096];
    uint8_t Out(int32_t v) const { return v < 1024 ? low[v] : high[v >> 4]; }
};

struct Conversion {
    std::unique_ptr<FastTables> fast;
    TransformPtr lcms;
};

// The last few profiles seen and their conversions: a folder of photos mostly shares one profile,
// and building a conversion costs more than converting a screen-sized picture.
struct CachedTransform {
    std::vector<uint8_t> icc;
    std::shared_ptr<Conversion> transform; // null: nothing to do for this profile
};

std::mutex g_cacheLock;
std::vector<CachedTransform> g_cache; // most recent last
constexpr size_t kCacheSize = 4;

bool DescribesSrgb(cmsHPROFILE profile)
{
    char text[128] = {};
    if (cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text) == 0) return false;
    const std::string d(text);
    // "sRGB IEC61966-2.1", "sRGB built-in", "sRGB v4 ICC preference" ...
    return d.rfind("sRGB", 0) == 0;
}

using Matrix = double[3][3];

bool ColorantMatrix(cmsHPROFILE p, Matrix out)
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto *xyz = static_cast<const cmsCIEXYZ *>(cmsReadTag(p, tags[c]));
        if (!xyz) return false;
        out[0][c] = xyz->X;
        out[1][c] = xyz->Y;
        out[2][c] = xyz->Z;
    }
    return true;
}

bool Invert(const Matrix m, Matrix r)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-9) return false;
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

std::unique_ptr<FastTables> BuildFast(cmsHPROFILE source, cmsHPROFILE srgb)
{
    if (!cmsIsMatrixShaper(source) || !cmsIsMatrixShaper(srgb)) return nullptr;
    Matrix src, dst, dstInv;
    if (!ColorantMatrix(source, src) || !ColorantMatrix(srgb, dst) || !Invert(dst, dstInv)) return nullptr;
    const cmsTagSignature trcs[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    auto t = std::make_unique<FastTables>();
    for (int c = 0; c < 3; ++c) {
        const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(source, trcs[c]));
        if (!curve) return nullptr;
        for (int i = 0; i < 256; ++i) {
            const double v = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(i / 255.0));
            t->in[c][i] = static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
        }
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += dstInv[r][k] * src[k][c];
            if (std::fabs(v) > 4) return nullptr; // beyond any real pair of RGB profiles: lcms2 takes it
            t->m[r][c] = static_cast<int32_t>(std::lround(v * 4096));
        }
    const auto *out = static_cast<const cmsToneCurve *>(cmsReadTag(srgb, cmsSigRedTRCTag));
    if (!out) return nullptr;
    cmsToneCurve *reversed = cmsReverseToneCurve(out);
    if (!reversed) return nullptr;
    auto encode = [&](double linear) {
        return static_cast<uint8_t>(std::lround(std::clamp<double>(cmsEvalToneCurveFloat(reversed, static_cast<cmsFloat32Number>(linear)), 0, 1) * 255));
    };
    for (int i = 0; i < 1024; ++i) t->low[i] = encode(i / 65535.0);
    for (int i = 0; i < 4096; ++i) t->high[i] = encode((i * 16 + 7.5) / 65535.0); // the step's middle
    cmsFreeToneCurve(reversed);
    return t;
}

// True when the tables change no pixel by more than rounding: an sRGB profile under another name
// ("IEC 61966-2.1 Default RGB colour space", a camera's own copy), which then costs nothing.
bool IsIdentity(const FastTables &t)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::abs(t.m[r][c] - (r == c ? 4096 : 0)) > 8) return false;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            const double srgb = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            if (std::abs(t.in[c][i] - srgb * 65535) > 64) return false;
        }
    return true;
}

void ConvertRowsFast(const FastTables &t, uint8_t *bits, int w, int y0, int y1, int stride)
{
    for (int y = y0; y < y1; ++y) {
        uint8_t *p = bits + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x, p += 3) {
            const int32_t r = t.in[0][p[2]], g = t.in[1][p[1]], b = t.in[2][p[0]];
            int32_t o[3];
            for (int k = 0; k < 3; ++k)
                o[k] = std::clamp((t.m[k][0] * r + t.m[k][1] * g + t.m[k][2] * b + 2048) >> 12, 0, 65535);
            p[2] = t.Out(o[0]);
            p[1] = t.Out(o[1]);
            p[0] = t.Out(o[2]);
        }
    }
}

std::shared_ptr<Conversion> BuildTransform(const std::vector<uint8_t> &icc)
{
    ProfilePtr source(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData || DescribesSrgb(source.get())) return nullptr;
    ProfilePtr srgb(cmsCreate_sRGBProfile());
    if (!srgb) return nullptr;
    auto conversion = std::make_shared<Conversion>();
    conversion->fast = BuildFast(source.get(), srgb.get());
    if (conversion->fast) return IsIdentity(*conversion->fast) ? nullptr : conversion;
    // No cache inside the transform, so decodes on several threads may share it.
    conversion->lcms.reset(cmsCreateTransform(source.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL,
                                              cmsFLAGS_NOCACHE));
    return conversion->lcms ? conversion : nullptr;
}

std::shared_ptr<Conversion> TransformFor(const std::vector<uint8_t> &icc)
{
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        for (size_t i = 0; i < g_cache.size(); ++i)
            if (g_cache[i].icc == icc) {
                CachedTransform hit = std::move(g_cache[i]);
                g_cache.erase(g_cache.begin() + static_cast<long>(i));
                g_cache.push_back(std::move(hit));
                return g_cache.back().transform;
            }
    }
    std::shared_ptr<Conversion> t = BuildTransform(icc);
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (g_cache.size() >= kCacheSize) g_cache.erase(g_cache.begin());
    g_cache.push_back({icc, t});
    return t;
}

struct Primaries {
    int code;
    cmsCIExyYTRIPLE xy;
    cmsCIExyY white;
};

constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};
// H.273 colour primaries with a D65 white that the viewer meets in practice.
const Primaries kPrimaries[] = {
    {1, {{0.640, 0.330, 1}, {0.300, 0.600, 1}, {0.150, 0.060, 1}}, kD65},  // BT.709, sRGB
    {5, {{0.640, 0.330, 1}, {0.290, 0.600, 1}, {0.150, 0.060, 1}}, kD65},  // BT.601 625
    {6, {{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}}, kD65},  // BT.601 525
    {9, {{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}}, kD65},  // BT.2020
    {12, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, kD65}, // Display P3
};

// H.273 transfer characteristics as lcms2 tone curves; null for the ones not handled.
cmsToneCurve *CurveFor(int transfer)
{
    switch (transfer) {
    case 2:  // unspecified: taken as sRGB
    case 13: { // sRGB
        const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case 1: case 6: case 14: case 15: { // BT.709 and its relatives: the inverse of their camera curve
        const cmsFloat64Number p[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
        return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case 4: return cmsBuildGamma(nullptr, 2.2);
    case 5: return cmsBuildGamma(nullptr, 2.8);
    case 8: return cmsBuildGamma(nullptr, 1.0);
    default: return nullptr; // PQ and HLG need tone mapping, not a profile
    }
}

} // namespace

std::vector<uint8_t> ProfileForCodePoints(int primaries, int transfer)
{
    if (primaries == 2) primaries = 1; // unspecified: taken as sRGB
    if (primaries == 1 && (transfer == 13 || transfer == 2)) return {};
    const Primaries *found = nullptr;
    for (const Primaries &p : kPrimaries)
        if (p.code == primaries) found = &p;
    if (!found) return {};
    // Built once per pair: the bytes must stay the same for the transform cache to find them.
    static std::mutex lock;
    static std::vector<std::pair<std::pair<int, int>, std::vector<uint8_t>>> made;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto &m : made)
        if (m.first == std::make_pair(primaries, transfer)) return m.second;
    cmsToneCurve *curve = CurveFor(transfer);
    if (!curve) return {};
    cmsToneCurve *curves[3] = {curve, curve, curve};
    ProfilePtr profile(cmsCreateRGBProfile(&found->white, &found->xy, curves));
    cmsFreeToneCurve(curve);
    std::vector<uint8_t> bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile.get(), nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) bytes.clear();
    }
    made.push_back({{primaries, transfer}, bytes});
    return bytes;
}

void SetColorManagement(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }
bool ColorManagementEnabled() { return g_enabled.load(std::memory_order_relaxed); }

void ConvertToSrgb(const std::vector<uint8_t> &icc, uint8_t *bits, int w, int h, int stride)
{
    if (icc.empty() || !bits || w <= 0 || h <= 0) return;
    const std::shared_ptr<Conversion> t = TransformFor(icc);
    if (!t) return;
    if (!t->fast) {
        cmsDoTransformLineStride(t->lcms.get(), bits, bits, static_cast<cmsUInt32Number>(w), static_cast<cmsUInt32Number>(h),
                                 static_cast<cmsUInt32Number>(stride), static_cast<cmsUInt32Number>(stride), 0, 0);
        return;
    }
    // A screen-sized picture is split across the cores, as the reduction before it is.
    const int64_t pixels = int64_t{w} * h;
    const int bands = pixels < (1 << 18) ? 1 : static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
    std::vector<std::thread> helpers;
    int started = 1;
    try {
        for (; started < bands; ++started)
            helpers.emplace_back(ConvertRowsFast, std::cref(*t->fast), bits, w, h * started / bands, h * (started + 1) / bands, stride);
    } catch (const std::system_error &) {
        // No thread to be had: this thread does the rest.
    }
    ConvertRowsFast(*t->fast, bits, w, 0, h / bands, stride);
    ConvertRowsFast(*t->fast, bits, w, h * started / bands, h, stride);
    for (std::thread &th : helpers) th.join();
}

} // namespace oimg
