// Conversions between the UTF-16 names of the C interface and the UTF-8 the library uses.
#pragma once
#include <string>

#include "OstraImageApi.h"

namespace oimg {

// Zero-terminated UTF-16 to UTF-8; unpaired surrogates become U+FFFD. Null gives "".
std::string Utf16ToUtf8(const OstraChar *text);
std::u16string Utf8ToUtf16(const std::string &text);

} // namespace oimg
