/*
 * Gives a long-tail reader its output frame and checks bitmaps handed to writers; a reader calls
 * Frame::Begin before Row or Fill, since until then the frame has no rows.
 */
#include "formats/LongTailCommon.h"

namespace oimg::lt {

Status Frame::Begin(int64_t width, int64_t height)
{
    Status s = CheckDimensions(width, height);
    if (!s) return s;
    int stride = 0;
    uint8_t *base = target_.Begin(static_cast<int>(width), static_cast<int>(height), &stride);
    // A stride shorter than three bytes per pixel is refused, so every row holds width BGR
    // triples; a width of 100 needs a stride of at least 300.
    if (!base || stride < width * 3) return Fail(ErrorCode::OutOfMemory, format_, "no storage for the picture");
    base_ = base;
    stride_ = stride;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    return Status::Ok();
}

void Frame::Fill(Bgr colour)
{
    for (int y = 0; y < height_; ++y) {
        uint8_t *row = Row(y);
        for (int x = 0; x < width_; ++x) {
            row[3 * x] = colour.b;
            row[3 * x + 1] = colour.g;
            row[3 * x + 2] = colour.r;
        }
    }
}

Status CheckBitmapView(const OstraBitmapView &bitmap, const char *format)
{
    if (!bitmap.bits || bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.stride < static_cast<int64_t>(bitmap.width) * 3)
        return Fail(ErrorCode::BadArgument, format, "no picture to save");
    return Status::Ok();
}

} // namespace oimg::lt
