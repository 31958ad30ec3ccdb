// The EXIF text of the properties panel, read from a whole file in memory. Whatever the file
// holds, the text must be "name=value" lines without stray breaks, and a GPS position must be
// two signed decimals with six places inside the range of latitude and longitude. The same file
// as the source of a save must give an EXIF block that fits a JPEG segment.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "exif/ExifText.h"
#include "exif/Metadata.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

void CheckDecimal(const std::string &v, double limit)
{
    const size_t start = !v.empty() && v[0] == '-' ? 1 : 0;
    const size_t dot = v.find('.');
    Check(dot != std::string::npos && dot > start && v.size() - dot == 7);
    Check(v.find_first_not_of("0123456789", start) == dot && v.find_first_not_of("0123456789", dot + 1) == std::string::npos);
    Check(std::abs(std::strtod(v.c_str(), nullptr)) <= limit);
}

// The save path reads its source by name: a scratch file, memory-backed when possible.
struct ScratchFile {
    std::string path;
    ScratchFile()
    {
        std::string name = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/ostrafuzz-exif-XXXXXX");
        const int fd = mkstemp(name.data());
        if (fd < 0) return;
        close(fd);
        path = name;
    }
    ~ScratchFile()
    {
        if (!path.empty()) unlink(path.c_str());
    }
};

void CheckCarried(const uint8_t *data, size_t size)
{
    static const ScratchFile scratch;
    const std::string &path = scratch.path;
    if (path.empty()) return;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return;
    std::vector<uint8_t> exif, icc;
    oimg::ReadCarriedMetadata(path, 640, 480, exif, icc);
    Check(exif.size() <= 65527);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text;
    oimg::GpsPosition gps;
    CheckCarried(data, size);
    const oimg::Status s = oimg::ReadExifTextFromBytes(data, size, text, gps);
    if (!s.ok()) {
        Check(!s.reason.empty() && text.empty() && !gps.valid);
        return 0;
    }
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        Check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
        const size_t eq = line.find('=');
        Check(eq != std::string_view::npos && eq > 0 && eq + 1 < line.size());
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    if (gps.valid) {
        CheckDecimal(gps.latitude, 90.0);
        CheckDecimal(gps.longitude, 180.0);
    }
    return 0;
}
