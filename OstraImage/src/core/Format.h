// What every reader and writer of the codec library implements, and the table that holds them.
// Readers and writers live one format per file under formats/ and register themselves in
// core/Registry.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OstraFormats.h"
#include "OstraImageApi.h"

namespace oimg {

enum class ErrorCode {
    None = 0,
    OpenFailed,    // the file cannot be opened or read
    UnknownFormat, // no reader recognises the bytes
    Corrupt,       // the bytes break the format's rules (truncated, bad offsets, ...)
    Unsupported,   // a valid file using a feature we do not read
    TooLarge,      // dimensions or memory beyond the library's limits
    Aborted,       // the program asked the decode to stop
    OutOfMemory,   // the caller refused storage or allocation failed
    NoSuchFrame,   // frame index beyond the frame count
    WriteFailed,   // the target cannot be written
    BadArgument,
    NotFound,      // the file does not exist
    Truncated,     // the file ends before the picture does
};

// An outcome with a reason a caller or a test can read.
struct Status {
    ErrorCode code = ErrorCode::None;
    std::string reason;

    static Status Ok() { return {}; }
    static Status Fail(ErrorCode c, std::string why) { return {c, std::move(why)}; }
    bool ok() const { return code == ErrorCode::None; }
    explicit operator bool() const { return ok(); }
};

// The whole input file (memory mapped or read); readers must check every offset against size.
struct ByteView {
    const uint8_t *data = nullptr;
    size_t size = 0;
};

// Upper bound on decoded pixels (width * height) of any single picture or frame.
constexpr uint64_t kMaxPixels = 400ull * 1000 * 1000;
// Upper bound on one side of a picture (keeps strides and offsets far from int overflow).
constexpr int64_t kMaxSide = 1 << 20;
// Validates dimensions read from a file: positive, each side within kMaxSide, the pixel count
// within MaxPixels(). Fails with TooLarge or Corrupt and a reason.
Status CheckDimensions(int64_t width, int64_t height);
// The pixel limit in force: kMaxPixels unless lowered (fuzzers lower it to stay within memory).
uint64_t MaxPixels();
void SetMaxPixels(uint64_t limit);
// Working memory a reader may take beside the target bitmap (whole-image coefficient buffers and
// the like): less when the caller asked for a reduced picture, so a thumbnail of a file that only
// claims a huge size fails fast instead of taking gigabytes.
struct DecodeRequest;
uint64_t WorkingMemoryLimit(const DecodeRequest &request);

// Where a reader puts the picture: Begin gives storage for width x height 24-bit BGR rows (top
// to bottom) and the distance between rows, or null (the reader then fails with OutOfMemory).
// The reader fills DecodeInfo's stored size and orientation before calling Begin and its frame
// count by the time it returns, and writes every row. Begin's size may be smaller than the stored size when the reader used the
// request's box (JPEG DCT scaling, a raw preview). Aborted() is cheap and is asked every few
// rows; when it returns true the reader stops with ErrorCode::Aborted.
class Target {
public:
    virtual ~Target() = default;
    virtual uint8_t *Begin(int width, int height, int *stride) = 0;
    virtual bool Aborted() = 0;
};

struct DecodeRequest {
    int frameIndex = 0;
    // The box the caller will show the picture in; 0 means full size. A reader may use it to
    // decode smaller (JPEG DCT scaling, a camera's embedded preview) as long as the result still
    // covers the box; the library reduces the rest of the way.
    int maxWidth = 0;
    int maxHeight = 0;
};

struct DecodeInfo {
    int frameCount = 1;
    int width = 0;  // stored size of the frame (before any reduction, before orientation)
    int height = 0;
    int orientation = 1; // EXIF orientation 1..8 the pixels still need; 1 = already upright
    std::vector<uint8_t> iccProfile; // the pixels' colour space when the file embeds one (RGB)
};

struct Reader {
    const char *name;  // "JPEG", "PCX", ...
    int formatCode;    // the format code (ostra::TImageFormat) this reader serves
    // True when the first bytes are this format's. `size` may be smaller than the file.
    bool (*Sniff)(const uint8_t *data, size_t size);
    Status (*Decode)(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info);
};

struct EncodeOptions {
    int quality = 0;                  // the per-format value of the program's save command
    std::vector<uint8_t> exif;        // raw EXIF (TIFF header onward) to carry over, may be empty
    std::vector<uint8_t> iccProfile;  // colour profile to carry over, may be empty
};

struct Writer {
    const char *name;
    const char *const *extensions; // lower-case, with the dot, ending with nullptr
    Status (*Encode)(const OstraBitmapView &bitmap, const EncodeOptions &options, std::vector<uint8_t> &out);
};

// The registry (core/Registry.cpp).
const std::vector<Reader> &Readers();
const std::vector<Writer> &Writers();
// The reader for the extension's format code when its Sniff accepts the bytes (so a raw file,
// which looks like TIFF, goes to the raw reader); else the first reader whose Sniff accepts them;
// else the extension's reader (formats without a signature); else null.
const Reader *FindReader(const uint8_t *head, size_t size, int extensionFormatCode);
// Every reader that may take the bytes, in the order above (FindReader is the first of them):
// when the first fails on the header, the next may still read the file (a DNG named .tif).
std::vector<const Reader *> CandidateReaders(const uint8_t *head, size_t size, int extensionFormatCode);
const Writer *FindWriterForExtension(const std::string &lowerExtension);

} // namespace oimg
