/*
 * Builds the test pictures and file states that the file-command tests open and check. The writers
 * produce halved PNGs, a JPEG with an EXIF segment spliced in, multi-page TIFFs and a two-frame
 * GIF, and each returns the path it was given so a call can feed straight into Open or a
 * comparison. File times are read and set in whole seconds of local time. TImmutable sets the
 * immutable attribute for as long as it lives and clears it on destruction, but only when setting
 * it worked.
 */
#include "CommandsFixture.h"
#include "Sandbox.h"

#include <QFile>
#include <fcntl.h>
#include <gif_lib.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace ostra::test {

namespace {

// Settings, cache, endpoints and the trash all go to one private folder; set before main().
const QString gSandbox = MakeSandbox("filecommands", true);

// giflib output callback. UserData is the std::vector that WriteTwoFrameGif passed to EGifOpen.
// Each chunk is appended, and the full length is returned so giflib sees every byte as written.
int WriteToVector(GifFileType *gif, const GifByteType *data, int length)
{
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Reads the inode flags, sets or clears only FS_IMMUTABLE_FL, and writes them back, so every other
// flag keeps its value. Returns false if the open or either ioctl fails, as on a file system
// without inode flags or without the privilege to change this one. The descriptor is closed on
// both ioctl outcomes.
bool SetFlag(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

QString SandboxFolder() { return gSandbox; }

// The left w/2 columns are red and the rest blue, so an odd width gives blue the extra column: w =
// 5 makes columns 0–1 red and 2–4 blue. EXPECT rather than ASSERT is used because ASSERT cannot
// appear in a function that returns a value.
QString WriteHalves(const QString &path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) image.setPixelColor(x, y, QColor(255, 0, 0));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

// Writes a JPEG through WritePicture, then rewrites the whole file with the segment below
// inserted.
QString WriteJpegWithExif(const QString &path, int w, int h)
{
    WritePicture(path, w, h);
    QByteArray bytes = ReadAll(path);
    // APP1 "Exif" right after SOI: a little-endian TIFF header and one IFD holding Orientation 1.
    static const char kApp1[] = "\xFF\xE1\x00\x22"
                                "Exif\x00\x00"
                                "II*\x00\x08\x00\x00\x00"
                                "\x01\x00"
                                "\x12\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00"
                                "\x00\x00\x00\x00";
    // Offset 2 is just past the two-byte SOI marker. The explicit length drops the literal's
    // terminating NUL and keeps the embedded zero bytes that a C-string constructor would stop at.
    bytes.insert(2, QByteArray(kApp1, sizeof kApp1 - 1));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

// Each pass of the loop writes one page of w × h 8-bit RGB with no compression. If the open fails,
// the path is returned with no file, and the EXPECT above reports it.
QString WriteTiffPages(const QString &path, int pages, int w, int h)
{
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    EXPECT_NE(t, nullptr);
    if (!t) return path;
    for (int page = 0; page < pages; ++page) {
        // The tags are set again for every page because TIFFWriteDirectory ends the current
        // directory and starts an empty one.
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        // Each page is one flat level, 60 * page + 40, which is 40, 100 and 160 for three pages,
        // so the pages differ from one another. The size_t cast comes before the multiply.
        std::vector<uint8_t> row(static_cast<size_t>(w) * 3, static_cast<uint8_t>(60 * page + 40));
        for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return path;
}

// Encodes an 8 × 8 picture into memory through WriteToVector and then writes the buffer to path in
// one go. Frame 0 is filled with palette index 0 (red) and frame 1 with index 1 (blue).
QString WriteTwoFrameGif(const QString &path)
{
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType *gif = EGifOpen(&out, WriteToVector, &err);
    GifColorType colours[2] = {{255, 0, 0}, {0, 0, 255}};
    ColorMapObject *map = GifMakeMapObject(2, colours);
    // Selects GIF89, which the graphics control extensions below require.
    EGifSetGifVersion(gif, true);
    // Screen of 8 × 8, colour resolution 1, background index 0, with the two-colour global
    // palette. The map is freed only after the file is closed.
    EGifPutScreenDesc(gif, 8, 8, 1, 0, map);
    for (int frame = 0; frame < 2; ++frame) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = 10;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        // Fills the extension body for a delay of 10 and no disposal, and returns its length.
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
        // Not interlaced and without a local palette, so the frame uses the global one.
        EGifPutImageDesc(gif, 0, 0, 8, 8, false, nullptr);
        std::vector<GifPixelType> line(8, static_cast<GifPixelType>(frame));
        for (int r = 0; r < 8; ++r) EGifPutLine(gif, line.data(), 8);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char *>(out.data()), static_cast<qint64>(out.size()));
    return path;
}

// Returns an invalid QDateTime when stat fails. Nanoseconds are dropped, so a time set with
// SetModifiedLocal compares equal to the second.
QDateTime ModifiedLocal(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::LocalTime);
}

// Sets access time and modification time to the same whole second. Flags 0 follows a symlink.
// Returns false when utimensat fails.
bool SetModifiedLocal(const QString &path, const QDateTime &local)
{
    struct timespec times[2];
    times[0].tv_sec = local.toSecsSinceEpoch();
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// ok_ records whether the flag was set. Tests check Ok() and skip when it is false.
TImmutable::TImmutable(QString path) : path_(std::move(path)) { ok_ = SetFlag(path_, true); }

// Clearing the flag on destruction lets later steps replace or delete the file again.
TImmutable::~TImmutable()
{
    if (ok_) SetFlag(path_, false);
}

} // namespace ostra::test
