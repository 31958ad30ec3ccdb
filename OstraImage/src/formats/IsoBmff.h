// The file-type box that opens HEIF and AVIF files (ISO base media file format): its brands tell
// which of the two a file is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace oimg {

// True when the file starts with an "ftyp" box whose major or a compatible brand is in `brands`.
inline bool FtypHasBrand(const uint8_t *d, size_t n, std::initializer_list<const char *> brands)
{
    if (n < 16 || std::memcmp(d + 4, "ftyp", 4) != 0) return false;
    const size_t boxSize = (size_t(d[0]) << 24) | (size_t(d[1]) << 16) | (size_t(d[2]) << 8) | d[3];
    if (boxSize < 16) return false;
    const size_t end = boxSize < n ? boxSize : n;
    auto listed = [&](const uint8_t *b) {
        for (const char *brand : brands)
            if (std::memcmp(b, brand, 4) == 0) return true;
        return false;
    };
    if (listed(d + 8)) return true;
    for (size_t at = 16; at + 4 <= end; at += 4) // after the major brand and its version
        if (listed(d + at)) return true;
    return false;
}

// True when a top-level box claims to run past the end of the data: a file cut short.
inline bool BmffBoxRunsPastEnd(const uint8_t *d, size_t n)
{
    size_t at = 0;
    while (n - at >= 8) {
        uint64_t size = (uint64_t(d[at]) << 24) | (uint64_t(d[at + 1]) << 16) | (uint64_t(d[at + 2]) << 8) | d[at + 3];
        if (size == 1) { // 64-bit size after the type
            if (n - at < 16) return true;
            size = 0;
            for (int i = 0; i < 8; ++i) size = size << 8 | d[at + 8 + i];
        } else if (size == 0) {
            return false; // runs to the end by definition
        }
        if (size < 8) return false; // not a box structure we can follow
        if (size > n - at) return true;
        at += static_cast<size_t>(size);
    }
    return at != n;
}

} // namespace oimg
