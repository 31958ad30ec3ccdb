/*
 * Builds small test images on disk. WritePngOfSize encodes a tiny PNG with Qt and splices in one
 * extra chunk whose data length makes the file end at exactly the requested size.
 * WriteJpegWithExif paints a two-colour JPEG, saves it, then passes its path to AddCameraExif,
 * which uses Exiv2 to replace the file's EXIF with fixed camera tags and an optional GPS position.
 * Each returns false instead of throwing when encoding, writing or the Exiv2 step fails.
 */
#include "ExifFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <exiv2/exiv2.hpp>
#include <zlib.h>

namespace ostra::test {

namespace {

// Appends v as four bytes, most significant first, the order PNG uses for chunk lengths and CRCs;
// 500 gives 00 00 01 F4.
void PutBigEndian(QByteArray &bytes, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((v >> shift) & 0xff));
}

} // namespace

bool WritePngOfSize(const QString &path, int size)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    // length (4) + type (4) + data + CRC (4), placed before IEND (the last 12 bytes).
    const int padding = size - int(png.size()) - 12;
    // With an encoded PNG of N bytes, padding is size - N - 12. If N were 58 and size 500, padding
    // would be 430 and the file 58 + 12 + 430 = 500 bytes. A negative padding leaves the file
    // unwritten.
    if (padding < 0) return false;
    QByteArray chunk;
    PutBigEndian(chunk, uint32_t(padding));
    // A lowercase first letter marks the chunk ancillary, so PNG decoders skip it. The CRC covers
    // type and data, not the length.
    const QByteArray typeAndData = QByteArray("teSt") + QByteArray(padding, 'x');
    chunk.append(typeAndData);
    PutBigEndian(chunk, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typeAndData.constData()),
                                       uInt(typeAndData.size()))));
    // IEND carries no data, so it is exactly the last 12 bytes; inserting there keeps it the final
    // chunk.
    png.insert(png.size() - 12, chunk);
    QFile file(path);
    // True only when the open succeeds and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

bool WriteJpegWithExif(const QString &path, int w, int h, const std::string &description,
                       char latitudeRef, char longitudeRef)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 60));
    {
        QPainter p(&image);
        // For odd sizes the second rectangle takes the extra column and row (w - w / 2), so the
        // two areas together span the whole diagonal.
        p.fillRect(0, 0, w / 2, h / 2, QColor(200, 180, 40));
        p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(30, 60, 190));
    }
    // Saved at quality 90 first, then reopened by path for the EXIF step; && skips the EXIF step
    // when saving fails.
    return image.save(path, "JPEG", 90) && AddCameraExif(path, description, latitudeRef, longitudeRef);
}

bool AddCameraExif(const QString &path, const std::string &description, char latitudeRef, char longitudeRef)
{
    try {
        // Exiv2 takes a native byte path, so the QString goes through QFile::encodeName.
        auto jpeg = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        jpeg->readMetadata();
        // A fresh ExifData, not the one just read, so any EXIF already in the file is replaced and
        // only these tags remain.
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "TestMaker";
        exif["Exif.Image.Model"] = "Model X";
        exif["Exif.Image.ImageDescription"] = description;
        exif["Exif.Photo.DateTimeOriginal"] = "2021:05:01 10:00:40";
        // Rationals: 1/125 s exposure and F-number 28/10, that is f/2.8.
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        // A zero char for either ref leaves out all four GPS tags.
        if (latitudeRef && longitudeRef) {
            Exiv2::URationalValue lat, lon;
            // Three rationals each: degrees, minutes, seconds.
            lat.read("31/1 13/1 494976/10000");
            lon.read("121/1 28/1 253236/10000");
            exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string(1, latitudeRef);
            exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &lat);
            exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string(1, longitudeRef);
            exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &lon);
        }
        jpeg->setExifData(exif);
        jpeg->writeMetadata();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace ostra::test
