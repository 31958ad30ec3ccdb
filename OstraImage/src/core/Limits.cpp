/*
 * Holds the process-wide pixel limit and checks picture sizes and decode memory budgets against
 * it.
 */
#include <atomic>

#include "core/Format.h"

namespace oimg {

namespace {
std::atomic<uint64_t> g_maxPixels{kMaxPixels};
}

uint64_t MaxPixels() { return g_maxPixels.load(std::memory_order_relaxed); }
// Zero restores the default kMaxPixels rather than meaning no limit.
void SetMaxPixels(uint64_t limit) { g_maxPixels.store(limit ? limit : kMaxPixels, std::memory_order_relaxed); }

uint64_t WorkingMemoryLimit(const DecodeRequest &request)
{
    constexpr uint64_t kFull = 768ull << 20;
    constexpr uint64_t kReduced = 256ull << 20;
    // Any reduction box lowers the budget from 768 MiB to 256 MiB.
    return request.maxWidth > 0 || request.maxHeight > 0 ? kReduced : kFull;
}

Status CheckDimensions(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return Status::Fail(ErrorCode::Corrupt, "图片尺寸无效（" + std::to_string(width) + "×" + std::to_string(height) + "）");
    // Non-positive sides are Corrupt; a side above kMaxSide, or a product above MaxPixels, is
    // TooLarge, with the product taken in unsigned 64 bits.
    if (width > kMaxSide || height > kMaxSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > MaxPixels())
        return Status::Fail(ErrorCode::TooLarge, "图片尺寸过大（" + std::to_string(width) + "×" + std::to_string(height) + "），超出本程序的处理上限");
    return Status::Ok();
}

} // namespace oimg
