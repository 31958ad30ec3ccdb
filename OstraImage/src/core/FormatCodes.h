// The program's picture format codes (0..20) from a file name's extension, as the library needs
// them for dispatch when the first bytes are not conclusive.
#pragma once
#include <string>

namespace oimg {

enum FormatCode {
    kFmtNone = 0, kFmtBmp = 1, kFmtGif = 2, kFmtJpeg = 3, kFmtPng = 4, kFmtTga = 5, kFmtPcx = 6,
    kFmtTiff = 7, kFmtCur = 8, kFmtPnm = 9, kFmtWbmp = 10, kFmtDcx = 11, kFmtRaw = 12, kFmtSgi = 13,
    kFmtPcd = 14, kFmtPsd = 15, kFmtPsp = 16, kFmtWmf = 17, kFmtEmf = 18, kFmtIco = 19, kFmtSwf = 20,
};

// The extension from the last "." of the file part, lower-cased ASCII, with the dot; "" if none.
std::string LowerExtension(const std::string &path);
int FormatCodeForExtension(const std::string &lowerExtension);
inline int FormatCodeForPath(const std::string &path) { return FormatCodeForExtension(LowerExtension(path)); }

} // namespace oimg
