// The EXIF lines the program's properties panel shows: "中文名=value", CR LF between lines, and the
// GPS position as signed decimal degrees.
#pragma once
#include <string>

#include "core/Format.h"

namespace oimg {

struct GpsPosition {
    bool valid = false;
    std::string latitude;  // "31.230416"
    std::string longitude; // "-121.473701"
};

// Through Exiv2, for any format it reads (JPEG, TIFF, most camera raw formats, PNG, WebP, HEIF,
// AVIF, JPEG XL); a HEIF or AVIF EXIF item Exiv2 misses is read through libheif.
// Fails with a reason when the file cannot be read; an empty text means "no EXIF".
Status ReadExifText(const std::string &path, std::string &text, GpsPosition &gps);
// From EXIF bytes already in memory (a whole file); what the above does after reading the file.
Status ReadExifTextFromBytes(const uint8_t *data, size_t size, std::string &text, GpsPosition &gps);

// Camera raw: the EXIF text when Exiv2 knows the format, else what LibRaw reads from the file's
// own structures.
Status ReadRawExifText(const std::string &path, std::string &text, GpsPosition &gps);

// Degrees, minutes and seconds from the text form some phones store instead of rationals:
// "52,00000,50,00000,34,01180" (decimal commas) or "52,50,34.0118"; false unless well formed.
bool GpsPartsFromText(const std::string &text, double (&parts)[3]);

// Degrees, minutes, seconds and a reference letter ("N", "S", "E", "W") to a signed decimal text
// with six decimals; false when a part is not a usable number or out of range.
bool GpsToDecimal(double degrees, double minutes, double seconds, char ref, bool latitude, std::string &out);

} // namespace oimg
