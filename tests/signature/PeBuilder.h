// Builds small 32-bit PE files in memory whose resource section carries a signature the way the
// codec library's check expects it, so the PE walk can be tested without a Windows toolchain.
#pragma once
#include "SignKeys.h"

#include <cstdint>
#include <vector>

namespace ostra::test {

struct TPeLayout {
    uint32_t SignatureSize = 128;     // size recorded in the data entry (the bytes are there)
    bool NamedType = false;           // signature directory under a named type, not RT_RCDATA
    bool LanguageDirectory = true;    // 709 -> language directory -> data entry (else 709 -> data)
    bool OtherTypeFirst = true;       // an RT_ICON tree before RT_RCDATA in the root
    bool OtherIdFirst = true;         // resource 100 before 709 under RT_RCDATA
    uint32_t ResourceRva = kRsrcRva;  // 0: no resource directory
    bool Sign = true;

    static constexpr uint32_t kTextRva = 0x1000, kTextRaw = 0x400;
    static constexpr uint32_t kRsrcRva = 0x2000, kRsrcRaw = 0x600;
    static constexpr uint32_t kNtOffset = 0x80;
    static constexpr uint32_t kChecksumOffset = kNtOffset + 24 + 64;
    static constexpr uint32_t kSecurityOffset = kNtOffset + 24 + 128;
    static constexpr uint32_t kSignatureOffset = kRsrcRaw + 0x200; // file offset of the signature
    static constexpr uint32_t kOtherDataOffset = kRsrcRaw + 0x300; // another resource's bytes
    static constexpr uint32_t kFileSize = kRsrcRaw + 0x400;
};

// The digest covers [0, start of the resource section) with CheckSum and the security entry
// zeroed; the file itself carries non-zero values there.
std::vector<uint8_t> BuildSignedPe(const TPeLayout &layout, const sign::TSigningKey &key);

} // namespace ostra::test
