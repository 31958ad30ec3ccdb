// Metadata carried from a source picture into a newly saved one (EXIF and colour profile).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Format.h"

namespace oimg {

// Prepares the library's metadata machinery once per process (thread-safe afterwards).
void InitMetadata();

// The source's EXIF as a block (TIFF header onward) fit for a new upright picture of w x h:
// orientation 1, pixel dimensions updated, embedded thumbnail and image-structure tags dropped,
// at most 65527 bytes (what a JPEG segment holds). Also its ICC profile. Both empty when the
// source has none or cannot be read (carrying metadata never fails a save).
void ReadCarriedMetadata(const std::string &source, int width, int height, std::vector<uint8_t> &exif,
                         std::vector<uint8_t> &icc);

// Adds the EXIF block's tags to an encoded TIFF in memory (its own image tags stay).
Status EmbedExifInTiff(std::vector<uint8_t> &tiff, const std::vector<uint8_t> &exif);

} // namespace oimg
