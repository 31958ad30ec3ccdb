// The public half of the key pair that signs OstraImage.so. The header is generated at build
// time from the signing key (OSTRA_SIGNING_KEY) by tools/sign, so the program always holds the
// key that matches the one its library was signed with.
#include "codec/SignUtil.h"

#include "OstraSigningKey.h"

namespace ostra {

static_assert(sizeof kOstraSigningPublicKey == 258, "the key record is 258 bytes");

const uint8_t *BuiltInPublicKey() { return kOstraSigningPublicKey; }

} // namespace ostra
