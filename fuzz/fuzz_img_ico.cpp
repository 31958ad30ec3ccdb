// Fuzzes the icon and cursor readers (one directory format, two type codes).
#include "LongTailFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    longtail_fuzz::Run(oimg::kIcoReader, data, size);
    return longtail_fuzz::Run(oimg::kCurReader, data, size);
}
