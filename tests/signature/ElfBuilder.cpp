/*
 * Builds the test ELF image of the header's layout in memory, writing each multi-byte field
 * little-endian through Put. The fixed offsets follow the ELF64 header, program header and section
 * header formats. TElfLayout flags change single fields so tests can make images the verifier must
 * refuse. When a key is given, the MD5 of every byte before the signature section is signed, and
 * the signature is written at kSigOffset.
 */
#include "ElfBuilder.h"

#include <cstring>

namespace ostra::test {

void Put(std::vector<uint8_t> &d, size_t at, uint64_t v, int bytes)
{
    // Writes the low `bytes` bytes of v, least significant first, so at + bytes must lie within d.
    for (int i = 0; i < bytes; ++i) d[at + i] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> BuildElf(const TElfLayout &l, const sign::TSigningKey *key)
{
    // 0x1C0 bytes of data plus room for four 64-byte section headers, so the optional fourth
    // header needs no resize.
    std::vector<uint8_t> d(kSectionHeaders + 4 * 64, 0);
    std::memcpy(d.data(), "\x7F" "ELF", 4);
    // Identification bytes: class (2 means 64-bit), data encoding 1 (little-endian) and version 1.
    d[4] = l.Class;
    d[5] = 1;
    d[6] = 1;
    Put(d, 0x10, 3, 2);     // ET_DYN
    Put(d, 0x12, 0x3E, 2);  // x86-64
    Put(d, 0x20, 0x40, 8);  // program headers
    Put(d, 0x28, kSectionHeaders, 8);
    // Program header entry size 56 with one entry; section header entry size 64.
    Put(d, 0x36, 56, 2);
    Put(d, 0x38, 1, 2);
    Put(d, 0x3A, 64, 2);
    // The section count covers the null header, .shstrtab and .ostrasig, plus one more when a
    // second signature section is asked for.
    Put(d, 0x3C, l.SecondSignatureSection ? 4 : 3, 2);
    Put(d, 0x3E, l.ShStrIndex, 2);
    Put(d, 0x40, 1, 4);     // PT_LOAD
    Put(d, 0x40 + 0x08, 0, 8);
    // File size and memory size of the segment; the default 0x100 ends exactly where .shstrtab
    // starts.
    Put(d, 0x40 + 0x20, l.LoadSize, 8);
    Put(d, 0x40 + 0x28, l.LoadSize, 8);
    // Bytes from the end of the program header (0x40 + 56 = 0x78) up to 0x100 get non-zero filler,
    // so changing a loaded byte alters the signed digest.
    for (size_t i = 0x78; i < 0x100; ++i) d[i] = uint8_t(i * 13); // "code"

    // Name offsets in this table: 1 is ".shstrtab" and 11 is ".ostrasig" (1 + 9 + 1).
    const char names[] = "\0.shstrtab\0.ostrasig";
    std::memcpy(&d[0x100], names, sizeof names);
    // Writes sh_name, sh_type, sh_offset and sh_size of one section header; every other field
    // stays zero.
    auto section = [&](int index, uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
        const size_t h = kSectionHeaders + size_t(index) * 64;
        Put(d, h, name, 4);
        Put(d, h + 4, type, 4);
        Put(d, h + 0x18, offset, 8);
        Put(d, h + 0x20, size, 8);
    };
    // Type 3 is a string table; the signature section is type 1 (has file contents) or, when
    // SignatureNobits is set, type 8 (no file contents).
    section(1, 1, 3, 0x100, sizeof names);
    section(2, 11, l.SignatureNobits ? 8 : 1, kSigOffset, l.SignatureSize);
    // The second section repeats the ".ostrasig" name and offset with a fixed size of 128.
    if (l.SecondSignatureSection) section(3, 11, 1, kSigOffset, 128);

    if (key) {
        // The digest covers [0, 0x140): header, program header, code and name table, but not the
        // signature itself or the section headers after it.
        const sign::Signature s = key->Sign(sign::Md5(d.data(), kSigOffset));
        std::memcpy(&d[kSigOffset], s.data(), s.size());
    }
    return d;
}

} // namespace ostra::test
