// Reads the version note (platform/ElfVersionNote.h) from the bytes of an ELF file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ostra {

using TFileVersion = std::array<uint16_t, 4>; // major, minor, release, build

// Looks in the note sections, then in the note segments, of a 32- or 64-bit ELF file of either
// byte order. Every offset and size taken from the file is checked against its length.
std::optional<TFileVersion> ReadElfVersionNote(const uint8_t *data, size_t size);

} // namespace ostra
