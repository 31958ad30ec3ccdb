// libjpeg error handling shared by the JPEG reader and writer: errors leave through longjmp
// with the library's message kept, and an abort request leaves the same way.
#pragma once
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <string>

namespace oimg::jpeg {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool aborted;
};

inline void ErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

inline void SilentMessage(j_common_ptr, int) {} // corrupt-data warnings: show what decodes

inline void Install(ErrorManager &err, j_common_ptr)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = SilentMessage;
    err.message[0] = 0;
    err.aborted = false;
}

} // namespace oimg::jpeg
