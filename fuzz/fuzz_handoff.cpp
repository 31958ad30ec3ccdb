// The records that arrive through WM_COPYDATA: hand-off, host request, host close command.
// Whatever decodes must encode back to a record that decodes the same.
#include "viewer/window/uViewHandOff.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace ostra;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    if (const auto r = DecodeHandOffRecord(bytes)) {
        if (r->FileName.size() > kRecordSlotChars || r->ConfigPath.size() > kRecordSlotChars) std::abort();
        const auto again = DecodeHandOffRecord(EncodeHandOffRecord(*r));
        if (!again || again->FileName != r->FileName || again->ConfigPath != r->ConfigPath
            || again->FromArchiver != r->FromArchiver || again->HostWindow != r->HostWindow)
            std::abort();
    } else if (bytes.size() == kHandOffRecordSize) {
        std::abort();
    }

    if (const auto q = DecodeHostRequest(bytes)) {
        const auto again = DecodeHostRequest(EncodeHostRequest(*q));
        if (!again || again->FileName != q->FileName || again->Index != q->Index
            || again->ProcessId != q->ProcessId)
            std::abort();
    }
    (void)IsHostCloseCommand(bytes);
    return 0;
}
