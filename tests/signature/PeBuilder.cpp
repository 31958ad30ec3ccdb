/*
 * Builds a 32-bit PE image in a fixed-size zeroed buffer: a DOS header and stub, NT headers with
 * two sections, filler code bytes, and a resource tree whose shape follows the TPeLayout flags.
 * Put16 and Put32 write little-endian fields, and Directory and Entry lay out resource directory
 * headers and their 8-byte entries at given offsets. When signing is on, the region before the
 * resource section is copied, CheckSum and the security entry are zeroed in that copy, its MD5 is
 * signed with the key, and the signature is stored inside the resource section. That section lies
 * outside the digest, so the tree's contents do not affect the signature.
 */
#include "PeBuilder.h"

#include <cstring>

namespace ostra::test {

namespace {

// Writes only the low 16 bits of v; any higher bits are dropped.
void Put16(std::vector<uint8_t> &d, size_t at, uint32_t v)
{
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t> &d, size_t at, uint32_t v)
{
    // Byte i takes bits 8i..8i+7, so 0x5000 is written as 00 50 00 00.
    for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
}

// A resource directory header with its entry counts; entries follow.
void Directory(std::vector<uint8_t> &d, size_t at, uint32_t named, uint32_t numbered)
{
    // The header is 16 bytes with the two counts at 12 and 14, and its other fields stay zero from
    // the buffer. The entries begin at at + 16.
    Put16(d, at + 12, named);
    Put16(d, at + 14, numbered);
}
void Entry(std::vector<uint8_t> &d, size_t at, uint32_t name, uint32_t target)
{
    // The high bit (sub) on the name marks a name-string offset, and on the target it marks a
    // subdirectory; without it the target is a data entry.
    Put32(d, at, name);
    Put32(d, at + 4, target);
}

} // namespace

std::vector<uint8_t> BuildSignedPe(const TPeLayout &l, const sign::TSigningKey &key)
{
    using L = TPeLayout;
    // Zero-initialised, so every field that is not written reads 0.
    std::vector<uint8_t> d(L::kFileSize, 0);
    d[0] = 'M';
    d[1] = 'Z';
    // The stub is filled with a non-zero pattern so that flipping one of its bytes changes data
    // that lies inside the digest.
    for (size_t i = 64; i < L::kNtOffset; ++i) d[i] = uint8_t(i * 7); // stub
    // e_lfanew at offset 60 points to the NT headers.
    Put32(d, 60, L::kNtOffset);

    const size_t nt = L::kNtOffset;
    std::memcpy(&d[nt], "PE\0\0", 4);
    Put16(d, nt + 4, 0x14C); // i386
    Put16(d, nt + 6, 2);     // sections
    Put16(d, nt + 20, 224);  // optional header size
    // The optional header follows the 4-byte signature and the 20-byte file header. That puts
    // CheckSum at opt + 64, which is where kChecksumOffset points.
    const size_t opt = nt + 24;
    Put16(d, opt, 0x10B);
    Put32(d, opt + 56, 0x3000);           // SizeOfImage
    Put32(d, opt + 64, 0xC0FFEE);         // CheckSum
    Put32(d, opt + 92, 16);               // data directories
    // Data directory i sits at opt + 96 + 8i, so the resource directory is entry 2 and the
    // security directory is entry 4.
    Put32(d, opt + 112, l.ResourceRva);   // resource directory
    Put32(d, opt + 116, 0x400);
    Put32(d, opt + 128, 0x5000);          // security directory
    Put32(d, opt + 132, 0x123);

    // The section table follows the 224-byte optional header, with one 40-byte header per section:
    // VirtualSize at +8, VirtualAddress at +12, SizeOfRawData at +16 and PointerToRawData at +20.
    const size_t sections = opt + 224;
    std::memcpy(&d[sections], ".text", 5);
    Put32(d, sections + 8, 0x200);
    Put32(d, sections + 12, L::kTextRva);
    Put32(d, sections + 16, 0x200);
    Put32(d, sections + 20, L::kTextRaw);
    std::memcpy(&d[sections + 40], ".rsrc", 5);
    Put32(d, sections + 48, 0x400);
    Put32(d, sections + 52, L::kRsrcRva);
    Put32(d, sections + 56, 0x400);
    Put32(d, sections + 60, L::kRsrcRaw);
    for (size_t i = 0; i < 0x200; ++i) d[L::kTextRaw + i] = uint8_t(0x90 ^ i);

    // Resource tree, offsets relative to the section start:
    //   0x000 root, 0x040 RT_ICON directory, 0x060 type directory, 0x080 language directory,
    //   0x0A0 icon data entry, 0x0C0 signature data entry, 0x0E0 other RCDATA data entry.
    const size_t r = L::kRsrcRaw;
    const uint32_t sub = 0x80000000u;
    // The extra type entry is only added when the type is numbered. A named type always gives a
    // root with a single entry.
    const bool other = l.OtherTypeFirst && !l.NamedType;
    // With the default flags the root has 0 named and 2 numbered entries.
    Directory(d, r, l.NamedType ? 1 : 0, (l.NamedType ? 0 : 1) + (other ? 1 : 0));
    size_t entry = r + 16;
    if (l.NamedType) {
        // The name offset 0x100 points at the counted string written further down.
        Entry(d, entry, sub | 0x100, sub | 0x060); // named "RCDATA"
    } else {
        if (other) {
            // entry advances 8 bytes, so type 10 takes the root's second slot.
            Entry(d, entry, 3, sub | 0x040);
            entry += 8;
        }
        Entry(d, entry, 10, sub | 0x060);
    }
    Directory(d, r + 0x040, 0, 1);
    Entry(d, r + 0x040 + 16, 1, 0x0A0);
    // The icon's 16 data bytes are the same bytes as the other RCDATA resource at offset 0x300.
    Put32(d, r + 0x0A0, L::kRsrcRva + 0x300);
    Put32(d, r + 0x0A4, 16);

    Directory(d, r + 0x060, 0, l.OtherIdFirst ? 2 : 1);
    size_t idEntry = r + 0x060 + 16;
    if (l.OtherIdFirst) {
        // Resource 100 points straight at its data entry, with no language level.
        Entry(d, idEntry, 100, 0x0E0);
        idEntry += 8;
    }
    // With LanguageDirectory, 709 leads to the subdirectory at 0x080, whose only entry reaches
    // 0x0C0. Otherwise 709 points at 0x0C0 directly.
    Entry(d, idEntry, 709, l.LanguageDirectory ? (sub | 0x080) : 0x0C0);
    Directory(d, r + 0x080, 0, 1);
    Entry(d, r + 0x080 + 16, 0x804, 0x0C0);
    // The RVA is 0x2000 + (0x800 - 0x600) = 0x2200, which is the file offset kSignatureOffset
    // mapped through .rsrc.
    Put32(d, r + 0x0C0, L::kRsrcRva + (L::kSignatureOffset - L::kRsrcRaw));
    Put32(d, r + 0x0C4, l.SignatureSize);
    Put32(d, r + 0x0E0, L::kRsrcRva + (L::kOtherDataOffset - L::kRsrcRaw));
    Put32(d, r + 0x0E4, 32);
    const char name[] = "\x06\0R\0C\0D\0A\0T\0A\0"; // counted UTF-16 "RCDATA"
    // sizeof name is 15, so 14 bytes are copied: the 2-byte count plus six 2-byte characters,
    // without the literal's terminator.
    std::memcpy(&d[r + 0x100], name, sizeof name - 1);
    for (size_t i = 0; i < 32; ++i) d[L::kOtherDataOffset + i] = uint8_t(0xA0 + i);

    if (l.Sign) {
        // The zeroing happens only in this copy, so the file itself keeps its non-zero CheckSum
        // and security entry.
        std::vector<uint8_t> signedPart(d.begin(), d.begin() + L::kRsrcRaw);
        std::memset(&signedPart[L::kChecksumOffset], 0, 4);
        // These 8 bytes are the security entry's RVA and its size.
        std::memset(&signedPart[L::kSecurityOffset], 0, 8);
        const sign::Signature s = key.Sign(sign::Md5(signedPart.data(), signedPart.size()));
        std::memcpy(&d[L::kSignatureOffset], s.data(), s.size());
        d[L::kSignatureOffset + 128] = 0x5A; // the byte a 129-byte resource would include
    }
    return d;
}

} // namespace ostra::test
