// The program's picture format codes (OstraFormats.h) as the library needs them: for dispatch when
// the first bytes are not conclusive, and the extension that picks a writer.
#pragma once
#include <string>

#include "OstraFormats.h"

namespace oimg {

using ostra::TImageFormat;

// The extension from the last "." of the file part, lower-cased ASCII, with the dot; "" if none.
std::string LowerExtension(const std::string &path);
inline int FormatCodeForPath(const std::string &path) { return ostra::ImageFormatOfName(path); }

} // namespace oimg
