// Loading a picture into the caller's bitmap: format dispatch, reduction to a box, and the EXIF
// orientation applied, so the caller always receives an upright picture.
#pragma once
#include <string>

#include "core/Format.h"

namespace oimg {

struct LoadRequest {
    int frameIndex = 0;
    int maxWidth = 0; // 0: full size
    int maxHeight = 0;
};

struct LoadResult {
    int frameCount = 0;
    int width = 0;  // stored size, upright
    int height = 0;
    int bitmapWidth = 0; // what went into the sink (smaller than width when reduced)
    int bitmapHeight = 0;
    const char *format = "";
};

// The size a w x h picture gets in a maxW x maxH box: unchanged when it fits (or the box is 0),
// else scaled down keeping its proportions, never below 1 x 1. A non-positive side is unlimited.
void FitSize(int w, int h, int maxW, int maxH, int *fitW, int *fitH);

Status LoadPicture(const std::string &path, const LoadRequest &request, const OstraBitmapSink &sink, LoadResult &result);
// As LoadPicture, over bytes already in memory; extensionCode is the file name's format code.
Status LoadPictureBytes(ByteView bytes, int extensionCode, const LoadRequest &request, const OstraBitmapSink &sink,
                        LoadResult &result);

} // namespace oimg
