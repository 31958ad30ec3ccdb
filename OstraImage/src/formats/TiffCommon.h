// libtiff over memory: a read-only view of the file, or a growing buffer for writing, with the
// library's messages captured per handle instead of printed.
#pragma once
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Format.h"

namespace oimg::tiff {

struct Memory {
    const uint8_t *data = nullptr; // reading
    std::vector<uint8_t> *out = nullptr; // writing
    uint64_t size = 0;
    uint64_t pos = 0;
    std::string error;
};

TIFF *OpenForReading(Memory &m, ByteView file);
TIFF *OpenForWriting(Memory &m, std::vector<uint8_t> &out);

} // namespace oimg::tiff
