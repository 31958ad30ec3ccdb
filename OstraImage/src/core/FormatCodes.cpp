/*
 * Maps a file path to a small integer format code. LowerExtension isolates the lower-cased
 * extension of the last path component, and FormatCodeForExtension looks it up in a fixed table in
 * which several extensions share one code.
 */
#include "core/FormatCodes.h"

#include <utility>

namespace oimg {

std::string LowerExtension(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // Only '/' counts as a separator, so "dir.v/file" gives "" because its dot lies before the
    // slash; a trailing dot gives ".".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    // Lowering is ASCII-only: "Photo.JPG" becomes ".jpg", and bytes outside A..Z pass through
    // unchanged.
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

int FormatCodeForExtension(const std::string &ext)
{
    static const std::pair<const char *, int> kTable[] = {
        {".bmp", 1}, {".dib", 1}, {".rle", 1}, {".gif", 2}, {".jpg", 3}, {".jpeg", 3}, {".jpe", 3},
        {".jif", 3}, {".jfif", 3}, {".thm", 3}, {".tbi", 3}, {".png", 4}, {".tga", 5}, {".targa", 5},
        {".pcx", 6}, {".tif", 7}, {".tiff", 7}, {".fax", 7}, {".g3f", 7}, {".g3n", 7}, {".ppm", 9},
        {".pbm", 9}, {".pgm", 9}, {".wbmp", 10}, {".wbm", 10}, {".wmf", 17}, {".emf", 18},
        {".ico", 19}, {".cur", 8}, {".sgi", 13}, {".bw", 13}, {".rgb", 13}, {".rgba", 13},
        {".pcd", 14}, {".psd", 15}, {".pdd", 15}, {".psp", 16}, {".dcx", 11}, {".swf", 20},
        {".crw", 12}, {".cr2", 12}, {".srf", 12}, {".sr2", 12}, {".arw", 12}, {".nef", 12},
        {".nrw", 12}, {".mrw", 12}, {".orf", 12}, {".pef", 12}, {".dng", 12}, {".raf", 12},
        {".raw", 12}, {".dcr", 12}, {".kdc", 12}, {".o32", 12}, {".bay", 12}, {".x3f", 12},
        {".rw2", 12}, {".erf", 12}, {".mef", 12}, {".mos", 12}, {".fff", 12}, {".cs1", 12},
        {".3fr", 12},
    };
    // The scan compares exactly and is case-sensitive, so callers pass LowerExtension's output; an
    // unknown or empty extension yields 0.
    for (const auto &[e, code] : kTable)
        if (ext == e) return code;
    return 0;
}

} // namespace oimg
