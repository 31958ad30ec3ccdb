// Reads the fixed file version (VS_FIXEDFILEINFO) from the version resource of a PE file
// (".dll", ".exe"), as the system's version-information calls do.
#pragma once

#include "ElfVersion.h"

namespace ostra {

// Follows the resource tree: type 16 (version), its first name, its first language, then the
// VS_VERSIONINFO block and its fixed part. Every offset, size and address from the file is
// checked against the file and the section that holds it.
std::optional<TFileVersion> ReadPeFileVersion(const uint8_t *data, size_t size);

} // namespace ostra
