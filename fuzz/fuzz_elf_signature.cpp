// The ELF form of the codec library's signature check on arbitrary bytes: the section lookup
// must stay inside the buffer and report a span that does.
#include "codec/SignUtil.h"
#include "codec/SignUtilElf.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ostra::TElfSignatureSpan span;
    if (ostra::FindElfSignature(data, size, span) &&
        (span.Offset > size || span.Size > size - span.Offset))
        std::abort();
    std::vector<uint8_t> image(data, data + size);
    const int result = ostra::VerifyLibraryImage(image, ostra::BuiltInPublicKey());
    if (result != 0 && result != 1) std::abort();
    return 0;
}
