// DCX: a table of up to 1023 PCX pages; each page is a frame.
#include <algorithm>

#include "formats/LongTailFormats.h"
#include "formats/Pcx.h"

namespace oimg {
namespace {

using namespace lt;
// The page table starts at byte 4 and holds at most this many offsets, followed by a zero that
// ends it.
constexpr const char *kName = "DCX";
constexpr uint32_t kMagic = 0x3ADE68B1;
constexpr int kMaxPages = 1023;

bool SniffDcx(const uint8_t *data, size_t size) { return size >= 8 && Le32(data) == kMagic; }

Status DecodeDcx(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (!all.Has(0, 8) || Le32(all.data) != kMagic) return Corrupt(kName, "signature is missing");
    std::vector<uint32_t> offsets;
    // Up to kMaxPages + 1 slots are read, so the last slot may hold only the terminating zero. For
    // example, a three-page file has offsets at bytes 4, 8 and 12 and a zero at byte 16.
    for (int i = 0; i < kMaxPages + 1; ++i) {
        const size_t at = 4 + 4 * static_cast<size_t>(i);
        if (!all.Has(at, 4)) return Corrupt(kName, "page table is truncated");
        const uint32_t offset = Le32(all.At(at));
        if (offset == 0) break;
        if (i == kMaxPages) return Corrupt(kName, "page table has no end");
        // An offset below 8 would point into the signature or the table's first slot.
        if (offset < 8 || offset >= all.size) return Corrupt(kName, "page " + std::to_string(i + 1) + " lies outside the file");
        offsets.push_back(offset);
    }
    if (offsets.empty()) return Corrupt(kName, "the file holds no page");
    const int count = static_cast<int>(offsets.size());
    if (request.frameIndex < 0 || request.frameIndex >= count)
        return Fail(ErrorCode::NoSuchFrame, kName, "page " + std::to_string(request.frameIndex + 1) + " of " + std::to_string(count) + " does not exist");
    // A page ends where the next page in the file begins (its palette sits at its end).
    const uint32_t start = offsets[request.frameIndex];
    // The table need not be sorted, so the end is the smallest offset above this page's start, or
    // the file's end. With offsets 100, 500 and 300, page 300 ends at 500 and page 500 ends at the
    // file's end.
    uint64_t end = all.size;
    for (uint32_t o : offsets)
        if (o > start) end = std::min<uint64_t>(end, o);
    // The page count is reported before the chosen page is decoded, so it is already set if the
    // page turns out to be corrupt.
    info.frameCount = count;
    return DecodePcxPage(all.Slice(start, static_cast<size_t>(end - start)), target, info, kName);
}

} // namespace

const Reader kDcxReader = {kName, ostra::imfDcx, SniffDcx, DecodeDcx};

} // namespace oimg
