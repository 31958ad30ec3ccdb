// The reason of the last failed call on this thread, as OstraGetLastError reports it.
#pragma once
#include <string>

#include "core/Format.h"

namespace oimg {

void SetLastError(const Status &status); // an ok status clears it
const std::string &LastErrorText();
ErrorCode LastErrorCode();

} // namespace oimg
