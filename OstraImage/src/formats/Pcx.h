// One PCX picture, shared by PCX files and the pages of DCX files.
#pragma once
#include "formats/LongTailCommon.h"

namespace oimg::lt {

bool LooksLikePcx(const uint8_t *data, size_t size);
// Decodes the PCX picture that fills `page` (its 256-colour palette, if any, ends the page).
// `format` names the container in reasons. Fills info's size; the caller sets frameCount.
Status DecodePcxPage(Bytes page, Target &target, DecodeInfo &info, const char *format);

} // namespace oimg::lt
