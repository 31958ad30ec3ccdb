/*
 * Finds the version note in an ELF image held in memory. The file header locates the section and
 * program header tables. Each note section, then each note segment, goes to FindInNotes. The first
 * note with the expected owner and type and a descriptor of at least 8 bytes gives the four
 * numbers. TElfBytes carries the byte order taken from the identification bytes, and Has guards
 * every range before Read touches it.
 */
#include "ElfVersion.h"

#include "ElfVersionNote.h"

#include <cstring>

namespace ostra {

namespace {

class TElfBytes {
public:
    TElfBytes(const uint8_t *data, size_t size, bool bigEndian) : data_(data), size_(size), big_(bigEndian) {}

    bool Has(uint64_t offset, uint64_t length) const
    {
        // Written so that offset + length cannot overflow: with size 100, Has(90, 20) fails
        // because 20 > 100 - 90.
        return offset <= size_ && length <= size_ - offset;
    }
    uint64_t Read(uint64_t offset, int bytes) const // caller checked Has()
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            // Big-endian takes bytes from the lowest address first and little-endian from the
            // highest, so the bytes 01 02 read with bytes = 2 give 0x0201.
            const uint8_t b = data_[offset + (big_ ? i : bytes - 1 - i)];
            v = v << 8 | b;
        }
        return v;
    }
    const uint8_t *At(uint64_t offset) const { return data_ + offset; }

private:
    const uint8_t *data_;
    size_t size_;
    bool big_;
};

uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// Walks the notes in [offset, offset + length).
std::optional<TFileVersion> FindInNotes(const TElfBytes &f, uint64_t offset, uint64_t length, uint64_t align)
{
    if (!f.Has(offset, length)) return std::nullopt;
    // Any alignment other than 8, including 0 and 1, pads names and descriptors to 4 bytes.
    if (align != 8) align = 4;
    const uint64_t end = offset + length;
    uint64_t p = offset;
    while (end - p >= 12) {
        const uint64_t nameSize = f.Read(p, 4);
        const uint64_t descSize = f.Read(p + 4, 4);
        const uint64_t type = f.Read(p + 8, 4);
        const uint64_t nameAt = p + 12;
        // The name is padded to the alignment: the 6-byte owner name makes descAt = p + 12 + 8.
        const uint64_t descAt = nameAt + AlignUp(nameSize, align);
        // A header whose padded name or descriptor runs past the end of the range ends the walk of
        // this range.
        if (descAt > end || AlignUp(descSize, align) > end - descAt) return std::nullopt;
        if (nameSize == sizeof(elfnote::kOwner) && type == elfnote::kType && descSize >= 8 &&
            std::memcmp(f.At(nameAt), elfnote::kOwner, sizeof(elfnote::kOwner)) == 0) {
            TFileVersion v{};
            // Each number is read in the file's byte order, two bytes apiece from the start of the
            // descriptor.
            for (int i = 0; i < 4; ++i) v[i] = static_cast<uint16_t>(f.Read(descAt + 2 * i, 2));
            return v;
        }
        p = descAt + AlignUp(descSize, align);
    }
    return std::nullopt;
}

} // namespace

std::optional<TFileVersion> ReadElfVersionNote(const uint8_t *data, size_t size)
{
    // 52 bytes is the 32-bit file header; the 64-bit header needs 64, which is checked once the
    // class is known.
    if (!data || size < 52 || std::memcmp(data, "\x7F" "ELF", 4) != 0) return std::nullopt;
    const bool is64 = data[4] == 2;
    if (data[4] != 1 && !is64) return std::nullopt;
    if (data[5] != 1 && data[5] != 2) return std::nullopt;
    const TElfBytes f(data, size, data[5] == 2);
    if (is64 && size < 64) return std::nullopt;

    const uint64_t phOff = is64 ? f.Read(32, 8) : f.Read(28, 4);
    const uint64_t shOff = is64 ? f.Read(40, 8) : f.Read(32, 4);
    const uint64_t phEntSize = f.Read(is64 ? 54 : 42, 2);
    const uint64_t phNum = f.Read(is64 ? 56 : 44, 2);
    const uint64_t shEntSize = f.Read(is64 ? 58 : 46, 2);
    const uint64_t shNum = f.Read(is64 ? 60 : 48, 2);
    // These are the standard entry sizes; a table whose entries are smaller is skipped.
    const uint64_t minSh = is64 ? 64 : 40, minPh = is64 ? 56 : 32;

    constexpr uint32_t kShtNote = 7, kPtNote = 4;
    // Entry size and count are both 16-bit, so their product cannot overflow before Has checks the
    // whole table.
    if (shOff != 0 && shEntSize >= minSh && f.Has(shOff, shNum * shEntSize)) {
        for (uint64_t i = 0; i < shNum; ++i) {
            const uint64_t h = shOff + i * shEntSize;
            if (f.Read(h + 4, 4) != kShtNote) continue;
            const uint64_t offset = is64 ? f.Read(h + 24, 8) : f.Read(h + 16, 4);
            const uint64_t length = is64 ? f.Read(h + 32, 8) : f.Read(h + 20, 4);
            const uint64_t align = is64 ? f.Read(h + 48, 8) : f.Read(h + 32, 4);
            if (auto v = FindInNotes(f, offset, length, align)) return v;
        }
    }
    if (phOff != 0 && phEntSize >= minPh && f.Has(phOff, phNum * phEntSize)) {
        for (uint64_t i = 0; i < phNum; ++i) {
            const uint64_t h = phOff + i * phEntSize;
            if (f.Read(h, 4) != kPtNote) continue;
            const uint64_t offset = is64 ? f.Read(h + 8, 8) : f.Read(h + 4, 4);
            const uint64_t length = is64 ? f.Read(h + 32, 8) : f.Read(h + 16, 4);
            const uint64_t align = is64 ? f.Read(h + 48, 8) : f.Read(h + 28, 4);
            if (auto v = FindInNotes(f, offset, length, align)) return v;
        }
    }
    return std::nullopt;
}

} // namespace ostra
