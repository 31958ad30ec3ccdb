/*
 * Decodes a picture file or byte range into a bitmap that the caller allocates through
 * OstraBitmapSink, trying candidate readers in turn. Each attempt gets a fresh DecodeInfo and
 * SinkTarget. The reader calls Begin for its output buffer. After the reader succeeds, Finish fits
 * the result to the requested box, turns it upright by the EXIF orientation and converts its
 * colour. Begin chooses between the caller's bitmap and a temporary buffer, and Finish works from
 * the state Begin left.
 */
#include "core/Loader.h"

#include <algorithm>
#include <memory>
#include <new>

#include "AreaResample.h"
#include "core/Abort.h"
#include "core/ColorManagement.h"
#include "core/FileIo.h"
#include "core/FormatCodes.h"
#include "core/Orientation.h"

namespace oimg {

namespace {

// Rows hold 3 bytes per pixel, padded to a multiple of 4: w = 5 gives 15 bytes, rounded up to 16.
int StrideOf(int w) { return (w * 3 + 3) & ~3; }

std::unique_ptr<uint8_t[]> AllocPixels(int w, int h, int *stride)
{
    *stride = StrideOf(w);
    // With nothrow new, failure gives a null pointer rather than an exception, while *stride is
    // still set.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(*stride) * static_cast<size_t>(h)]);
}

// Hands the reader the caller's own bitmap when the decoded picture needs nothing more;
// otherwise one temporary that is reduced and turned upright into the caller's bitmap at the end.
class SinkTarget final : public Target {
public:
    // The target holds references only, so sink, request and info must outlive it; info is the
    // same object the reader fills during Decode.
    SinkTarget(const OstraBitmapSink &sink, const LoadRequest &request, const DecodeInfo &info)
        : sink_(sink), request_(request), info_(info) {}

    uint8_t *Begin(int w, int h, int *stride) override
    {
        // Oversize dimensions are refused before any buffer is allocated.
        if (!CheckDimensions(w, h)) return nullptr;
        temp_.reset();
        began_ = true;
        w_ = w;
        h_ = h;
        // Orientation and stored size are read from info at the time of the call, so only what the
        // reader has filled in by then counts; an out-of-range orientation is treated as 1.
        orientation_ = IsValidOrientation(info_.orientation) ? info_.orientation : 1;
        const bool swap = SwapsSides(orientation_);
        // The box applies to the upright stored picture; a reader that decoded smaller than the
        // fit (it should not) is never enlarged.
        int storedW = info_.width > 0 ? info_.width : w, storedH = info_.height > 0 ? info_.height : h;
        if (swap) std::swap(storedW, storedH);
        const int decodedW = swap ? h : w, decodedH = swap ? w : h;
        // Example: a stored 4000 x 3000 picture with orientation 6 is 3000 x 4000 upright. In an
        // 800 x 800 box its height decides, giving 600 x 800, so a full-size decode needs a
        // reduction.
        FitSize(storedW, storedH, request_.maxWidth, request_.maxHeight, &finalW_, &finalH_);
        // A reader that decoded to 500 x 375 when the fit asks for 800 x 600 is refitted from its
        // own size, which already fits, so it stays 500 x 375.
        if (finalW_ > decodedW || finalH_ > decodedH)
            FitSize(decodedW, decodedH, request_.maxWidth, request_.maxHeight, &finalW_, &finalH_);
        const bool reduce = finalW_ != decodedW || finalH_ != decodedH;
        if (!reduce && !swap) {
            // Straight into the caller's bitmap; flips are done there in place afterwards.
            direct_ = sink_.Allocate ? sink_.Allocate(sink_.owner, w, h, stride) : nullptr;
            // A missing Allocate callback, or a stride narrower than a row, marks the target
            // refused. LoadPictureBytes then reports the caller's failure to supply memory when
            // the reader returns OutOfMemory.
            if (!direct_ || *stride < w * 3) { direct_ = nullptr; refused_ = true; return nullptr; }
            directStride_ = *stride;
            return direct_;
        }
        direct_ = nullptr;
        // The temporary buffer has the full decoded size even when reducing; Finish does the
        // reduction and turning later.
        temp_ = AllocPixels(w, h, &tempStride_);
        if (!temp_) return nullptr;
        *stride = tempStride_;
        return temp_.get();
    }

    bool Aborted() override { return AbortRequested(); }

    // Completes the picture in the caller's bitmap after the reader succeeded.
    Status Finish(LoadResult &result)
    {
        if (!began_) return Status::Fail(ErrorCode::Corrupt, "图片中没有可显示的内容");
        result.bitmapWidth = finalW_;
        result.bitmapHeight = finalH_;
        if (direct_) {
            // The direct path arises only for orientations 1 to 4, which ApplyOrientationInPlace
            // handles without changing size.
            ApplyOrientationInPlace(direct_, w_, h_, directStride_, orientation_);
            ManageColour(direct_, w_, h_, directStride_);
            return Status::Ok();
        }
        if (!temp_) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
        const bool swap = SwapsSides(orientation_);
        // Reduced size in stored orientation.
        const int rw = swap ? finalH_ : finalW_, rh = swap ? finalW_ : finalH_;
        const uint8_t *src = temp_.get();
        int srcStride = tempStride_;
        std::unique_ptr<uint8_t[]> reduced;
        // Reducing before turning lets ApplyOrientation work on the smaller picture, and the
        // full-size temporary is freed before the caller's bitmap is allocated, which lowers peak
        // memory.
        if (orientation_ != 1 && (rw != w_ || rh != h_)) {
            reduced = AllocPixels(rw, rh, &srcStride);
            if (!reduced) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
            ostra::AreaResample24(temp_.get(), w_, h_, tempStride_, reduced.get(), rw, rh, srcStride);
            src = reduced.get();
            temp_.reset();
        }
        int stride = 0;
        uint8_t *out = sink_.Allocate ? sink_.Allocate(sink_.owner, finalW_, finalH_, &stride) : nullptr;
        if (!out || stride < finalW_ * 3) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存（" + std::to_string(finalW_) + "×" + std::to_string(finalH_) + "）");
        // With orientation 1 this path is reached only when reducing, so one resample writes the
        // result straight into the sink.
        if (orientation_ == 1)
            ostra::AreaResample24(src, w_, h_, srcStride, out, finalW_, finalH_, stride);
        else
            ApplyOrientation(src, rw, rh, srcStride, out, stride, orientation_);
        ManageColour(out, finalW_, finalH_, stride);
        return Status::Ok();
    }

    // On the final (reduced) picture, so the cost follows the shown size.
    void ManageColour(uint8_t *bits, int w, int h, int stride)
    {
        if (ColorManagementEnabled()) ConvertToSrgb(info_.iccProfile, bits, w, h, stride);
    }

    bool Refused() const { return refused_; }
    bool Began() const { return began_; }

private:
    const OstraBitmapSink &sink_;
    const LoadRequest &request_;
    const DecodeInfo &info_;
    bool began_ = false, refused_ = false;
    int w_ = 0, h_ = 0, orientation_ = 1, finalW_ = 0, finalH_ = 0;
    uint8_t *direct_ = nullptr;
    int directStride_ = 0;
    std::unique_ptr<uint8_t[]> temp_;
    int tempStride_ = 0;
};

} // namespace

// Aspect ratios are compared by cross-multiplying in 64 bits, and the other side is then scaled
// with rounding. Example: 10000 x 1 in a 100 x 100 box is bound by width, giving 100 x max(1, (100
// + 5000) / 10000) = 100 x 1.
void FitSize(int w, int h, int maxW, int maxH, int *fitW, int *fitH)
{
    *fitW = w;
    *fitH = h;
    if (w <= 0 || h <= 0) return;
    const int64_t mw = maxW > 0 ? maxW : INT32_MAX, mh = maxH > 0 ? maxH : INT32_MAX;
    if (w <= mw && h <= mh) return;
    if (static_cast<int64_t>(w) * mh <= static_cast<int64_t>(h) * mw) { // height decides
        *fitH = static_cast<int>(mh);
        *fitW = static_cast<int>(std::max<int64_t>(1, (static_cast<int64_t>(w) * mh + h / 2) / h));
    } else {
        *fitW = static_cast<int>(mw);
        *fitH = static_cast<int>(std::max<int64_t>(1, (static_cast<int64_t>(h) * mw + w / 2) / w));
    }
}

Status LoadPictureBytes(ByteView bytes, int extensionCode, const LoadRequest &request, const OstraBitmapSink &sink,
                        LoadResult &result)
{
    result = LoadResult{};
    if (extensionCode == ostra::imfFlash) return Status::Fail(ErrorCode::Unsupported, "Flash 动画不作为图片解码");
    if (!bytes.data || bytes.size == 0) return Status::Fail(ErrorCode::Corrupt, "文件是空的");
    if (request.frameIndex < 0) return Status::Fail(ErrorCode::NoSuchFrame, "帧序号无效");
    const std::vector<const Reader *> readers = CandidateReaders(bytes.data, bytes.size, extensionCode);
    if (readers.empty()) return Status::Fail(ErrorCode::UnknownFormat, "无法识别的图片格式");
    if (AbortRequested()) return Status::Fail(ErrorCode::Aborted, "已取消");

    DecodeRequest dr;
    dr.frameIndex = request.frameIndex;
    // Negative box sides are clamped to 0, which means unlimited.
    dr.maxWidth = std::max(0, request.maxWidth);
    dr.maxHeight = std::max(0, request.maxHeight);
    Status first;
    for (const Reader *reader : readers) {
        DecodeInfo info;
        SinkTarget target(sink, request, info);
        Status s;
        try {
            s = reader->Decode(bytes, dr, target, info);
        } catch (const std::bad_alloc &) {
            s = Status::Fail(ErrorCode::OutOfMemory, "内存不足");
        } catch (const std::exception &e) {
            s = Status::Fail(ErrorCode::Corrupt, std::string(reader->name) + " 数据损坏：" + e.what());
        }
        if (!s) {
            if (target.Refused() && s.code == ErrorCode::OutOfMemory) s.reason = "调用方无法提供位图内存";
            // The earliest failure is the one returned when every reader gives up.
            if (first.ok()) first = s;
            // Another reader may know the file when this one gave up on its header.
            if (!target.Began() && (s.code == ErrorCode::Unsupported || s.code == ErrorCode::Corrupt)) continue;
            // Any other code, or a failure after Begin, ends the search at once.
            return s;
        }
        result.format = reader->name;
        s = target.Finish(result);
        if (!s) return s;
        // frameCount is at least 1 even if the reader left it 0, and width and height are reported
        // upright, swapped for orientations 5 to 8.
        result.frameCount = std::max(1, info.frameCount);
        const bool swap = SwapsSides(IsValidOrientation(info.orientation) ? info.orientation : 1);
        result.width = swap ? info.height : info.width;
        result.height = swap ? info.width : info.height;
        if (result.width <= 0 || result.height <= 0) { // a reader that left the size out
            result.width = result.bitmapWidth;
            result.height = result.bitmapHeight;
        }
        return Status::Ok();
    }
    return first;
}

Status LoadPicture(const std::string &path, const LoadRequest &request, const OstraBitmapSink &sink, LoadResult &result)
{
    result = LoadResult{};
    // Flash is rejected by file name before the file is opened.
    const int code = FormatCodeForPath(path);
    if (code == ostra::imfFlash) return Status::Fail(ErrorCode::Unsupported, "Flash 动画不作为图片解码");
    MappedFile file;
    Status s = file.Open(path);
    if (!s) return s;
    s = LoadPictureBytes(file.View(), code, request, sink, result);
    // A file that shrank while mapped overrides the decode status, even a success.
    if (file.Shrunk()) return MappedFile::ShrunkError(path);
    return s;
}

} // namespace oimg
