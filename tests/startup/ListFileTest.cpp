// The archiver's list file: names between "[files]" and "[param]", parameters read bottom-up.
#include "viewer/window/uViewListFile.h"

#include "NonRegularFiles.h"
#include "TestFiles.h"
#include "platform/BoundedRead.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace ostra;

namespace {

// One row of the table: the lines as they would be read, then the names, current index and host
// handle expected back; the name field only labels the row in SCOPED_TRACE.
struct Case {
    const char *name;
    QStringList lines;
    QStringList files;
    int32_t index;
    uint32_t host;
};

} // namespace

// Rows whose Files comes back empty still expect parsed numbers, for example "no [param]" keeps
// index 1 and handle 5, so FileIndex and HostWindow mean nothing on their own and a caller has to
// look at Valid first.
TEST(ListFile, Table)
{
    // Worked rows: 4294967298 is 2^32 + 2, so the handle keeps 2; with current=0 above current=3
    // the index is 0 because the upper line wins; "abc" and "0x10" both count as garbage and leave
    // -1 and 0.
    const Case cases[] = {
        {"normal", {"[archive]", "x=1", "[files]", "a.jpg", "sub/b.png", "[param]", "current=1", "handle=123"},
         {"a.jpg", "sub/b.png"}, 1, 123},
        {"headers are trimmed, blank names at the end dropped",
         {"  [files] ", "a.jpg", "", "  ", "\t[param]\t", "handle=9", "current=0", ""}, {"a.jpg"}, 0, 9},
        {"names that look like parameters stay names above [param]",
         {"[files]", "current.jpg", "handle.png", "[param]", "current=1", "handle=2"},
         {"current.jpg", "handle.png"}, 1, 2},
        {"spaces around the numbers", {"[files]", "a", "[param]", "current = 0 ", "handle= 77"}, {"a"}, 0, 77},
        {"the upper of two lines wins", {"[files]", "a", "[param]", "current=0", "handle=5", "current=3"}, {"a"}, 0, 5},
        {"64-bit handle keeps the low 32 bits", {"[files]", "a", "[param]", "current=0", "handle=4294967298"}, {"a"}, 0, 2},
        {"no [files]: everything is head", {"a.jpg", "[param]", "current=0", "handle=5"}, {}, -1, 0},
        {"no [param]: every line is a parameter",
         {"[files]", "a.jpg", "b.jpg", "current=1", "handle=5"}, {}, 1, 5},
        {"[param] before [files]", {"[param]", "current=0", "handle=1", "[files]", "a.jpg"}, {}, -1, 0},
        {"no current", {"[files]", "a", "[param]", "handle=5"}, {}, -1, 5},
        {"no handle", {"[files]", "a", "[param]", "current=0"}, {}, 0, 0},
        {"garbage numbers", {"[files]", "a", "[param]", "current=abc", "handle=0x10"}, {}, -1, 0},
        {"negative index", {"[files]", "a", "[param]", "current=-2", "handle=3"}, {}, -2, 3},
        {"no value after the name", {"[files]", "a", "[param]", "current", "handle"}, {}, -1, 0},
        {"only blank names", {"[files]", "", " ", "[param]", "current=0", "handle=3"}, {}, 0, 3},
        {"empty file", {}, {}, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TListFile r = ParseListFile(c.lines);
        EXPECT_EQ(r.Files, c.files);
        EXPECT_EQ(r.FileIndex, c.index);
        EXPECT_EQ(r.HostWindow, c.host);
        // Valid is expected exactly when at least one name survived, so a list holding only blank
        // names is invalid even with good parameters.
        EXPECT_EQ(r.Valid, !c.files.isEmpty());
    }
}

// The same text in four encodings, all with CRLF line ends, must give identical results, so
// GB18030 bytes without any mark have to be read as well, and no CR may stay on a name or a
// number.
TEST(ListFile, ReadsTheUsualEncodings)
{
    test::TempFolder dir;
    const QString text = QStringLiteral("[files]\r\n照片一.jpg\r\nb.jpg\r\n[param]\r\ncurrent=1\r\nhandle=42\r\n");
    // QStringEncoder is invalid when the Qt build has no GB18030 codec; stopping here keeps the
    // table from holding an empty encoding.
    QStringEncoder toGb("GB18030");
    ASSERT_TRUE(toGb.isValid());
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"utf8", text.toUtf8()},
        {"utf8-bom", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf16le", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)},
        {"gb18030", QByteArray(toGb.encode(text))},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const TListFile r = ReadListFile(dir.Write(QString::fromLatin1(f.name), f.bytes));
        EXPECT_TRUE(r.Valid);
        EXPECT_EQ(r.Files, (QStringList{QStringLiteral("照片一.jpg"), QStringLiteral("b.jpg")}));
        EXPECT_EQ(r.FileIndex, 1);
        EXPECT_EQ(r.HostWindow, 42u);
    }
    // A missing file and a folder both come back as invalid results rather than as errors.
    EXPECT_FALSE(ReadListFile(dir.File(QStringLiteral("missing"))).Valid);
    EXPECT_FALSE(ReadListFile(dir.Path()).Valid); // a folder
}

// Opening a FIFO for reading blocks until a writer opens it, so a reader that did not check the
// file type would hang; RunWithin allows the read three seconds.
TEST(ListFile, RefusesFifosAndDevicesWithoutBlocking)
{
    test::TempFolder dir;
    test::TFifo fifo(dir.File(QStringLiteral("list.txt")));
    ASSERT_TRUE(fifo.Ok());
    TListFile r;
    // Preset to true so the check below fails unless ReadListFile really ran and returned an
    // invalid result.
    r.Valid = true;
    EXPECT_TRUE(test::RunWithin(std::chrono::seconds(3), [&] { r = ReadListFile(dir.File(QStringLiteral("list.txt"))); },
                                [&] { fifo.Release(); }));
    EXPECT_FALSE(r.Valid);
    // A device whose size reads as 0 but never ends.
    EXPECT_TRUE(ReadListFile(QStringLiteral("/dev/zero")).Files.isEmpty());
    EXPECT_FALSE(ReadListFile(QStringLiteral("/dev/zero")).Valid);
}

TEST(ListFile, ReadsAtMostTheBound)
{
    QByteArray bytes;
    test::TempFolder dir;
    const QString small = dir.Write(QStringLiteral("small"), QByteArray("[files]\na.jpg\n[param]\ncurrent=0\nhandle=1\n"));
    // The small file is 41 bytes, 8 + 6 + 8 + 10 + 9 for its five lines, well under the bound of
    // 1000.
    EXPECT_EQ(ReadRegularFileBounded(small, 1000, bytes), TBoundedRead::brOk);
    EXPECT_TRUE(bytes.startsWith("[files]"));
    // 41 bytes exceed the bound of 10, and bytes is left empty, so a caller never works on a
    // cut-off list.
    EXPECT_EQ(ReadRegularFileBounded(small, 10, bytes), TBoundedRead::brTooLarge);
    EXPECT_TRUE(bytes.isEmpty());
    // A character device and a folder share brNotRegular, while a path that does not exist gets
    // brMissing.
    EXPECT_EQ(ReadRegularFileBounded(QStringLiteral("/dev/zero"), 10, bytes), TBoundedRead::brNotRegular);
    EXPECT_EQ(ReadRegularFileBounded(dir.Path(), 10, bytes), TBoundedRead::brNotRegular);
    EXPECT_EQ(ReadRegularFileBounded(dir.File(QStringLiteral("none")), 10, bytes), TBoundedRead::brMissing);
    // /proc files read as size 0 and still have content: the bound is on what is read.
    EXPECT_EQ(ReadRegularFileBounded(QStringLiteral("/proc/self/status"), 1 << 20, bytes), TBoundedRead::brOk);
    EXPECT_FALSE(bytes.isEmpty());
    // The status text is longer than 16 bytes, so this bound trips on the bytes actually read.
    EXPECT_EQ(ReadRegularFileBounded(QStringLiteral("/proc/self/status"), 16, bytes), TBoundedRead::brTooLarge);
}
