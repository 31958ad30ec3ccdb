/*
 * Reads the fixed file version from the version resource of a PE image held in memory. Read checks
 * the DOS and PE headers and loads the section table. Map turns the resource directory's RVA into
 * a file offset. FindEntry then descends from type 16 through the first name and the first
 * language to a data entry. That entry's RVA is mapped again and parsed by ReadVersionBlock. All
 * reads are little-endian and bounded by Has, InTree or a length returned by Map.
 */
#include "PeVersion.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ostra {

namespace {

struct TPeFile {
    const uint8_t *Data;
    size_t Size;

    bool Has(uint64_t offset, uint64_t length) const { return offset <= Size && length <= Size - offset; }
    uint32_t U16(uint64_t o) const { return Data[o] | Data[o + 1] << 8; }
    uint32_t U32(uint64_t o) const
    {
        return uint32_t(Data[o]) | uint32_t(Data[o + 1]) << 8 | uint32_t(Data[o + 2]) << 16 |
               uint32_t(Data[o + 3]) << 24;
    }
};

struct TSection {
    uint32_t VirtualAddress, VirtualSize, RawSize, RawOffset;
};

constexpr uint32_t kRtVersion = 16;
constexpr uint32_t kSubdirectory = 0x80000000u;

class TPeReader {
public:
    TPeReader(const uint8_t *data, size_t size) : f_{data, size} {}

    std::optional<TFileVersion> Read()
    {
        if (!f_.Has(0, 0x40) || f_.Data[0] != 'M' || f_.Data[1] != 'Z') return std::nullopt;
        // The DOS header field at 0x3C holds the file offset of the "PE\0\0" signature, which the
        // 20-byte file header follows.
        const uint64_t pe = f_.U32(0x3C);
        if (!f_.Has(pe, 24) || std::memcmp(f_.Data + pe, "PE\0\0", 4) != 0) return std::nullopt;
        const uint32_t sectionCount = f_.U16(pe + 6);
        const uint32_t optionalSize = f_.U16(pe + 20);
        const uint64_t opt = pe + 24;
        if (!f_.Has(opt, optionalSize) || optionalSize < 2) return std::nullopt;

        uint64_t countAt, dirsAt;
        switch (f_.U16(opt)) {
        case 0x10B: countAt = 92; dirsAt = 96; break;   // PE32
        case 0x20B: countAt = 108; dirsAt = 112; break; // PE32+
        default: return std::nullopt;
        }
        // The resource table is data directory 2, and each directory is 8 bytes (RVA, then size).
        // Both the declared count and the optional header must therefore cover three directories.
        if (optionalSize < dirsAt + 3 * 8 || f_.U32(opt + countAt) < 3) return std::nullopt;
        const uint32_t resourceRva = f_.U32(opt + dirsAt + 2 * 8);
        const uint32_t resourceSize = f_.U32(opt + dirsAt + 2 * 8 + 4);
        if (resourceRva == 0 || resourceSize == 0) return std::nullopt;

        // Section headers are 40 bytes each and start right after the optional header, at its
        // declared size.
        const uint64_t table = opt + optionalSize;
        if (!f_.Has(table, uint64_t(sectionCount) * 40)) return std::nullopt;
        sections_.reserve(sectionCount);
        for (uint32_t i = 0; i < sectionCount; ++i) {
            const uint64_t s = table + uint64_t(i) * 40;
            // VirtualSize, VirtualAddress, SizeOfRawData and PointerToRawData sit at +8, +12, +16
            // and +20; they are pushed in TSection's field order.
            sections_.push_back({f_.U32(s + 12), f_.U32(s + 8), f_.U32(s + 16), f_.U32(s + 20)});
        }

        // The resource tree, bounded by its directory entry and the section holding it.
        uint64_t rootLength = 0;
        const auto root = Map(resourceRva, 16, &rootLength);
        if (!root) return std::nullopt;
        rsrc_ = *root;
        // Every offset inside the tree is relative to rsrc_ and must stay within this length.
        rsrcLength_ = std::min<uint64_t>(rootLength, resourceSize);

        const auto typeDir = FindEntry(0, kRtVersion, true);
        if (!typeDir) return std::nullopt;
        const auto nameDir = FindEntry(*typeDir, 0, true);
        if (!nameDir) return std::nullopt;
        const auto dataEntry = FindEntry(*nameDir, 0, false);
        // A data entry is 16 bytes and begins with the data's RVA and size. That RVA is not a tree
        // offset, so it goes through Map again.
        if (!dataEntry || !InTree(*dataEntry, 16)) return std::nullopt;

        const uint32_t dataRva = f_.U32(rsrc_ + *dataEntry);
        const uint32_t dataSize = f_.U32(rsrc_ + *dataEntry + 4);
        uint64_t available = 0;
        const auto block = Map(dataRva, 1, &available);
        if (!block) return std::nullopt;
        return ReadVersionBlock(*block, std::min<uint64_t>(dataSize, available));
    }

private:
    // File offset of rva with at least `need` bytes readable in its section; *available gets
    // how many bytes of the section remain from there.
    std::optional<uint64_t> Map(uint32_t rva, uint64_t need, uint64_t *available) const
    {
        for (const TSection &s : sections_) {
            const uint64_t extent = std::max(s.VirtualSize, s.RawSize);
            if (rva < s.VirtualAddress || rva - uint64_t(s.VirtualAddress) >= extent) continue;
            // For example, a section at VA 0x3000 with raw offset 0x1400 and raw size 0x800 maps
            // rva 0x3100 to offset 0x1500, with up to 0x700 bytes available.
            const uint64_t delta = rva - uint64_t(s.VirtualAddress);
            if (delta >= s.RawSize) return std::nullopt; // uninitialised data holds no resource
            const uint64_t offset = uint64_t(s.RawOffset) + delta;
            const uint64_t rawLeft = s.RawSize - delta;
            if (!f_.Has(offset, 0)) return std::nullopt;
            const uint64_t left = std::min<uint64_t>(rawLeft, f_.Size - offset);
            if (left < need) return std::nullopt;
            *available = left;
            return offset;
        }
        return std::nullopt;
    }

    bool InTree(uint64_t offset, uint64_t length) const
    {
        return offset <= rsrcLength_ && length <= rsrcLength_ - offset;
    }

    // In the directory at dirOffset (relative to the tree), the entry with the numeric id (or
    // the first entry when id is 0) whose target is a subdirectory (wantDirectory) or data.
    std::optional<uint64_t> FindEntry(uint64_t dirOffset, uint32_t id, bool wantDirectory) const
    {
        if (!InTree(dirOffset, 16)) return std::nullopt;
        // The 16-byte directory header holds the counts of named entries and id entries at 12 and
        // 14. The 8-byte entries follow it, named ones first.
        const uint64_t named = f_.U16(rsrc_ + dirOffset + 12);
        const uint64_t ids = f_.U16(rsrc_ + dirOffset + 14);
        const uint64_t count = named + ids;
        if (!InTree(dirOffset + 16, count * 8)) return std::nullopt;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t e = rsrc_ + dirOffset + 16 + i * 8;
            const uint32_t name = f_.U32(e);
            const uint32_t target = f_.U32(e + 4);
            // With an id, named entries and string names are skipped; with id 0 the very first
            // entry is taken, whatever its name.
            if (id != 0 && (i < named || (name & kSubdirectory) || name != id)) continue;
            // The first matching entry decides: a target of the wrong kind ends the search instead
            // of trying later entries.
            if (bool(target & kSubdirectory) != wantDirectory) return std::nullopt;
            return uint64_t(target & ~kSubdirectory);
        }
        return std::nullopt;
    }

    std::optional<TFileVersion> ReadVersionBlock(uint64_t at, uint64_t length) const
    {
        static const char16_t kKey[] = u"VS_VERSION_INFO";
        constexpr uint64_t keyBytes = sizeof(kKey);      // with its NUL
        // After 6 bytes of length, value length and type come the 32 bytes of the key, padded to
        // 40, where the 52-byte fixed info starts.
        constexpr uint64_t valueAt = (6 + keyBytes + 3) / 4 * 4;
        constexpr uint64_t fixedSize = 52;
        if (length < valueAt + fixedSize) return std::nullopt;
        const uint32_t blockLength = f_.U16(at);
        const uint32_t valueLength = f_.U16(at + 2);
        if (blockLength < valueAt + fixedSize || valueLength < fixedSize) return std::nullopt;
        // All 16 code units are compared, including the terminating NUL.
        for (uint64_t i = 0; i < keyBytes / 2; ++i)
            if (f_.U16(at + 6 + 2 * i) != kKey[i]) return std::nullopt;
        const uint64_t fixed = at + valueAt;
        // This is the fixed info's signature; the high and low dwords of the file version follow
        // at +8 and +12.
        if (f_.U32(fixed) != 0xFEEF04BDu) return std::nullopt;
        const uint32_t ms = f_.U32(fixed + 8);
        const uint32_t ls = f_.U32(fixed + 12);
        // For example, ms 0x00020003 and ls 0x00040005 give version 2.3.4.5.
        return TFileVersion{uint16_t(ms >> 16), uint16_t(ms & 0xFFFF), uint16_t(ls >> 16), uint16_t(ls & 0xFFFF)};
    }

    TPeFile f_;
    std::vector<TSection> sections_;
    uint64_t rsrc_ = 0;
    uint64_t rsrcLength_ = 0;
};

} // namespace

std::optional<TFileVersion> ReadPeFileVersion(const uint8_t *data, size_t size)
{
    if (!data) return std::nullopt;
    return TPeReader(data, size).Read();
}

} // namespace ostra
