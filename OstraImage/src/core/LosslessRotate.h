// Lossless rotation and flipping of a JPEG file in place.
#pragma once
#include <string>
#include <vector>

#include "core/Format.h"

namespace oimg {

// Applies the user's operation (OSTRA_ROTATE_* / OSTRA_MIRROR_LR / OSTRA_FLIP_TB) to the picture
// as it is shown, i.e. after its EXIF orientation: the two are composed into one transform of
// the DCT data, the orientation tag becomes 1, every other marker stays, and the file is replaced
// atomically with its times kept. Fails with Unsupported, changing nothing, when the picture's
// size is not a whole number of blocks for that transform (the caller re-encodes instead).
Status RotateJpegLosslessly(const std::string &path, int operation);

// The same on bytes in memory.
Status TransformJpegBytes(const std::vector<uint8_t> &in, int operation, std::vector<uint8_t> &out);

} // namespace oimg
