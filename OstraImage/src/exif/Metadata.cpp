/*
 * Carries EXIF and an ICC profile from a source picture into a newly saved one through Exiv2, and
 * every entry point runs InitMetadata first. ReadCarriedMetadata filters the source's EXIF down to
 * the tags worth keeping. It rewrites orientation and pixel dimensions for the saved pixels and
 * encodes a little-endian block, retrying without maker notes when that block is too large.
 * EmbedExifInTiff decodes such a block again and merges it into an encoded TIFF, and the TIFF's
 * own tags win.
 */
#include "exif/Metadata.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace oimg {

namespace {

// Photo, GPS, interoperability and maker groups are kept whole. Of the Image group only the listed
// tags are dropped, and any other group, such as the thumbnail's, is dropped entirely.
bool KeepCarriedKey(const Exiv2::Exifdatum &d)
{
    const std::string group = d.groupName();
    if (group == "Photo" || group == "GPSInfo" || group == "Iop") return true;
    if (Exiv2::ExifTags::isMakerGroup(group)) return true;
    if (group != "Image") return false; // thumbnail, sub-images, ...
    switch (d.tag()) {
    case 0x00FE: case 0x00FF: case 0x0100: case 0x0101: case 0x0102: case 0x0103: case 0x0111:
    case 0x0115: case 0x0116: case 0x0117: case 0x011C: case 0x0142: case 0x0143: case 0x0144:
    case 0x0145: case 0x014A: case 0x0152: case 0x0153: case 0x013D: case 0x0201: case 0x0202:
    case 0x0212: case 0x8773: // structure, sub-IFDs, and the ICC profile (carried on its own)
        return false;
    default:
        return true;
    }
}

// Only a tag the source already has is rewritten, so pixel dimensions are never added. When
// asShort is set and the value fits 16 bits, the existing entry keeps its type; otherwise it is
// erased and re-added from the uint32_t.
void SetIfPresent(Exiv2::ExifData &ed, const char *key, uint32_t value, bool asShort)
{
    auto it = ed.findKey(Exiv2::ExifKey(key));
    if (it == ed.end()) return;
    if (asShort && value <= 0xFFFF) it->setValue(std::to_string(value));
    else { ed.erase(it); ed[key] = value; }
}

// An empty block, or one over 65527 bytes, counts as failure so the caller can slim it or give up.
bool EncodeBlob(const Exiv2::ExifData &ed, std::vector<uint8_t> &out)
{
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
    if (blob.empty() || blob.size() > 65527) return false;
    out.assign(blob.begin(), blob.end());
    return true;
}

} // namespace

void InitMetadata()
{
    static std::once_flag once;
    // Concurrent first calls wait for the single setup; the muted log keeps Exiv2's warnings about
    // odd files quiet.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true); // HEIF, AVIF and JPEG XL containers
#endif
    });
}

void ReadCarriedMetadata(const std::string &source, int width, int height, std::vector<uint8_t> &exif,
                         std::vector<uint8_t> &icc)
{
    // Cleared first so every early return leaves both empty rather than holding an earlier
    // picture's data.
    exif.clear();
    icc.clear();
    InitMetadata();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(source);
        if (!image.get()) return;
        image->readMetadata();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf *p = image->iccProfile();
            if (p && p->pData_ && p->size_ > 0) icc.assign(p->pData_, p->pData_ + p->size_);
        }
        Exiv2::ExifData ed;
        for (const auto &d : image->exifData())
            if (KeepCarriedKey(d)) ed.add(d);
        if (ed.empty()) return;
        // The saved pixels are upright and of the new size.
        SetIfPresent(ed, "Exif.Image.Orientation", 1, true);
        SetIfPresent(ed, "Exif.Photo.PixelXDimension", static_cast<uint32_t>(width), false);
        SetIfPresent(ed, "Exif.Photo.PixelYDimension", static_cast<uint32_t>(height), false);
        if (EncodeBlob(ed, exif)) return;
        // Too large for a JPEG segment: the maker's private notes go first.
        Exiv2::ExifData slim;
        // Drops the decoded maker groups and the raw MakerNote they came from; if even that is too
        // large, no EXIF is carried.
        for (const auto &d : ed)
            if (!Exiv2::ExifTags::isMakerGroup(d.groupName()) && d.key() != "Exif.Photo.MakerNote") slim.add(d);
        if (!EncodeBlob(slim, exif)) exif.clear();
    } catch (const std::exception &) {
        // The ICC profile may already be filled when a later step throws, so only the EXIF is
        // cleared.
        exif.clear();
    }
}

Status EmbedExifInTiff(std::vector<uint8_t> &tiff, const std::vector<uint8_t> &exif)
{
    if (exif.empty()) return Status::Ok();
    InitMetadata();
    try {
        Exiv2::ExifData carried;
        Exiv2::ExifParser::decode(carried, exif.data(), static_cast<uint32_t>(exif.size()));
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(tiff.data(), static_cast<long>(tiff.size()));
        if (!image.get()) return Status::Fail(ErrorCode::WriteFailed, "无法写入 EXIF 信息");
        image->readMetadata();
        Exiv2::ExifData merged = image->exifData();
        for (const auto &d : carried)
            if (merged.findKey(Exiv2::ExifKey(d.key())) == merged.end()) merged.add(d);
        image->setExifData(merged);
        image->writeMetadata();
        Exiv2::BasicIo &io = image->io();
        if (io.open() != 0) return Status::Fail(ErrorCode::WriteFailed, "无法写入 EXIF 信息");
        // writeMetadata rewrote the in-memory file, so it is read back in full; a short or empty
        // read fails.
        const long size = io.size();
        Exiv2::DataBuf buf = io.read(size);
        io.close();
        if (buf.size_ != size || size <= 0) return Status::Fail(ErrorCode::WriteFailed, "无法写入 EXIF 信息");
        tiff.assign(buf.pData_, buf.pData_ + buf.size_);
        return Status::Ok();
    } catch (const std::exception &e) {
        return Status::Fail(ErrorCode::WriteFailed, std::string("无法写入 EXIF 信息：") + e.what());
    }
}

} // namespace oimg
