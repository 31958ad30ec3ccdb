// A minimal 64-bit ELF file in memory, signed the way our codec library is: header, one PT_LOAD
// over [0, 0x100), ".shstrtab" at 0x100, ".ostrasig" at 0x140, section headers at 0x1C0 (null,
// .shstrtab, .ostrasig).
#pragma once
#include "SignKeys.h"

#include <cstdint>
#include <vector>

namespace ostra::test {

struct TElfLayout {
    uint64_t LoadSize = 0x100;
    bool SecondSignatureSection = false;
    bool SignatureNobits = false;
    uint16_t ShStrIndex = 1;
    uint8_t Class = 2;
    uint64_t SignatureSize = 128;
};
constexpr size_t kSigOffset = 0x140, kSectionHeaders = 0x1C0;

void Put(std::vector<uint8_t> &d, size_t at, uint64_t v, int bytes); // little-endian
// Signed with key over [0, kSigOffset) unless key is null.
std::vector<uint8_t> BuildElf(const TElfLayout &l, const sign::TSigningKey *key);

} // namespace ostra::test
