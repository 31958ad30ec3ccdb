// A small bounded reader of the EXIF block (TIFF structure) for what the decoders and the
// lossless rotation need without the full metadata library: the orientation tag, and patching it
// (and the pixel dimensions) in place. Every offset is checked against the block's size.
#pragma once
#include <cstddef>
#include <cstdint>

namespace oimg {

// Finds the EXIF block of a JPEG file (the APP1 "Exif\0\0" payload, TIFF header onward), walking
// the markers up to the start of scan. Sets offset/length within data; false if none.
bool FindJpegExif(const uint8_t *data, size_t size, size_t *offset, size_t *length);

// The frame size from a JPEG file's first SOF marker; false when none comes before the scan.
bool JpegFrameSize(const uint8_t *data, size_t size, int *width, int *height);

// True when IFD0 of a TIFF structure holds the tag (a DNG's version tag, say).
bool TiffIfd0HasTag(const uint8_t *tiff, size_t size, uint16_t tag);

// The orientation tag of IFD0 (1..8); 0 when absent, invalid or unreadable.
int ReadExifOrientation(const uint8_t *tiff, size_t size);

// Rewrites, in place, the orientation tag to 1 (when present) and, when swapSides, exchanges the
// EXIF pixel width and height. False if the block is unreadable (nothing is changed then).
bool PatchExifAfterTransform(uint8_t *tiff, size_t size, bool swapSides);

} // namespace oimg
