// The picture format codes and the extension table, shared by the program and OstraImage.so so
// that both classify a file name the same way. A new format is one row here (and its reader).
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace ostra {

// The format codes cross the library boundary as plain ints (MyFindFileFormat); the values are
// fixed, new formats take the next free number.
enum TImageFormat : int {
    imfNone = 0,
    imfBmp = 1,
    imfGif = 2,
    imfJpeg = 3,
    imfPng = 4,
    imfTga = 5,
    imfPcx = 6,
    imfTiff = 7,
    imfCur = 8,
    imfPnm = 9,
    imfWbmp = 10,
    imfDcx = 11,
    imfRaw = 12,
    imfSgi = 13,
    imfPcd = 14,
    imfPsd = 15,
    imfPsp = 16,
    imfWmf = 17,
    imfEmf = 18,
    imfIco = 19,
    imfFlash = 20, // shown by the program's Flash frame, never decoded
    imfWebp = 21,
    imfHeif = 22,
    imfAvif = 23,
    imfJxl = 24,
    imfQoi = 25,
    imfApng = 26, // ".apng"; an animated ".png" keeps imfPng
};

struct TImageFormatRow {
    TImageFormat Format;
    std::string_view Extensions; // lower-case, each with its dot, separated by single spaces
    bool CanSave;                // the save command may write this format
    // Formats added after the first twenty have no fixed open-dialog text: theirs is made from
    // this name and the extensions; Common ones also join the dialog's first, default filter.
    std::string_view FilterName = {};
    bool Common = false;
};

// In lookup order: the first row listing an extension wins. ".raw" is only in the last row.
inline constexpr std::array kImageFormats{
    TImageFormatRow{imfBmp, ".bmp .dib .rle", true},
    TImageFormatRow{imfGif, ".gif", true},
    TImageFormatRow{imfJpeg, ".jpg .jpeg .jpe .jif .jfif .thm .tbi", true},
    TImageFormatRow{imfPng, ".png", true},
    TImageFormatRow{imfTga, ".tga .targa", true},
    TImageFormatRow{imfPcx, ".pcx", true},
    TImageFormatRow{imfTiff, ".tif .tiff .fax .g3f .g3n", true},
    TImageFormatRow{imfPnm, ".ppm .pbm .pgm", true},
    TImageFormatRow{imfWbmp, ".wbmp .wbm", false},
    TImageFormatRow{imfWmf, ".wmf", true},
    TImageFormatRow{imfEmf, ".emf", true},
    TImageFormatRow{imfIco, ".ico", true},
    TImageFormatRow{imfCur, ".cur", false},
    TImageFormatRow{imfSgi, ".sgi .bw .rgb .rgba", false},
    TImageFormatRow{imfPcd, ".pcd", false},
    TImageFormatRow{imfPsd, ".psd .pdd", false},
    TImageFormatRow{imfPsp, ".psp", false},
    TImageFormatRow{imfDcx, ".dcx", false},
    TImageFormatRow{imfFlash, ".swf", false},
    TImageFormatRow{imfWebp, ".webp", false, "WebP 图片", true},
    TImageFormatRow{imfHeif, ".heic .heif .hif", false, "HEIF 图片", true},
    TImageFormatRow{imfAvif, ".avif", false, "AVIF 图片", true},
    TImageFormatRow{imfJxl, ".jxl", false, "JPEG XL 图片", true},
    TImageFormatRow{imfQoi, ".qoi", false, "QOI 图片", false},
    TImageFormatRow{imfApng, ".apng", false, "APNG 动画", false},
    TImageFormatRow{imfRaw,
                    ".crw .cr2 .srf .sr2 .arw .nef .nrw .mrw .orf .pef .dng .raf .raw .dcr .kdc "
                    ".o32 .bay .x3f .rw2 .erf .mef .mos .fff .cs1 .3fr",
                    false},
};

// True when the space-separated list holds ext as a whole item.
constexpr bool ExtensionListHas(std::string_view list, std::string_view ext)
{
    while (!list.empty()) {
        const size_t space = list.find(' ');
        if (list.substr(0, space) == ext) return true;
        if (space == std::string_view::npos) break;
        list.remove_prefix(space + 1);
    }
    return false;
}

// The format of a lower-case extension with its dot (".jpg"); imfNone when no row lists it.
constexpr TImageFormat ImageFormatOfExtension(std::string_view lowerExt)
{
    if (lowerExt.size() < 2 || lowerExt.front() != '.') return imfNone;
    for (const TImageFormatRow &row : kImageFormats)
        if (ExtensionListHas(row.Extensions, lowerExt)) return row.Format;
    return imfNone;
}

// The format of a file name by its extension, the text from the last "." of the name part, with
// ASCII letters compared without case; imfNone when there is none or no row lists it.
constexpr TImageFormat ImageFormatOfName(std::string_view name)
{
    const size_t cut = name.find_last_of("./");
    if (cut == std::string_view::npos || name[cut] != '.') return imfNone;
    const std::string_view ext = name.substr(cut);
    char lower[16]{};
    if (ext.size() > sizeof lower) return imfNone; // longer than any listed extension
    for (size_t i = 0; i < ext.size(); ++i)
        lower[i] = ext[i] >= 'A' && ext[i] <= 'Z' ? char(ext[i] - 'A' + 'a') : ext[i];
    return ImageFormatOfExtension(std::string_view(lower, ext.size()));
}

constexpr bool CanSaveImageFormat(TImageFormat format)
{
    for (const TImageFormatRow &row : kImageFormats)
        if (row.Format == format) return row.CanSave;
    return false;
}

static_assert(ImageFormatOfName("PHOTO.JPG") == imfJpeg && ImageFormatOfName("a.jpg.txt") == imfNone &&
              ImageFormatOfName("/dir.jpg/file") == imfNone && ImageFormatOfName("x.raw") == imfRaw);

} // namespace ostra
