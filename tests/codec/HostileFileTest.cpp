// Files that fight back: special files named like pictures, files shortened while they decode,
// headers that claim far more than the file holds, and decodes that must stop when asked.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CodecTestUtil.h"
#include "NonRegularFiles.h"
#include "TestFiles.h"
#include "core/Abort.h"
#include "core/FileIo.h"
#include "core/Saver.h"
#include "exif/ExifText.h"

using namespace codec_test;
using oimg::ErrorCode;

namespace {

std::string Path(const ostra::test::TempFolder &dir, const char *name) { return dir.File(name).toStdString(); }

// The pipe named pipe.jpg and the device /dev/zero would keep a plain read waiting or reading
// without end, so each entry point below has to turn them away with an error instead.
TEST(Hostile, FifosAndDevicesNamedLikePicturesAreRefusedWithoutBlocking)
{
    ostra::test::TempFolder dir;
    const std::string fifo = Path(dir, "pipe.jpg");
    ostra::test::TFifo pipe(QString::fromStdString(fifo));
    ASSERT_TRUE(pipe.Ok());
    // release goes to RunWithin along with each call on the pipe, and each call has to finish
    // inside three seconds for RunWithin's result to count as true.
    const auto release = [&] { pipe.Release(); };
    using std::chrono::seconds;

    Loaded l;
    EXPECT_TRUE(ostra::test::RunWithin(seconds(3), [&] { l = Load(fifo, 28, 28); }, release));
    EXPECT_EQ(l.status.code, ErrorCode::OpenFailed) << l.status.reason;
    EXPECT_NE(l.status.reason.find("不是普通文件"), std::string::npos) << l.status.reason;

    std::vector<uint8_t> bytes;
    oimg::Status read;
    EXPECT_TRUE(ostra::test::RunWithin(seconds(3), [&] { read = oimg::ReadWholeFile(fifo, bytes); }, release));
    EXPECT_EQ(read.code, ErrorCode::OpenFailed);

    std::string text;
    oimg::GpsPosition gps;
    oimg::Status exif;
    // The EXIF reader only has to fail here; no particular error code is required of it.
    EXPECT_TRUE(ostra::test::RunWithin(seconds(3), [&] { exif = oimg::ReadExifText(fifo, text, gps); }, release));
    EXPECT_FALSE(exif.ok());

    // A device that never ends.
    EXPECT_EQ(oimg::ReadWholeFile("/dev/zero", bytes).code, ErrorCode::OpenFailed);
    // /dev/zero has no end, so both Load and ReadWholeFile must refuse it outright rather than
    // read from it.
    EXPECT_EQ(Load("/dev/zero").status.code, ErrorCode::OpenFailed);
}

TEST(Hostile, AMappedFileShortenedUnderItReadsZerosAndSaysSo)
{
    ostra::test::TempFolder dir;
    const std::string path = Path(dir, "long.bin");
    // One MiB (1 << 20 bytes) of 0xAB is mapped whole, and then the file is cut to 1000 bytes
    // underneath the open mapping.
    WriteFile(path, std::vector<uint8_t>(1 << 20, 0xAB));
    oimg::MappedFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.Shrunk());
    ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
    // volatile makes every read below a real load from the mapping, so no read is folded away or
    // dropped.
    const volatile uint8_t *p = file.View().data;
    // Offset 500 lies inside the 1000 bytes that remain, so it still holds the old content.
    EXPECT_EQ(p[500], 0xAB);
    // Offsets 1048575 and 600000 now lie past the end of the file, and both must read as 0.
    EXPECT_EQ(p[(1 << 20) - 1], 0); // without the guard: SIGBUS
    EXPECT_EQ(p[600000], 0);
    // Shrunk was false before the truncate and must now report that the view lost bytes.
    EXPECT_TRUE(file.Shrunk());
    // Another mapping is not affected.
    WriteFile(path, std::vector<uint8_t>(100000, 1));
    // A mapping opened after the rewrite sees the new 100000 bytes of 1 and reports no shrinkage.
    oimg::MappedFile other;
    ASSERT_TRUE(other.Open(path));
    EXPECT_EQ(other.View().data[99999], 1);
    EXPECT_FALSE(other.Shrunk());
}

// Names the file that ShrinkOnFirstQuery cuts; it is set before each load.
std::string g_shrinkPath;
std::atomic<int> g_shrinkCalls{0};
// Installed as an abort query. Only on its first call (the post-increment reads 0 just once) does
// it cut the file being decoded to 1000 bytes. It always writes 0 through flag when flag is given
// and always returns 0, so the decode is never asked to stop and any failure comes from the
// shortened file.
OstraBool ShrinkOnFirstQuery(OstraBool *flag)
{
    if (g_shrinkCalls++ == 0) ::truncate(g_shrinkPath.c_str(), 1000);
    if (flag) *flag = 0;
    return 0;
}

TEST(Hostile, APictureShortenedWhileItDecodesIsAnErrorNotASignal)
{
    ostra::test::TempFolder dir;
    const Picture big = Gradient(1800, 1200);
    for (const char *name : {"big.bmp", "big.tif", "big.jpg"}) {
        g_shrinkPath = Path(dir, name);
        ASSERT_TRUE(oimg::SavePicture(big.View(), g_shrinkPath, 0, ""));
        g_shrinkCalls = 0;
        oimg::SetAbortQueries(nullptr, ShrinkOnFirstQuery, nullptr);
        Loaded l = Load(g_shrinkPath);
        // The hook is removed straight after the load, so later saves and loads run without it.
        oimg::SetAbortQueries(nullptr, nullptr, nullptr);
        // At least one call proves the file really was cut during the load.
        EXPECT_GT(g_shrinkCalls, 0) << name;
        EXPECT_FALSE(l.status.ok()) << name;
    }
}

// A tiny progressive JPEG whose frame header then claims width x height.
std::vector<uint8_t> ProgressiveClaiming(int width, int height)
{
    // Encodes an 8x8 grey RGB picture to memory. jpeg_mem_dest has libjpeg allocate out and set
    // size, which is why the buffer is released with std::free once the bytes are copied.
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    // With every sampling factor at 1, no component is subsampled, so each component is a single
    // 8x8 block.
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(8 * 3, 128);
    while (c.next_scanline < 8) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&c);
    // Walks the marker segments starting just after the two-byte start marker. bytes[i+1] is the
    // marker code and bytes[i+2..i+3] is a big-endian length that counts itself, so the next
    // marker sits at i + 2 + length. The test i + 9 < size keeps index i + 8 in range.
    for (size_t i = 2; i + 9 < bytes.size();) {
        // 0xC2 is the progressive frame header. After its length and one precision byte come the
        // height at i+5 and the width at i+7, both big-endian; for example, 20000 = 0x4E20 is
        // written as 0x4E, 0x20.
        if (bytes[i + 1] == 0xC2) {
            bytes[i + 5] = uint8_t(height >> 8), bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8), bytes[i + 8] = uint8_t(width);
            break;
        }
        i += 2 + (bytes[i + 2] << 8 | bytes[i + 3]);
    }
    return bytes;
}

TEST(Hostile, AProgressiveJpegClaimingAHugeSizeIsRefusedBeforeItsBufferIsTaken)
{
    ostra::test::TempFolder dir;
    const std::string path = Path(dir, "claims.jpg");
    WriteFile(path, ProgressiveClaiming(20000, 20000));
    // The 20000 x 20000 claim must give TooLarge with no allocation for every box, including 0 x
    // 0, so the decision rests on the header alone.
    for (const auto &[w, h] : {std::pair{28, 28}, std::pair{1920, 1080}, std::pair{0, 0}}) {
        Loaded l = Load(path, w, h);
        EXPECT_EQ(l.status.code, ErrorCode::TooLarge) << w << ": " << l.status.reason;
        EXPECT_EQ(l.picture.allocations, 0);
    }
    // An honest progressive picture still decodes.
    WriteFile(path, ProgressiveClaiming(8, 8));
    // Writing back the true 8 x 8 gives a file that loads, which shows the refusal comes only from
    // the claimed size.
    EXPECT_TRUE(Load(path, 28, 28).status);
}

std::atomic<int> g_queries{0};
// Counts its calls. The first three answer false and every later call answers true; the answer is
// both written to flag, when one is given, and returned.
OstraBool AbortAfterAFewQueries(OstraBool *flag)
{
    const bool stop = ++g_queries > 3;
    if (flag) *flag = stop;
    return stop;
}

// A file of `size` bytes, mostly a hole, starting with head.
void WriteSparse(const std::string &path, const std::vector<uint8_t> &head, off_t size)
{
    WriteFile(path, head);
    // truncate extends the file to size with a hole that reads as zeros, so a 2 GiB file costs
    // little disk. On failure, ASSERT_EQ returns only from this helper.
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

TEST(Hostile, LongScansStopWhenAborted)
{
    ostra::test::TempFolder dir;
    // A metafile whose table has 65535 slots, then a million pen records: each create scanned
    // the whole table.
    std::vector<uint8_t> wmf = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    const uint8_t pen[] = {8, 0, 0, 0, 0xFA, 0x02, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // Each pen record is 16 bytes, so this loop appends 16000000 bytes.
    for (int i = 0; i < 1000000; ++i) wmf.insert(wmf.end(), pen, pen + sizeof pen);
    const std::string wmfPath = Path(dir, "many.wmf");
    WriteFile(wmfPath, wmf);
    const std::string jpegPath = Path(dir, "hole.jpg");
    // Past the 20-byte head, a hole runs up to 2 << 30 bytes, so a reader going beyond the head
    // has about 2 GiB of zeros to cross.
    WriteSparse(jpegPath, {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}, off_t(2) << 30);

    for (const std::string &path : {wmfPath, jpegPath}) {
        g_queries = 0;
        oimg::SetAbortQueries(nullptr, AbortAfterAFewQueries, nullptr);
        // Only the load itself is timed. Each file must end Aborted in under three seconds, which
        // holds only if the long scans consult the query as they run.
        const auto start = std::chrono::steady_clock::now();
        Loaded l = Load(path, 28, 28);
        const auto took = std::chrono::steady_clock::now() - start;
        oimg::SetAbortQueries(nullptr, nullptr, nullptr);
        EXPECT_EQ(l.status.code, ErrorCode::Aborted) << path << ": " << l.status.reason;
        EXPECT_LT(took, std::chrono::seconds(3)) << path;
    }
}

} // namespace

namespace {

TEST(Hostile, ASaveRemovesTemporariesLeftByAKilledWriter)
{
    ostra::test::TempFolder dir;
    // Writes three bytes under name. When old is set, both the access and modification times are
    // moved 600 seconds back with utimensat.
    auto make = [&](const char *name, bool old) {
        const std::string p = Path(dir, name);
        WriteFile(p, {1, 2, 3});
        if (old) {
            const struct timespec t[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
        }
        return p;
    };
    const std::string stale = make(".a.jpg.ostra-tmp.Ab12Cd", true);
    const std::string held = make(".b.jpg.ostra-tmp.Ef34Gh", true);
    const std::string fresh = make(".c.jpg.ostra-tmp.Ij56Kl", false);
    const std::string foreign = make(".d.jpg.XYZ123", true); // not of our making
    const int writer = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    // The exclusive flock stands in for a writer still at work. LOCK_NB makes the test fail at
    // once instead of waiting, and flock does not depend on the open mode, so read-only is enough.
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0); // a writer still at work

    // The save into the same folder must remove only the old, unlocked temporary with the known
    // pattern; the locked, recent and foreign files all stay.
    ASSERT_TRUE(oimg::SavePicture(Gradient(16, 16).View(), Path(dir, "new.png"), 0, ""));
    EXPECT_NE(::access(stale.c_str(), F_OK), 0);
    EXPECT_EQ(::access(held.c_str(), F_OK), 0);
    EXPECT_EQ(::access(fresh.c_str(), F_OK), 0);
    EXPECT_EQ(::access(foreign.c_str(), F_OK), 0);
    ::close(writer);
}

} // namespace
