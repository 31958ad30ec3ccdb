// Reading a whole file (memory mapped) and replacing a file atomically.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Format.h"

namespace oimg {

// A read-only view of a whole regular file: mapped when possible, read into memory otherwise.
// Special files (FIFOs, devices) are refused without blocking. When the file is shortened while
// mapped, the pages past its new end read as zeros and Shrunk() turns true: callers that read the
// view must then treat the result as a failed read.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    Status Open(const std::string &path);
    ByteView View() const { return {data_, size_}; }
    bool Shrunk() const;
    // The failure to report when Shrunk() is true.
    static Status ShrunkError(const std::string &path);

private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    void *mapping_ = nullptr;
    int guard_ = -1;
    std::vector<uint8_t> copy_;
};

struct ReplaceOptions {
    bool keepTimes = false; // give the new file the old one's access and modification times
};

// Writes bytes to a temporary file in the target's folder, flushes it, and renames it over the
// target; the target is untouched unless everything succeeded. An existing target's permission
// bits are kept.
// Temporaries are named ".<name>.ostra-tmp.XXXXXX" and locked (flock) while written; before each
// save the folder's temporaries of ours that nobody holds and that have not changed for a minute
// (left by a writer that was killed) are removed.
void RemoveStaleTemporaries(const std::string &folder);
Status ReplaceFileAtomically(const std::string &path, const uint8_t *data, size_t size,
                             const ReplaceOptions &options = {});

// Reads a whole regular file (special files are refused without blocking).
Status ReadWholeFile(const std::string &path, std::vector<uint8_t> &out);
// Reads an open file from its current position to its end.
Status ReadOpenFile(int fd, const std::string &path, std::vector<uint8_t> &out);

} // namespace oimg
