/*
 * Finds the signature section of a 64-bit little-endian ELF image and checks that it sits where
 * the signed prefix, the bytes before the section, covers everything the loader uses.
 * FindElfSignature reads every header field through a reader that bounds each offset against the
 * buffer. It walks the section table, matching each name in the section-name string table. It then
 * checks that the program header table and every non-empty segment end at or before the section's
 * file offset.
 */
#include "codec/SignUtilElf.h"

#include <cstring>

namespace ostra {

namespace {

class TBoundedReader {
public:
    TBoundedReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool Has(uint64_t offset, uint64_t length) const
    {
        // Written as a subtraction so that a huge offset plus length cannot wrap around and pass
        // the check.
        return offset <= size_ && length <= size_ - offset;
    }
    uint64_t Get(uint64_t offset, int bytes) const // little-endian; caller checked Has
    {
        uint64_t v = 0;
        // Assembles the value from its highest byte down, so the byte at offset is the least
        // significant.
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | data_[offset + i];
        return v;
    }
    const uint8_t *At(uint64_t offset) const { return data_ + offset; }

private:
    const uint8_t *data_;
    size_t size_;
};

constexpr uint32_t kShtNobits = 8;
constexpr uint64_t kElfHeaderSize = 64;
constexpr uint64_t kSectionHeaderSize = 64;
constexpr uint64_t kProgramHeaderSize = 56;

} // namespace

bool IsElfImage(const uint8_t *data, size_t size)
{
    return size >= 4 && data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' && data[3] == 'F';
}

bool FindElfSignature(const uint8_t *data, size_t size, TElfSignatureSpan &span)
{
    const TBoundedReader r(data, size);
    if (!IsElfImage(data, size) || !r.Has(0, kElfHeaderSize)) return false;
    // Byte 4 is the ELF class (2 = 64-bit) and byte 5 the data encoding (1 = little-endian).
    if (data[4] != 2 || data[5] != 1) return false; // 64-bit, little-endian only
    const uint64_t phoff = r.Get(0x20, 8), shoff = r.Get(0x28, 8);
    const uint64_t phentsize = r.Get(0x36, 2), phnum = r.Get(0x38, 2);
    const uint64_t shentsize = r.Get(0x3A, 2), shnum = r.Get(0x3C, 2), shstrndx = r.Get(0x3E, 2);
    // Each section header is read up to 0x28 bytes in, so entries shorter than 64 bytes are
    // refused; shnum and shentsize are 16-bit, so their product cannot overflow.
    if (shentsize < kSectionHeaderSize || shnum == 0 || shstrndx >= shnum) return false;
    if (!r.Has(shoff, shnum * shentsize)) return false;

    const uint64_t strHeader = shoff + shstrndx * shentsize;
    if (uint32_t(r.Get(strHeader + 4, 4)) == kShtNobits) return false;
    const uint64_t strOffset = r.Get(strHeader + 0x18, 8), strSize = r.Get(strHeader + 0x20, 8);
    if (!r.Has(strOffset, strSize)) return false;

    int found = 0;
    for (uint64_t i = 0; i < shnum; ++i) {
        const uint64_t header = shoff + i * shentsize;
        const uint64_t name = r.Get(header, 4);
        // sizeof includes the terminating NUL, so the compare below matches the exact name and not
        // a longer one that starts with it.
        if (name >= strSize || strSize - name < sizeof kElfSignatureSection) continue;
        if (std::memcmp(r.At(strOffset + name), kElfSignatureSection, sizeof kElfSignatureSection) != 0)
            continue;
        if (++found > 1) return false; // two candidates: refuse rather than guess
        // A NOBITS section has no bytes in the file, so its offset cannot mark the end of the
        // signed data.
        if (uint32_t(r.Get(header + 4, 4)) == kShtNobits) return false;
        span.Offset = r.Get(header + 0x18, 8);
        span.Size = r.Get(header + 0x20, 8);
    }
    // Requiring the offset to be at least 64 keeps the ELF header itself among the signed bytes.
    if (found != 1 || !r.Has(span.Offset, span.Size) || span.Offset < kElfHeaderSize) return false;

    // The loader reads the program headers and maps segments: all of it must be signed.
    if (phnum > 0) {
        // Each entry is read up to byte 0x28 (p_offset at 0x08, p_filesz at 0x20), so shorter
        // entries are refused.
        if (phentsize < kProgramHeaderSize) return false;
        if (phoff > span.Offset || phnum * phentsize > span.Offset - phoff) return false;
        for (uint64_t i = 0; i < phnum; ++i) {
            const uint64_t header = phoff + i * phentsize;
            const uint64_t offset = r.Get(header + 0x08, 8), fileSize = r.Get(header + 0x20, 8);
            // Segments with no file bytes map nothing from the file and need no coverage.
            if (fileSize == 0) continue;
            if (offset > span.Offset || fileSize > span.Offset - offset) return false;
        }
    }
    return true;
}

} // namespace ostra
