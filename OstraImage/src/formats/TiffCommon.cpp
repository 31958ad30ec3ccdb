/*
 * Connects libtiff's client I/O callbacks to a Memory record. Reading walks a borrowed byte range;
 * writing grows a caller's vector; both share one position field. OpenForReading or OpenForWriting
 * fills the record, then Open installs per-handle error and warning hooks and a cap on single
 * allocations. Every callback receives the same Memory as its handle, so the record must outlive
 * the TIFF handle.
 */
#include "formats/TiffCommon.h"

#include <algorithm>
#include <cstring>

namespace oimg::tiff {

namespace {

tmsize_t Read(thandle_t h, void *buf, tmsize_t n)
{
    auto *m = static_cast<Memory *>(h);
    // Returns 0 at or past the end, which libtiff sees as a short read.
    if (!m->data || n <= 0 || m->pos >= m->size) return 0;
    // Copies no more than what remains after pos.
    const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return static_cast<tmsize_t>(k);
}

tmsize_t Write(thandle_t h, void *buf, tmsize_t n)
{
    auto *m = static_cast<Memory *>(h);
    if (!m->out || n < 0) return -1;
    const uint64_t end = m->pos + static_cast<uint64_t>(n);
    // A seek past the end followed by a write leaves a gap, which resize fills with zeros.
    if (end > m->out->size()) m->out->resize(end);
    std::memcpy(m->out->data() + m->pos, buf, static_cast<size_t>(n));
    m->pos = end;
    m->size = std::max<uint64_t>(m->size, end);
    return n;
}

toff_t Seek(thandle_t h, toff_t off, int whence)
{
    auto *m = static_cast<Memory *>(h);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(m->pos);
    else if (whence == SEEK_END) base = static_cast<int64_t>(m->out ? m->out->size() : m->size);
    const int64_t target = base + static_cast<int64_t>(off);
    if (target < 0) return static_cast<toff_t>(-1);
    m->pos = static_cast<uint64_t>(target);
    return static_cast<toff_t>(target);
}

int Close(thandle_t) { return 0; }

toff_t Size(thandle_t h)
{
    auto *m = static_cast<Memory *>(h);
    return m->out ? m->out->size() : m->size;
}

int Map(thandle_t h, void **base, toff_t *size)
{
    auto *m = static_cast<Memory *>(h);
    // Declines mapping when writing, so libtiff falls back to the Read and Write callbacks.
    if (!m->data) return 0;
    *base = const_cast<uint8_t *>(m->data);
    *size = m->size;
    return 1;
}

void Unmap(thandle_t, void *, toff_t) {}

int OnError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *m = static_cast<Memory *>(user);
    char text[512];
    // Messages longer than 511 characters are truncated by vsnprintf.
    std::vsnprintf(text, sizeof text, fmt, ap);
    // Keeps only the first error, which is usually the cause; later ones are often consequences of
    // it.
    if (m->error.empty()) m->error = std::string(module ? module : "") + (module ? ": " : "") + text;
    return 1;
}

// Warnings are swallowed, so nothing reaches stderr.
int OnWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

TIFF *Open(Memory &m, const char *mode)
{
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    if (!opts) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &m);
    // No single allocation beyond what the largest allowed picture needs in RGBA.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(std::min<uint64_t>(MaxPixels() * 4, 2000000000ull)));
    TIFF *t = TIFFClientOpenExt("memory", mode, &m, Read, Write, Seek, Close, Size, Map, Unmap, opts);
    TIFFOpenOptionsFree(opts);
    return t;
}

} // namespace

TIFF *OpenForReading(Memory &m, ByteView file)
{
    m.data = file.data;
    m.size = file.size;
    m.pos = 0;
    return Open(m, "r"); // mapped: libtiff reads strips straight from the file's memory
}

TIFF *OpenForWriting(Memory &m, std::vector<uint8_t> &out)
{
    // Clears the output so that a reused vector starts empty; size stays 0 until the first write.
    out.clear();
    m.out = &out;
    m.pos = 0;
    return Open(m, "w");
}

} // namespace oimg::tiff
