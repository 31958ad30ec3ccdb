// The EXIF block of a HEIF or AVIF file's primary picture, read through libheif's parser, for the
// EXIF text when Exiv2 does not find it in the container.
#pragma once
#include <cstdint>
#include <vector>

#include "core/Format.h"

namespace oimg {

bool IsHeifContainer(const uint8_t *data, size_t size);
// The TIFF structure (header onward); false when the file holds no EXIF block.
bool ReadHeifExif(ByteView file, std::vector<uint8_t> &tiff);

} // namespace oimg
