/*
 * Keeps the last status per thread, so threads never see each other's errors.
 */
#include "core/LastError.h"

namespace oimg {

namespace {
thread_local Status t_last;
}

void SetLastError(const Status &status) { t_last = status; }
const std::string &LastErrorText() { return t_last.reason; }
ErrorCode LastErrorCode() { return t_last.code; }

} // namespace oimg
