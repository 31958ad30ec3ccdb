// Fuzzes the QOI reader.
#include "LongTailFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return longtail_fuzz::Run(oimg::kQoiReader, data, size);
}
