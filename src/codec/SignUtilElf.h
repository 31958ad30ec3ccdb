// Where our own ELF build of the codec library keeps its signature: the section ".ostrasig",
// whose file offset ends the signed bytes. Shared by the program's check and the signing tool,
// so it uses nothing but the standard library.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ostra {

constexpr char kElfSignatureSection[] = ".ostrasig";

struct TElfSignatureSpan {
    uint64_t Offset = 0; // the section's file offset = the signed length
    uint64_t Size = 0;   // the section's size
};

// True when data is a 64-bit little-endian ELF file with exactly one ".ostrasig" section whose
// contents lie inside the file, and everything the loader maps (the program headers and every
// segment's file bytes) lies before that section, so that the signed bytes cover it all.
// Every offset read from the file is checked against size.
bool FindElfSignature(const uint8_t *data, size_t size, TElfSignatureSpan &span);

bool IsElfImage(const uint8_t *data, size_t size);

} // namespace ostra
