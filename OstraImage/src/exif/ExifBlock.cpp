/*
 * Reads and patches a TIFF-structured EXIF block in memory, and finds the EXIF block and the frame
 * size inside a JPEG file. Tiff wraps the buffer with its byte order. OpenTiff checks the header,
 * and FindEntry with EntryValue locate single-valued tags. PutValue writes values back in the
 * file's own byte order. The JPEG functions walk the marker segments up to the start of scan.
 */
#include "exif/ExifBlock.h"

#include <cstring>

namespace oimg {

namespace {

// A bounded view of the block; little is set from the "II"/"MM" header and drives every multi-byte
// read and write.
struct Tiff {
    const uint8_t *p;
    size_t n;
    bool little;

    // Written as len <= n - off after off <= n, so the check cannot overflow however large off and
    // len are.
    bool Has(size_t off, size_t len) const { return off <= n && len <= n - off; }
    uint16_t U16(size_t off) const
    {
        return little ? static_cast<uint16_t>(p[off] | p[off + 1] << 8) : static_cast<uint16_t>(p[off] << 8 | p[off + 1]);
    }
    uint32_t U32(size_t off) const
    {
        return little ? (uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 | uint32_t(p[off + 3]) << 24)
                      : (uint32_t(p[off]) << 24 | uint32_t(p[off + 1]) << 16 | uint32_t(p[off + 2]) << 8 | uint32_t(p[off + 3]));
    }
};

// Accepts only a block of at least 8 bytes with a known byte order and the value 42. ifd0 is not
// range-checked here; FindEntry bounds it on use.
bool OpenTiff(const uint8_t *p, size_t n, Tiff &t, uint32_t &ifd0)
{
    if (!p || n < 8) return false;
    if (p[0] == 'I' && p[1] == 'I') t.little = true;
    else if (p[0] == 'M' && p[1] == 'M') t.little = false;
    else return false;
    t.p = p;
    t.n = n;
    if (t.U16(2) != 42) return false;
    ifd0 = t.U32(4);
    return true;
}

// Offset of the 12-byte entry with `tag` in the IFD at `ifd`, or 0 when absent / out of bounds.
size_t FindEntry(const Tiff &t, uint32_t ifd, uint16_t tag)
{
    // Returning 0 for "absent" is unambiguous, because an entry sits at least two bytes past its
    // IFD and so never at offset 0.
    if (!t.Has(ifd, 2)) return 0;
    const uint16_t count = t.U16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        // Each entry is 12 bytes after the 2-byte count; with the IFD at 8, entry 1 starts at 8 +
        // 2 + 12 = 22.
        const size_t e = static_cast<size_t>(ifd) + 2 + static_cast<size_t>(i) * 12;
        if (!t.Has(e, 12)) return 0;
        if (t.U16(e) == tag) return e;
    }
    return 0;
}

// The value of a SHORT or LONG entry with count 1.
bool EntryValue(const Tiff &t, size_t e, uint32_t &value)
{
    // Entry layout is tag (2), type (2), count (4), value (4); only single values stored inline in
    // the last four bytes are read.
    const uint16_t type = t.U16(e + 2);
    if (t.U32(e + 4) != 1) return false;
    if (type == 3) value = t.U16(e + 8);
    else if (type == 4) value = t.U32(e + 8);
    else return false;
    return true;
}

// Writes into the entry's inline value field using the entry's own type. A SHORT touches only the
// first two bytes, and every other type is written as a 4-byte LONG.
void PutValue(uint8_t *p, const Tiff &t, size_t e, uint32_t value)
{
    uint8_t *v = p + e + 8;
    if (t.U16(e + 2) == 3) {
        if (t.little) { v[0] = value & 0xFF; v[1] = (value >> 8) & 0xFF; }
        else { v[0] = (value >> 8) & 0xFF; v[1] = value & 0xFF; }
    } else {
        // Byte i holds bits 8i..8i+7, placed first-to-last for little-endian and last-to-first for
        // big-endian; 0x01020304 is written as 04 03 02 01 or 01 02 03 04.
        for (int i = 0; i < 4; ++i) v[t.little ? i : 3 - i] = (value >> (8 * i)) & 0xFF;
    }
}

constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagPixelX = 0xA002;
constexpr uint16_t kTagPixelY = 0xA003;

} // namespace

// Each segment is a 0xFF marker followed by a big-endian length that counts its own two bytes. The
// walk stops at start of scan or end of image, because the APP1 block must come before them.
bool FindJpegExif(const uint8_t *d, size_t n, size_t *offset, size_t *length)
{
    if (!d || n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t pos = 2;
    while (pos + 4 <= n) {
        if (d[pos] != 0xFF) return false;
        const uint8_t marker = d[pos + 1];
        if (marker == 0xFF) { ++pos; continue; } // fill byte
        // Start of image, the restart markers and TEM stand alone without a length field, so only
        // the two marker bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) { pos += 2; continue; }
        if (marker == 0xDA || marker == 0xD9) return false;
        const size_t len = static_cast<size_t>(d[pos + 2]) << 8 | d[pos + 3];
        // A length below 2 or a segment that runs past the buffer ends the search, so later reads
        // stay within bounds.
        if (len < 2 || pos + 2 + len > n) return false;
        // The payload needs room for the 6-byte identifier plus an 8-byte TIFF header. The offset
        // skips the marker, the length and the identifier, so it points at the TIFF header.
        if (marker == 0xE1 && len >= 2 + 6 + 8 && std::memcmp(d + pos + 4, "Exif\0\0", 6) == 0) {
            *offset = pos + 4 + 6;
            *length = len - 2 - 6;
            return true;
        }
        pos += 2 + len;
    }
    return false;
}

// Uses the same marker walk as FindJpegExif. SOF markers are C0 to CF except DHT (C4), JPG (C8)
// and DAC (CC), which share that range.
bool JpegFrameSize(const uint8_t *d, size_t n, int *w, int *h)
{
    if (!d || n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t pos = 2;
    while (pos + 4 <= n) {
        if (d[pos] != 0xFF) return false;
        const uint8_t m = d[pos + 1];
        if (m == 0xFF) { ++pos; continue; }
        if ((m >= 0xD0 && m <= 0xD8) || m == 0x01) { pos += 2; continue; }
        if (m == 0xDA || m == 0xD9) return false;
        const size_t len = static_cast<size_t>(d[pos + 2]) << 8 | d[pos + 3];
        const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            // An SOF payload is length (2), precision (1), height (2), width (2), so height sits
            // at pos+5 and width at pos+7, both big-endian.
            if (len < 7 || pos + 9 > n) return false;
            *h = d[pos + 5] << 8 | d[pos + 6];
            *w = d[pos + 7] << 8 | d[pos + 8];
            return true;
        }
        pos += 2 + len;
    }
    return false;
}

bool TiffIfd0HasTag(const uint8_t *p, size_t n, uint16_t tag)
{
    Tiff t{};
    uint32_t ifd0 = 0;
    return OpenTiff(p, n, t, ifd0) && FindEntry(t, ifd0, tag) != 0;
}

// Any tag value outside 1..8, a type other than SHORT or LONG, or a count other than 1 reads as 0.
int ReadExifOrientation(const uint8_t *p, size_t n)
{
    Tiff t{};
    uint32_t ifd0 = 0;
    if (!OpenTiff(p, n, t, ifd0)) return 0;
    const size_t e = FindEntry(t, ifd0, kTagOrientation);
    uint32_t v = 0;
    if (!e || !EntryValue(t, e, v) || v < 1 || v > 8) return 0;
    return static_cast<int>(v);
}

// The orientation entry is reset to 1 only when EntryValue accepts it, so an entry of an
// unexpected type is left alone. Without swapSides the function stops after that step.
bool PatchExifAfterTransform(uint8_t *p, size_t n, bool swapSides)
{
    Tiff t{};
    uint32_t ifd0 = 0;
    if (!OpenTiff(p, n, t, ifd0)) return false;
    uint32_t v = 0;
    const size_t eo = FindEntry(t, ifd0, kTagOrientation);
    if (eo && EntryValue(t, eo, v)) PutValue(p, t, eo, 1);
    if (!swapSides) return true;
    const size_t ee = FindEntry(t, ifd0, kTagExifIfd);
    uint32_t exifIfd = 0;
    // The EXIF IFD pointer must be a single LONG (4) or IFD (13) value; otherwise there are no
    // dimensions to swap, and the block still counts as readable.
    if (!ee || t.U32(ee + 4) != 1 || (t.U16(ee + 2) != 4 && t.U16(ee + 2) != 13)) return true;
    exifIfd = t.U32(ee + 8);
    const size_t ex = FindEntry(t, exifIfd, kTagPixelX);
    const size_t ey = FindEntry(t, exifIfd, kTagPixelY);
    uint32_t w = 0, h = 0;
    if (ex && ey && EntryValue(t, ex, w) && EntryValue(t, ey, h)) {
        // A SHORT cannot hold a value above 65535; leave such a pair alone.
        if ((t.U16(ex + 2) == 3 && h > 0xFFFF) || (t.U16(ey + 2) == 3 && w > 0xFFFF)) return true;
        // The X entry receives the old height and the Y entry the old width, which is why the
        // SHORT check above pairs ex with h and ey with w.
        PutValue(p, t, ex, h);
        PutValue(p, t, ey, w);
    }
    return true;
}

} // namespace oimg
