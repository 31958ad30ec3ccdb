/*
 * Builds synthetic pictures and compares them byte by byte over the visible channels, ignoring row
 * padding. It also runs a file through oimg::LoadPicture into a Picture, whose sink resizes the
 * picture to whatever size the decoder asks for. To make fixtures, MakeExif writes an EXIF block
 * through Exiv2 and EncodeJpeg compresses a Picture in memory with libjpeg. EncodeJpeg wraps that
 * block in an APP1 marker with the "Exif\0\0" prefix, and WriteFile and ReadFile move the bytes to
 * and from disk.
 */
#include "CodecTestUtil.h"

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "exif/Metadata.h"

namespace codec_test {

// Set takes blue, green, red. Blue ramps 0..255 across, for example w = 5, x = 2 gives 2 * 255 / 4
// = 127, and green ramps down the rows. Red swings between 28 and 228 around 128. std::max(1, w -
// 1) keeps a one-pixel-wide or one-pixel-high picture from dividing by zero.
Picture Gradient(int w, int h)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.Set(x, y, static_cast<uint8_t>(x * 255 / std::max(1, w - 1)), static_cast<uint8_t>(y * 255 / std::max(1, h - 1)),
                  static_cast<uint8_t>(128 + 100 * std::sin((x + y) * 0.05)));
    return p;
}

Picture Quadrants(int w, int h)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The split is at w / 2 and h / 2, so with an odd size such as w = 5 the middle
            // column, x = 2, belongs to the right half.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            if (!right && !bottom) p.Set(x, y, 0, 0, 255);        // red
            else if (right && !bottom) p.Set(x, y, 0, 255, 0);    // green
            else if (!right && bottom) p.Set(x, y, 255, 0, 0);    // blue
            else p.Set(x, y, 255, 255, 255);                      // white
        }
    return p;
}

// Returns 1000 for a size mismatch, above any real channel difference (at most 255). Each row
// covers only width * 3 bytes, so differing strides and their padding do not count.
int MaxDiff(const Picture &a, const Picture &b)
{
    if (a.width != b.width || a.height != b.height) return 1000;
    int m = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * 3; ++x)
            m = std::max(m, std::abs(a.bits[static_cast<size_t>(y) * a.stride + x] - b.bits[static_cast<size_t>(y) * b.stride + x]));
    return m;
}

// Sums absolute differences over every channel byte and divides by the channel count. A size
// mismatch gives the same 1000 as MaxDiff.
double MeanDiff(const Picture &a, const Picture &b)
{
    if (a.width != b.width || a.height != b.height) return 1000;
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * 3; ++x)
            sum += std::abs(a.bits[static_cast<size_t>(y) * a.stride + x] - b.bits[static_cast<size_t>(y) * b.stride + x]);
    return sum / (3.0 * a.width * a.height);
}

// Zero bounds and frame 0 are what the header's defaults pass. The sink points at l.picture and is
// used only during LoadPicture, before l is returned.
Loaded Load(const std::string &path, int maxW, int maxH, int frame)
{
    Loaded l;
    oimg::LoadRequest r;
    r.maxWidth = maxW;
    r.maxHeight = maxH;
    r.frameIndex = frame;
    OstraBitmapSink sink = l.picture.Sink();
    l.status = oimg::LoadPicture(path, r, sink, l.result);
    return l;
}

std::vector<uint8_t> MakeExif(int orientation, const std::string &make, int pixelW, int pixelH, bool withGps)
{
    oimg::InitMetadata();
    Exiv2::ExifData ed;
    ed["Exif.Image.Make"] = make;
    ed["Exif.Image.Model"] = "Model X";
    ed["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    ed["Exif.Photo.DateTimeOriginal"] = "2021:05:01 10:00:40";
    ed["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
    ed["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    ed["Exif.Photo.ISOSpeedRatings"] = static_cast<uint16_t>(200);
    ed["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(pixelW);
    ed["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(pixelH);
    if (withGps) {
        // 31°13'49.4976" N, 121°28'25.3236" W
        Exiv2::URationalValue lat, lon;
        // Degrees, minutes and seconds as rationals: 31 + 13/60 + 49.4976/3600 = 31.230416, the
        // latitude the EXIF tests expect.
        lat.read("31/1 13/1 494976/10000");
        lon.read("121/1 28/1 253236/10000");
        ed["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        ed.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &lat);
        ed["Exif.GPSInfo.GPSLongitudeRef"] = "W";
        ed.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &lon);
    }
    Exiv2::Blob blob;
    // The blob starts at the TIFF header in little-endian order. It has no "Exif\0\0" prefix;
    // EncodeJpeg adds that when it writes the marker.
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
    return {blob.begin(), blob.end()};
}

// libjpeg's memory destination grows its own buffer, and size holds the final length once
// compression finishes.
std::vector<uint8_t> EncodeJpeg(const Picture &p, int quality, const std::vector<uint8_t> &exif, const std::string &comment)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = p.width;
    c.image_height = p.height;
    c.input_components = 3;
    // JCS_EXT_BGR is the libjpeg-turbo colour space matching Picture's blue, green, red byte
    // order, so rows go in without conversion.
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    // libjpeg accepts markers only after jpeg_start_compress and before the first scanline, so
    // both segments must be written here.
    if (!exif.empty()) {
        std::vector<uint8_t> seg = {'E', 'x', 'i', 'f', 0, 0};
        seg.insert(seg.end(), exif.begin(), exif.end());
        jpeg_write_marker(&c, JPEG_APP0 + 1, seg.data(), static_cast<unsigned>(seg.size()));
    }
    if (!comment.empty())
        jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET *>(comment.data()), static_cast<unsigned>(comment.size()));
    while (c.next_scanline < c.image_height) {
        // JSAMPROW is a non-const pointer. The const_cast only satisfies the signature, since the
        // compressor reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(p.Px(0, static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buf, buf + size);
    // The memory destination allocates the buffer with malloc, so its bytes are copied into the
    // vector before std::free releases it.
    std::free(buf);
    return out;
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // Reads the whole file. If the file cannot be opened, the iterators meet at once and the
    // result is empty.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace codec_test
