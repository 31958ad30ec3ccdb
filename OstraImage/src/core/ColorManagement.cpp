#include "core/ColorManagement.h"

#include <lcms2.h>

#include <atomic>
#include <memory>
#include <mutex>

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

// The last few profiles seen and their transforms: a folder of photos mostly shares one profile,
// and building a transform costs more than converting a screen-sized picture.
struct CachedTransform {
    std::vector<uint8_t> icc;
    std::shared_ptr<void> transform; // null: nothing to do for this profile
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

std::shared_ptr<void> BuildTransform(const std::vector<uint8_t> &icc)
{
    ProfilePtr source(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData || DescribesSrgb(source.get())) return nullptr;
    ProfilePtr srgb(cmsCreate_sRGBProfile());
    if (!srgb) return nullptr;
    // No cache inside the transform, so decodes on several threads may share it.
    void *t = cmsCreateTransform(source.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL,
                                 cmsFLAGS_NOCACHE);
    if (!t) return nullptr;
    return std::shared_ptr<void>(t, TransformDeleter());
}

std::shared_ptr<void> TransformFor(const std::vector<uint8_t> &icc)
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
    std::shared_ptr<void> t = BuildTransform(icc);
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
    const std::shared_ptr<void> t = TransformFor(icc);
    if (!t) return;
    cmsDoTransformLineStride(t.get(), bits, bits, static_cast<cmsUInt32Number>(w), static_cast<cmsUInt32Number>(h),
                             static_cast<cmsUInt32Number>(stride), static_cast<cmsUInt32Number>(stride), 0, 0);
}

} // namespace oimg
