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

} // namespace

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
