// The PE walk of the codec library's signature check on arbitrary bytes: any input must give
// 0 or 1 without reading outside the buffer.
#include "codec/SignUtil.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 4 && data[0] == 0x7F && data[1] == 'E') return 0; // the ELF target covers those
    std::vector<uint8_t> image(data, data + size);
    const int result = ostra::VerifyLibraryImage(image, ostra::BuiltInPublicKey());
    if (result != 0 && result != 1) std::abort();
    return 0;
}
