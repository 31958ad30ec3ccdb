/*
 * Turns a file's EXIF data into "name=value" lines joined by CRLF, and fills in a GPS position
 * when a valid one is found. ReadExifText maps the file and has Exiv2 parse it through
 * ReadExifTextFromBytes and FromImage. For HEIF containers it retries with the block fetched
 * through libheif. ReadRawExifText falls back to LibRaw's own parse. FormatExif decides the order
 * of the fields, and helpers turn rationals, enumerations, dates and coordinates into text. The
 * mapped file is checked for shrinking after reading, and a shrunk file turns the result into an
 * error.
 */
#include "exif/ExifText.h"

#include <exiv2/exiv2.hpp>
#include <libraw/libraw.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/FileIo.h"
#include "formats/HeifExif.h"
#include "exif/Metadata.h"

namespace oimg {

namespace {

// Formats with a fixed number of decimals, then drops trailing fraction zeros, so Fixed(2.8, 1)
// gives "2.8" and Fixed(50, 1) gives "50".
std::string Fixed(double v, int decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // Trim trailing zeros of the fraction ("2.80" -> "2.8", "50.0" -> "50").
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // Small negatives that round to zero, such as -0.04 with one decimal, would otherwise show as
    // "-0".
    if (s == "-0") s = "0";
    return s;
}

// One line per field; values never contain line breaks.
class Lines {
public:
    // Turns CR, LF and NUL into spaces and trims both ends. A value that ends up empty adds no
    // line, so missing fields leave no "name=" entries.
    void Add(const char *name, std::string value)
    {
        for (char &c : value)
            if (c == '\r' || c == '\n' || c == '\0') c = ' ';
        while (!value.empty() && value.back() == ' ') value.pop_back();
        size_t start = 0;
        while (start < value.size() && value[start] == ' ') ++start;
        value.erase(0, start);
        if (value.empty()) return;
        // CRLF goes between lines, so the text has no leading or trailing separator.
        if (!text_.empty()) text_ += "\r\n";
        text_ += name;
        text_ += '=';
        text_ += value;
    }
    std::string &Text() { return text_; }

private:
    std::string text_;
};

// A key that is present but has no components is treated as missing, so callers can read component
// 0 without checking the count.
const Exiv2::Exifdatum *Find(const Exiv2::ExifData &ed, const char *key)
{
    auto it = ed.findKey(Exiv2::ExifKey(key));
    if (it == ed.end() || it->count() == 0) return nullptr;
    return &*it;
}

// Text-like types are cut at trailing NULs and spaces left by fixed-size fields; other types use
// Exiv2's own string form.
std::string Str(const Exiv2::ExifData &ed, const char *key)
{
    const Exiv2::Exifdatum *d = Find(ed, key);
    if (!d) return {};
    if (d->typeId() == Exiv2::asciiString || d->typeId() == Exiv2::undefined || d->typeId() == Exiv2::comment) {
        std::string s = d->toString();
        while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
        return s;
    }
    return d->toString();
}

// Types whose values are numbers; text and byte blobs would convert character codes.
bool Numeric(Exiv2::TypeId t)
{
    switch (t) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        return true;
    default:
        return false;
    }
}

// Reads component index as a fraction; 28/10 gives 2.8. A zero denominator, a non-numeric type or
// a non-finite result reports no value.
bool Rational(const Exiv2::ExifData &ed, const char *key, double &out, long index = 0)
{
    const Exiv2::Exifdatum *d = Find(ed, key);
    if (!d || d->count() <= index || !Numeric(d->typeId())) return false;
    const Exiv2::Rational r = d->toRational(index);
    if (r.second == 0) return false;
    out = static_cast<double>(r.first) / r.second;
    return std::isfinite(out);
}

// Takes only the first component, converted by Exiv2's toLong.
bool Integer(const Exiv2::ExifData &ed, const char *key, long &out)
{
    const Exiv2::Exifdatum *d = Find(ed, key);
    if (!d) return false;
    out = d->toLong(0);
    return true;
}

// Values with no listed name are shown as the plain number, so 9 gives "9".
std::string Choice(long v, std::initializer_list<std::pair<long, const char *>> names)
{
    for (const auto &[k, n] : names)
        if (k == v) return n;
    return std::to_string(v);
}

// Below 0.3 s the reciprocal is rounded to one decimal: 0.008 gives 10 / 0.008 = 1250, then 125,
// so "1/125 秒". 0.5 gives "0.5 秒".
std::string ExposureText(double seconds)
{
    if (seconds <= 0) return {};
    // Short times as a fraction ("1/125 秒"), longer ones as a decimal ("0.5 秒", "2 秒").
    if (seconds < 0.3) return std::string("1/") + Fixed(std::round(10.0 / seconds) / 10, 1) + " 秒";
    return Fixed(seconds, 1) + " 秒";
}

// Only the two date separators are replaced; strings not in the colon form pass unchanged.
std::string DateText(std::string s)
{
    // "2021:05:01 10:00:00" -> "2021-05-01 10:00:00"
    if (s.size() >= 10 && s[4] == ':' && s[7] == ':') {
        s[4] = '-';
        s[7] = '-';
    }
    return s;
}

// Degrees, minutes and seconds of one GPS coordinate: rationals, or the text some phones write.
bool GpsParts(const Exiv2::ExifData &ed, const char *key, double (&v)[3])
{
    const Exiv2::Exifdatum *d = Find(ed, key);
    if (!d) return false;
    // ASCII coordinates are parsed by GpsPartsFromText; all other types are read as three
    // rationals.
    if (d->typeId() == Exiv2::asciiString) return GpsPartsFromText(Str(ed, key), v);
    for (int k = 0; k < 3; ++k)
        if (!Rational(ed, key, v[k], k)) {
            if (k == 0) return false;
            v[k] = 0; // some writers store only degrees (and minutes)
        }
    return true;
}

// Both coordinates must parse and convert, otherwise gps stays invalid. A missing reference is
// taken as north or east.
void ReadGps(const Exiv2::ExifData &ed, GpsPosition &gps)
{
    gps = GpsPosition{};
    double v[2][3];
    if (!GpsParts(ed, "Exif.GPSInfo.GPSLatitude", v[0]) || !GpsParts(ed, "Exif.GPSInfo.GPSLongitude", v[1])) return;
    const std::string latRef = Str(ed, "Exif.GPSInfo.GPSLatitudeRef"), lonRef = Str(ed, "Exif.GPSInfo.GPSLongitudeRef");
    std::string lat, lon;
    if (!GpsToDecimal(v[0][0], v[0][1], v[0][2], latRef.empty() ? 'N' : latRef[0], true, lat)) return;
    if (!GpsToDecimal(v[1][0], v[1][1], v[1][2], lonRef.empty() ? 'E' : lonRef[0], false, lon)) return;
    // Cameras without a fix write zeros; that is no position.
    if (lat == "0.000000" && lon == "0.000000") return;
    gps.valid = true;
    gps.latitude = lat;
    gps.longitude = lon;
}

void FormatExif(const Exiv2::ExifData &ed, Lines &out, GpsPosition &gps)
{
    double r = 0;
    long n = 0;
    out.Add("相机制造商", Str(ed, "Exif.Image.Make"));
    out.Add("相机型号", Str(ed, "Exif.Image.Model"));
    // The original capture time is preferred; the file's modification time stands in when it is
    // absent.
    std::string taken = Str(ed, "Exif.Photo.DateTimeOriginal");
    if (taken.empty()) taken = Str(ed, "Exif.Image.DateTime");
    out.Add("拍摄时间", DateText(taken));
    if (Rational(ed, "Exif.Photo.ExposureTime", r)) out.Add("曝光时间", ExposureText(r));
    if (Rational(ed, "Exif.Photo.FNumber", r) && r > 0) out.Add("光圈值", std::string("F") + Fixed(r, 1));
    if (Integer(ed, "Exif.Photo.ISOSpeedRatings", n) && n > 0) out.Add("ISO速度", std::to_string(n));
    if (Rational(ed, "Exif.Photo.FocalLength", r) && r > 0) out.Add("焦距", Fixed(r, 1) + " 毫米");
    if (Integer(ed, "Exif.Photo.FocalLengthIn35mmFilm", n) && n > 0) out.Add("35mm焦距", std::to_string(n) + " 毫米");
    // Only bit 0 of the Flash value, "flash fired", is used.
    if (Integer(ed, "Exif.Photo.Flash", n)) out.Add("闪光灯", (n & 1) ? "闪光" : "未闪光");
    std::string lens = Str(ed, "Exif.Photo.LensModel");
    if (lens.empty()) {
        // Without an explicit lens model, Exiv2's lens lookup is tried; a bare "0" or "(0)" from
        // it means no known lens.
        auto it = Exiv2::lensName(ed);
        if (it != ed.end()) lens = it->print(&ed);
        if (lens == "(0)" || lens == "0") lens.clear();
    }
    out.Add("镜头", lens);
    long pw = 0, ph = 0;
    if (Integer(ed, "Exif.Photo.PixelXDimension", pw) && Integer(ed, "Exif.Photo.PixelYDimension", ph) && pw > 0 && ph > 0)
        out.Add("图像尺寸", std::to_string(pw) + "X" + std::to_string(ph));
    if (Rational(ed, "Exif.Photo.ExposureBiasValue", r))
        out.Add("曝光补偿", (r > 0 ? "+" : "") + Fixed(std::round(r * 100) / 100, 2) + " EV");
    if (Integer(ed, "Exif.Photo.ExposureProgram", n))
        out.Add("曝光程序", Choice(n, {{0, "未定义"}, {1, "手动"}, {2, "程序自动"}, {3, "光圈优先"}, {4, "快门优先"},
                                      {5, "创意程序"}, {6, "运动模式"}, {7, "人像模式"}, {8, "风景模式"}}));
    if (Integer(ed, "Exif.Photo.ExposureMode", n))
        out.Add("曝光模式", Choice(n, {{0, "自动曝光"}, {1, "手动曝光"}, {2, "自动包围曝光"}}));
    if (Integer(ed, "Exif.Photo.MeteringMode", n))
        out.Add("测光模式", Choice(n, {{0, "未知"}, {1, "平均测光"}, {2, "中央重点平均测光"}, {3, "点测光"}, {4, "多点测光"},
                                      {5, "评价测光"}, {6, "局部测光"}, {255, "其他"}}));
    if (Integer(ed, "Exif.Photo.WhiteBalance", n)) out.Add("白平衡", Choice(n, {{0, "自动"}, {1, "手动"}}));
    if (Integer(ed, "Exif.Photo.SceneCaptureType", n))
        out.Add("场景类型", Choice(n, {{0, "标准"}, {1, "风景"}, {2, "人像"}, {3, "夜景"}}));
    if (Integer(ed, "Exif.Photo.ColorSpace", n)) out.Add("色彩空间", Choice(n, {{1, "sRGB"}, {2, "Adobe RGB"}, {65535, "未校准"}}));
    if (Integer(ed, "Exif.Image.Orientation", n))
        out.Add("方向", Choice(n, {{1, "正常"}, {2, "水平翻转"}, {3, "旋转180°"}, {4, "垂直翻转"}, {5, "水平翻转后逆时针旋转90°"},
                                  {6, "顺时针旋转90°"}, {7, "水平翻转后顺时针旋转90°"}, {8, "逆时针旋转90°"}}));
    if (Rational(ed, "Exif.Image.XResolution", r) && r > 0) {
        // A missing ResolutionUnit stays at 2 and shows as dpi; only unit 3 shows as dpcm.
        long unit = 2;
        Integer(ed, "Exif.Image.ResolutionUnit", unit);
        out.Add("分辨率", Fixed(r, 1) + (unit == 3 ? " dpcm" : " dpi"));
    }
    out.Add("软件", Str(ed, "Exif.Image.Software"));
    out.Add("作者", Str(ed, "Exif.Image.Artist"));
    out.Add("版权", Str(ed, "Exif.Image.Copyright"));
    out.Add("图像描述", Str(ed, "Exif.Image.ImageDescription"));
    ReadGps(ed, gps);
    if (gps.valid) {
        out.Add("GPS纬度", gps.latitude);
        out.Add("GPS经度", gps.longitude);
    }
    if (Rational(ed, "Exif.GPSInfo.GPSAltitude", r)) {
        long below = 0;
        Integer(ed, "Exif.GPSInfo.GPSAltitudeRef", below);
        // An altitude reference of 1 means below sea level, shown with a minus sign.
        out.Add("GPS高度", (below == 1 ? "-" : "") + Fixed(r, 1) + " 米");
    }
}

// Outputs are cleared first, so a failure leaves no stale text. readMetadata can throw, and the
// caller catches it.
Status FromImage(Exiv2::Image::AutoPtr image, std::string &text, GpsPosition &gps)
{
    text.clear();
    gps = GpsPosition{};
    if (!image.get()) return Status::Fail(ErrorCode::UnknownFormat, "无法读取 EXIF 信息");
    image->readMetadata();
    Lines lines;
    FormatExif(image->exifData(), lines, gps);
    text = std::move(lines.Text());
    return Status::Ok();
}

} // namespace

// Splitting keeps empty fields, so a trailing comma changes the field count and the text is
// refused. Each field must be plain digits of at most 12 characters.
bool GpsPartsFromText(const std::string &text, double (&v)[3])
{
    // Six digit runs "52,00000,50,00000,34,01180" (each value split at its decimal comma), or three
    // numbers "52,50,34.0118" with an optional decimal point.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const auto digits = [](const std::string &f) {
        return !f.empty() && f.size() <= 12 && f.find_first_not_of("0123456789") == std::string::npos;
    };
    const auto number = [&](const std::string &f, double &out) {
        const size_t point = f.find('.');
        // A decimal point needs digits on both sides, so "34." and ".5" fail, and signs are never
        // accepted.
        if (point == std::string::npos ? !digits(f) : !digits(f.substr(0, point)) || !digits(f.substr(point + 1)))
            return false;
        const auto r = std::from_chars(f.data(), f.data() + f.size(), out);
        return r.ec == std::errc() && r.ptr == f.data() + f.size();
    };
    if (fields.size() == 6) {
        for (int k = 0; k < 3; ++k)
            if (!digits(fields[2 * k]) || !digits(fields[2 * k + 1]) || !number(fields[2 * k] + "." + fields[2 * k + 1], v[k]))
                return false;
        return true;
    }
    if (fields.size() != 3) return false;
    for (int k = 0; k < 3; ++k)
        if (!number(fields[k], v[k])) return false;
    return true;
}

// Negative or non-finite parts and totals beyond 90 or 180 are refused. 52, 50, 34.0118 north
// gives 52 + 0.833333 + 0.009448, written "52.842781".
bool GpsToDecimal(double d, double m, double s, char ref, bool latitude, std::string &out)
{
    if (!std::isfinite(d) || !std::isfinite(m) || !std::isfinite(s) || d < 0 || m < 0 || s < 0) return false;
    double v = d + m / 60.0 + s / 3600.0;
    if (v > (latitude ? 90.0 : 180.0)) return false;
    // The reference letter may be lower case; any letter that does not fit the axis fails the
    // conversion.
    const char r = static_cast<char>(ref >= 'a' && ref <= 'z' ? ref - 'a' + 'A' : ref);
    if (latitude ? (r != 'N' && r != 'S') : (r != 'E' && r != 'W')) return false;
    if (r == 'S' || r == 'W') v = -v;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    out.assign(buf, res.ptr);
    // A southern or western zero would otherwise print with a minus sign and escape the no-fix
    // check that compares against "0.000000".
    if (out == "-0.000000") out = "0.000000";
    return true;
}

Status ReadExifText(const std::string &path, std::string &text, GpsPosition &gps)
{
    // Through our own view of the file: a FIFO is refused without blocking and a file shortened
    // meanwhile is an error, not a signal.
    MappedFile file;
    if (Status o = file.Open(path); !o) return o;
    Status s = ReadExifTextFromBytes(file.View().data, file.View().size, text, gps);
    // HEIF and AVIF files whose EXIF item Exiv2 does not reach: the block through libheif.
    if ((!s.ok() || text.empty()) && IsHeifContainer(file.View().data, file.View().size)) {
        std::vector<uint8_t> tiff;
        if (ReadHeifExif(file.View(), tiff)) {
            std::string heifText;
            GpsPosition heifGps;
            if (ReadExifTextFromBytes(tiff.data(), tiff.size(), heifText, heifGps) && !heifText.empty()) {
                text = std::move(heifText);
                gps = heifGps;
                s = Status::Ok();
            }
        }
    }
    // The shrink check follows every read of the mapping and discards whatever was produced from
    // it.
    if (file.Shrunk()) {
        text.clear();
        gps = GpsPosition{};
        return MappedFile::ShrunkError(path);
    }
    return s;
}

// The metadata library is set up before Exiv2 is used, and any exception from opening or parsing
// becomes an UnknownFormat status with the message attached.
Status ReadExifTextFromBytes(const uint8_t *data, size_t size, std::string &text, GpsPosition &gps)
{
    InitMetadata();
    try {
        return FromImage(Exiv2::ImageFactory::open(data, static_cast<long>(size)), text, gps);
    } catch (const std::exception &e) {
        text.clear();
        gps = GpsPosition{};
        return Status::Fail(ErrorCode::UnknownFormat, std::string("无法读取 EXIF 信息：") + e.what());
    }
}

Status ReadRawExifText(const std::string &path, std::string &text, GpsPosition &gps)
{
    Status s = ReadExifText(path, text, gps);
    // Exiv2 is tried first; LibRaw is used only when that fails or yields no text.
    if (s.ok() && !text.empty()) return s;
    // Formats Exiv2 does not know: LibRaw's own parse of the maker's structures.
    MappedFile file;
    if (Status o = file.Open(path); !o) return o;
    // Allocated without throwing, so a failed allocation becomes an OutOfMemory status.
    std::unique_ptr<LibRaw> raw(new (std::nothrow) LibRaw(0));
    if (!raw) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    const int rc = raw->open_buffer(const_cast<uint8_t *>(file.View().data), file.View().size);
    if (rc != LIBRAW_SUCCESS) return Status::Fail(ErrorCode::UnknownFormat, std::string("无法读取相机原始文件：") + libraw_strerror(rc));
    const auto &id = raw->imgdata.idata;
    const auto &o = raw->imgdata.other;
    Lines lines;
    lines.Add("相机制造商", id.make);
    lines.Add("相机型号", id.model);
    // A zero or negative timestamp means none is known; the time is shown in the local time zone.
    if (o.timestamp > 0) {
        std::tm tm{};
        const std::time_t t = o.timestamp;
        if (localtime_r(&t, &tm)) {
            char buf[32];
            std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
            lines.Add("拍摄时间", buf);
        }
    }
    if (o.shutter > 0) lines.Add("曝光时间", ExposureText(o.shutter));
    if (o.aperture > 0) lines.Add("光圈值", std::string("F") + Fixed(o.aperture, 1));
    // The ISO value is printed as a whole number.
    if (o.iso_speed > 0) lines.Add("ISO速度", Fixed(o.iso_speed, 0));
    if (o.focal_len > 0) lines.Add("焦距", Fixed(o.focal_len, 1) + " 毫米");
    lines.Add("镜头", raw->imgdata.lens.Lens);
    const auto &sz = raw->imgdata.sizes;
    if (sz.width > 0 && sz.height > 0) {
        // For flip values 5 and 6 the shown size has width and height exchanged.
        const bool swap = sz.flip == 5 || sz.flip == 6;
        lines.Add("图像尺寸", std::to_string(swap ? sz.height : sz.width) + "X" + std::to_string(swap ? sz.width : sz.height));
    }
    lines.Add("图像描述", o.desc);
    lines.Add("作者", o.artist);
    gps = GpsPosition{};
    if (o.parsed_gps.gpsparsed) {
        const auto &g = o.parsed_gps;
        std::string lat, lon;
        if (GpsToDecimal(g.latitude[0], g.latitude[1], g.latitude[2], g.latref, true, lat) &&
            GpsToDecimal(g.longitude[0], g.longitude[1], g.longitude[2], g.longref, false, lon) &&
            !(lat == "0.000000" && lon == "0.000000")) {
            gps.valid = true;
            gps.latitude = lat;
            gps.longitude = lon;
            lines.Add("GPS纬度", lat);
            lines.Add("GPS经度", lon);
        }
    }
    // text is assigned only after this check, so a shrunk file leaves it untouched.
    if (file.Shrunk()) return MappedFile::ShrunkError(path);
    text = std::move(lines.Text());
    return Status::Ok();
}

} // namespace oimg
