// The readers and writers backed by the field's libraries (libjpeg-turbo, libpng, giflib,
// libtiff, libwebp, LibRaw, libheif, libavif, libjxl), each defined in a file of its own.
#pragma once
#include "core/Format.h"

namespace oimg {

extern const Reader kJpegReader;
extern const Reader kApngReader;
extern const Reader kPngReader;
extern const Reader kGifReader;
extern const Reader kTiffReader;
extern const Reader kWebpReader;
extern const Reader kRawReader;
extern const Reader kHeifReader;
extern const Reader kAvifReader;
extern const Reader kJxlReader;

extern const Writer kJpegWriter;
extern const Writer kPngWriter;
extern const Writer kGifWriter;
extern const Writer kTiffWriter;

} // namespace oimg
