// Saving a 24-bit picture in the format chosen by the target's extension, without ever
// destroying the original file when something fails.
#pragma once
#include <string>

#include "core/Format.h"

namespace oimg {

// sourcePath may be empty; when given, its EXIF and colour profile are carried into JPEG, PNG
// and TIFF outputs.
Status SavePicture(const OstraBitmapView &bitmap, const std::string &path, int quality, const std::string &sourcePath);

} // namespace oimg
