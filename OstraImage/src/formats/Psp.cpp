// Paint Shop Pro pictures are recognised but not decoded: their layers need compositing that we
// do not do. The reader fails with Unsupported and says so, instead of passing them to another
// reader.
#include "formats/LongTailCommon.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "PSP";
const char kSignature[] = "Paint Shop Pro Image File\n\x1a";

bool SniffPsp(const uint8_t *data, size_t size)
{
    return size >= sizeof kSignature - 1 && std::memcmp(data, kSignature, sizeof kSignature - 1) == 0;
}

Status DecodePsp(ByteView file, const DecodeRequest &, Target &, DecodeInfo &)
{
    if (!SniffPsp(file.data, file.size)) return Corrupt(kName, "Paint Shop Pro signature is missing");
    return Unsupported(kName, "Paint Shop Pro pictures are not supported");
}

} // namespace

const Reader kPspReader = {kName, 16, SniffPsp, DecodePsp};

} // namespace oimg
