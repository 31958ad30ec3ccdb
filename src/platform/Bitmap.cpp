/*
 * Implements Bitmap's storage. SetSize owns the buffer and only grows it, the copy operations
 * reuse that buffer through SetSize, and the QImage conversions map the blue-green-red rows to
 * Format_BGR888.
 */
#include "platform/Bitmap.h"

#include <cstring>
#include <new>

namespace ostra {

Bitmap::Bitmap(const Bitmap &other) { *this = other; }

Bitmap &Bitmap::operator=(const Bitmap &other)
{
    if (this == &other) return *this;
    // When memory is refused, SetSize leaves this bitmap empty and the copy stops there. An empty
    // source also empties this one and skips the memcpy.
    if (!SetSize(other.width_, other.height_)) return *this;
    if (!Empty()) std::memcpy(data_.get(), other.data_.get(), static_cast<size_t>(stride_) * height_);
    return *this;
}

Bitmap::Bitmap(Bitmap &&other) noexcept { *this = std::move(other); }

Bitmap &Bitmap::operator=(Bitmap &&other) noexcept
{
    if (this == &other) return *this;
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    capacity_ = other.capacity_;
    data_ = std::move(other.data_);
    // The lock is not moved: each bitmap keeps its own. The moved-from bitmap is left empty with
    // no buffer.
    other.width_ = other.height_ = other.stride_ = 0;
    other.capacity_ = 0;
    return *this;
}

bool Bitmap::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        width_ = height_ = stride_ = 0;
        return true;
    }
    const int stride = StrideFor(width);
    const size_t need = static_cast<size_t>(stride) * static_cast<size_t>(height);
    // The buffer is kept when the new size fits, so shrinking never frees memory. Example: width 5
    // gives a stride of (15 + 3) & ~3 = 16 bytes.
    if (need > capacity_) {
        std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[need]());
        if (!fresh) {
            width_ = height_ = stride_ = 0;
            return false;
        }
        data_ = std::move(fresh);
        capacity_ = need;
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
    return true;
}

void Bitmap::Fill(uint8_t b, uint8_t g, uint8_t r)
{
    for (int y = 0; y < height_; ++y) {
        uint8_t *p = ScanLine(y);
        for (int x = 0; x < width_; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

QImage Bitmap::AsQImage() const
{
    if (Empty()) return QImage();
    // The stride is passed so that Qt skips each row's padding bytes.
    return QImage(data_.get(), width_, height_, stride_, QImage::Format_BGR888);
}

Bitmap Bitmap::FromQImage(const QImage &image)
{
    Bitmap out;
    if (image.isNull()) return out;
    const QImage src = image.convertToFormat(QImage::Format_BGR888);
    if (!out.SetSize(src.width(), src.height())) return out;
    const size_t rowBytes = static_cast<size_t>(src.width()) * 3;
    for (int y = 0; y < src.height(); ++y) std::memcpy(out.ScanLine(y), src.constScanLine(y), rowBytes);
    return out;
}

} // namespace ostra
