// The picture type shared by the codec binding, the view control, the banner and the slideshow:
// 24 bits per pixel (blue, green, red), rows top to bottom, each row padded to 4 bytes.
#pragma once
#include <QImage>
#include <cstdint>
#include <memory>
#include <mutex>

namespace ostra {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height) { SetSize(width, height); }
    Bitmap(const Bitmap &other);
    Bitmap &operator=(const Bitmap &other);
    Bitmap(Bitmap &&other) noexcept;
    Bitmap &operator=(Bitmap &&other) noexcept;

    static int StrideFor(int width) { return (width * 3 + 3) & ~3; }

    // Resizes to width x height; the content is undefined afterwards (zeroed when it grows).
    // A size that is not positive empties the bitmap. Returns false when memory is refused.
    bool SetSize(int width, int height);
    void Clear() { SetSize(0, 0); }
    void Fill(uint8_t b, uint8_t g, uint8_t r);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return stride_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    uint8_t *Bits() { return data_.get(); }
    const uint8_t *Bits() const { return data_.get(); }
    uint8_t *ScanLine(int y) { return data_.get() + static_cast<size_t>(y) * stride_; }
    const uint8_t *ScanLine(int y) const { return data_.get() + static_cast<size_t>(y) * stride_; }

    // The canvas lock: held by whoever writes the pixels from another thread (decodes) and by
    // the painter while it reads them.
    std::recursive_mutex &CanvasLock() const { return *lock_; }

    // A QImage over the same memory, no copy; valid until the bitmap is resized or destroyed.
    QImage AsQImage() const;
    // A deep copy into a bitmap of ours (any QImage format).
    static Bitmap FromQImage(const QImage &image);

private:
    int width_ = 0, height_ = 0, stride_ = 0;
    size_t capacity_ = 0;
    std::unique_ptr<uint8_t[]> data_;
    std::unique_ptr<std::recursive_mutex> lock_ = std::make_unique<std::recursive_mutex>();
};

} // namespace ostra
