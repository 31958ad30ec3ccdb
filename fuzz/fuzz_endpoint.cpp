// The window-endpoint wire format: a request decodes only when it is exactly one well-formed
// request, and then encodes back to the same bytes.
#include "platform/WindowEndpoint.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace ostra;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const auto m = DecodeEndpointRequest(bytes)) {
        if (m->Data.size() > static_cast<qsizetype>(kEndpointMaxData)) std::abort();
        if (EncodeEndpointRequest(*m) != bytes) std::abort();
    }
    EndpointMessage header;
    if (const auto length = DecodeEndpointHeader(bytes, header))
        if (*length > kEndpointMaxData) std::abort();
    if (const auto answer = DecodeEndpointAnswer(bytes))
        if (EncodeEndpointAnswer(*answer) != bytes) std::abort();
    return 0;
}
