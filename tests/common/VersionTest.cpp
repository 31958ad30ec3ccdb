// Version text from our ELF version note and from a PE version resource.
#include "common/uQuellFileLib.h"
#include "platform/ElfVersion.h"
#include "platform/PeVersion.h"

#include "TestFiles.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace ostra;
using ostra::test::TempFolder;

namespace {

// Writes the low `bytes` bytes of v at offset at, least significant byte first unless big is set,
// and grows the array with zeros when it is too short. For example, Put(b, 0, 0x0102, 2, true)
// stores 01 02. Because it grows on demand, the builders can place fields past the current end
// without sizing the buffer first.
void Put(QByteArray &b, qsizetype at, uint64_t v, int bytes, bool big = false)
{
    if (b.size() < at + bytes) b.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[at + (big ? bytes - 1 - i : i)] = char((v >> (8 * i)) & 0xFF);
}

// Lays out our note at at: name size 6, descriptor size 8, type 1, then "Ostra" with its
// terminator in a name field padded to 8 bytes. The four 16-bit parts follow at at + 20 in the
// chosen byte order, so the note spans 28 bytes.
void PutNote(QByteArray &b, qsizetype at, bool big, const uint16_t v[4])
{
    Put(b, at, 6, 4, big);
    Put(b, at + 4, 8, 4, big);
    Put(b, at + 8, 1, 4, big);
    b.replace(at + 12, 6, QByteArray("Ostra\0", 6));
    for (int i = 0; i < 4; ++i) Put(b, at + 20 + 2 * i, v[i], 2, big);
}

// A relocatable 64-bit little-endian ELF with a foreign note and ours in one note section.
QByteArray Elf64WithNoteSection(const uint16_t v[4])
{
    QByteArray b(64, '\0');
    // ELF magic, then class 2 (64-bit), data 1 (little-endian) and identification version 1. Type
    // 1, machine 62 and version 1 follow at 16, 18 and 20.
    b.replace(0, 7, QByteArray("\x7F" "ELF\x02\x01\x01", 7));
    Put(b, 16, 1, 2);
    Put(b, 18, 62, 2);
    Put(b, 20, 1, 4);
    // Another owner's note first (GNU, type 3, 4-byte descriptor).
    Put(b, 64, 4, 4); Put(b, 68, 4, 4); Put(b, 72, 3, 4);
    // The foreign note fills 64..84 (12-byte header, 4-byte name, 4-byte descriptor), so ours
    // starts at 84.
    b.replace(76, 4, QByteArray("GNU\0", 4)); Put(b, 80, 0xABCDEF, 4);
    PutNote(b, 84, false, v); // ends at 112
    Put(b, 40, 112, 8);       // e_shoff
    // Header size 64, section header entry size 64 and two entries, so the table runs from 112 to
    // 240.
    Put(b, 52, 64, 2);
    Put(b, 58, 64, 2);
    Put(b, 60, 2, 2);
    const qsizetype sh1 = 112 + 64;
    // Put grows the array to 240, the end of the second 64-byte header at 176, so the whole table
    // exists and entry 0 stays zero.
    Put(b, sh1 + 64 - 1, 0, 1); // section 0 is all zeros
    Put(b, sh1 + 4, 7, 4);      // SHT_NOTE
    // Section 1 starts at file offset 64 with size 48 = 20 + 28, covering both notes, with
    // alignment 4 at +48.
    Put(b, sh1 + 24, 64, 8);
    Put(b, sh1 + 32, 48, 8);
    Put(b, sh1 + 48, 4, 8);
    return b;
}

// A 32-bit big-endian ELF with the note only in a PT_NOTE segment (no section headers).
QByteArray Elf32BigWithNoteSegment(const uint16_t v[4])
{
    QByteArray b(52, '\0');
    // Class 1 (32-bit) and data 2 (big-endian); every later field is written most significant byte
    // first.
    b.replace(0, 7, QByteArray("\x7F" "ELF\x01\x02\x01", 7));
    Put(b, 16, 2, 2, true);
    // The one 32-byte program header sits right after the 52-byte header, at 52..84, which is
    // where the note begins.
    Put(b, 28, 52, 4, true); // e_phoff
    Put(b, 42, 32, 2, true);
    Put(b, 44, 1, 2, true);
    Put(b, 52, 4, 4, true);  // PT_NOTE
    // The segment's offset is 84, its file size at 68 is 28 (exactly our note) and its alignment
    // at 80 is 4.
    Put(b, 56, 84, 4, true);
    Put(b, 68, 28, 4, true);
    Put(b, 80, 4, 4, true);
    PutNote(b, 84, true, v);
    return b;
}

// A PE file with one ".rsrc" section holding a version resource.
QByteArray PeWithVersion(bool plus, uint32_t ms, uint32_t ls)
{
    QByteArray b(0x40, '\0');
    b[0] = 'M'; b[1] = 'Z';
    // The new-header offset at 0x3C points to 0x40, where the signature is appended. The COFF
    // header follows at 0x44 and the optional header at 0x44 + 20 = 0x58.
    Put(b, 0x3C, 0x40, 4);
    b.append("PE\0\0", 4);
    const qsizetype coff = 0x44, opt = 0x58;
    const uint32_t optSize = plus ? 240 : 224;
    // Machine, one section, and an optional header size of 224 for PE32 or 240 for PE32+.
    Put(b, coff, plus ? 0x8664 : 0x14C, 2);
    Put(b, coff + 2, 1, 2);
    Put(b, coff + 16, optSize, 2);
    Put(b, opt, plus ? 0x20B : 0x10B, 2);
    // The directory count and the directory array lie 4 bytes apart, 16 bytes further in for
    // PE32+.
    const qsizetype count = opt + (plus ? 108 : 92), dirs = opt + (plus ? 112 : 96);
    Put(b, count, 16, 4);
    // 180 bytes: 0x58 bytes of resource tables, then the 92-byte version block.
    const uint32_t rsrcSize = 0x58 + 92;
    // Directory 2 (at dirs + 16) holds the resource table at RVA 0x1000 with size rsrcSize.
    Put(b, dirs + 16, 0x1000, 4);
    Put(b, dirs + 20, rsrcSize, 4);
    // The section header follows the optional header (0x138 for PE32). Virtual address 0x1000 and
    // raw offset 0x200 map RVA 0x1000 + k to file offset 0x200 + k.
    const qsizetype sec = opt + optSize;
    b.replace(sec, 8, QByteArray(".rsrc\0\0\0", 8));
    Put(b, sec + 8, rsrcSize, 4);
    Put(b, sec + 12, 0x1000, 4);
    Put(b, sec + 16, rsrcSize, 4);
    Put(b, sec + 20, 0x200, 4);
    const qsizetype r = 0x200;
    // There are three one-entry directory levels: type, name and language. Each has a 16-byte
    // header with its id count at +14 and its entry at +16. The high bit on an offset marks a
    // subdirectory; without it, 0x48 is a data entry.
    Put(b, r + 14, 1, 2);                    // root: one id entry
    Put(b, r + 16, 16, 4);                   //   RT_VERSION
    Put(b, r + 20, 0x80000000u | 0x18, 4);
    Put(b, r + 0x18 + 14, 1, 2);             // names
    Put(b, r + 0x18 + 16, 1, 4);
    Put(b, r + 0x18 + 20, 0x80000000u | 0x30, 4);
    Put(b, r + 0x30 + 14, 1, 2);             // languages
    Put(b, r + 0x30 + 16, 0x409, 4);
    Put(b, r + 0x30 + 20, 0x48, 4);
    // RVA 0x1058 maps to file offset 0x258, where the version block starts, and it is 92 bytes
    // long.
    Put(b, r + 0x48, 0x1000 + 0x58, 4);      // data entry
    Put(b, r + 0x48 + 4, 92, 4);
    const qsizetype vs = r + 0x58;
    // Block length 92, then value length 52 (the fixed part). The 16-unit UTF-16 key, including
    // its terminator, starts at +6 and is padded to +40, where the fixed part starts.
    Put(b, vs, 92, 2);
    Put(b, vs + 2, 52, 2);
    const char16_t key[] = u"VS_VERSION_INFO";
    for (int i = 0; i < 16; ++i) Put(b, vs + 6 + 2 * i, key[i], 2);
    Put(b, vs + 40, 0xFEEF04BD, 4);
    Put(b, vs + 44, 0x10000, 4);
    // File version words: 0x00050006 gives 5.6 and 0x00070008 gives 7.8.
    Put(b, vs + 48, ms, 4);
    Put(b, vs + 52, ls, 4);
    // Grows the array to vs + 92 = 0x2B4, the end of the raw section (0x200 + 180).
    Put(b, vs + 40 + 51, 0, 1);
    return b;
}

std::string ElfText(const QByteArray &b)
{
    // Reads the bytes in memory, so truncated and patched images need no file on disk; an empty
    // string stands for no version.
    auto v = ReadElfVersionNote(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
    return v ? std::to_string((*v)[0]) + "." + std::to_string((*v)[1]) + "." + std::to_string((*v)[2]) + "." + std::to_string((*v)[3]) : "";
}

std::string PeText(const QByteArray &b)
{
    // The same for the PE reader: four parts joined with dots, or an empty string.
    auto v = ReadPeFileVersion(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
    return v ? std::to_string((*v)[0]) + "." + std::to_string((*v)[1]) + "." + std::to_string((*v)[2]) + "." + std::to_string((*v)[3]) : "";
}

} // namespace

TEST(FileVersion, OurOwnBinaryCarriesTheVersionNote)
{
    // The test binary itself must carry the note; /proc/self/exe is the Linux link to the running
    // executable.
    EXPECT_EQ(GetFileVersionText("/proc/self/exe"), OSTRA_VERSION_TEXT);
}

TEST(FileVersion, ReadsElfNotesOfBothClassesAndByteOrders)
{
    // 65535 checks that a part uses the full 16-bit range.
    const uint16_t v[4] = {2, 5, 0, 65535};
    TempFolder dir;
    EXPECT_EQ(GetFileVersionText(dir.Write("a.so", Elf64WithNoteSection(v))), "2.5.0.65535");
    EXPECT_EQ(GetFileVersionText(dir.Write("b", Elf32BigWithNoteSegment(v))), "2.5.0.65535");
    // A missing file, an empty file and a directory all give an empty string.
    EXPECT_EQ(GetFileVersionText(dir.File("missing")), "");
    EXPECT_EQ(GetFileVersionText(dir.Write("empty", "")), "");
    EXPECT_EQ(GetFileVersionText(dir.Path()), "");
}

TEST(FileVersion, ReadsPeVersionResource)
{
    TempFolder dir;
    EXPECT_EQ(GetFileVersionText(dir.Write("Corvozipver.dll", PeWithVersion(false, 0x00050006, 0x00070008))), "5.6.7.8");
    // The PE32+ layout; the high word 0xFFFF reads as 65535.
    EXPECT_EQ(GetFileVersionText(dir.Write("x64.dll", PeWithVersion(true, 0xFFFF0001, 0x00020003))), "65535.1.2.3");
}

TEST(FileVersion, DamagedFilesGiveNoVersion)
{
    const uint16_t v[4] = {1, 2, 3, 4};
    // Every cut-short file, since ours keep their tables at the end.
    for (const QByteArray &whole : {Elf64WithNoteSection(v), Elf32BigWithNoteSegment(v)})
        for (qsizetype n = 0; n < whole.size(); ++n) EXPECT_EQ(ElfText(whole.left(n)), "") << n;
    const QByteArray pe = PeWithVersion(false, 0x10002, 0x30004);
    for (qsizetype n = 0; n < pe.size(); ++n) EXPECT_EQ(PeText(pe.left(n)), "") << n;

    // One field overwritten with a little-endian Put, with what naming the case in failure output.
    struct Patch {
        const char *what;
        qsizetype at;
        uint64_t value;
        int bytes;
    };
    // The offsets come from the builder: 84 and 88 are our note's size fields, 176 + 24 and 176 +
    // 32 are section 1's offset and size, 40 is the table offset, 58 is the entry size, and 96 is
    // the owner name's first letter.
    const Patch elfPatches[] = {
        {"name size huge", 84, 0xFFFFFFFF, 4},
        {"descriptor size huge", 88, 0xFFFFFFF0, 4},
        {"section offset past end", 176 + 24, 1ull << 40, 8},
        {"section size past end", 176 + 32, 1ull << 62, 8},
        {"header table offset wraps", 40, ~0ull - 10, 8},
        {"entry size too small", 58, 8, 2},
        {"wrong owner", 96, 'X', 1},
    };
    for (const Patch &p : elfPatches) {
        QByteArray b = Elf64WithNoteSection(v);
        Put(b, p.at, p.value, p.bytes);
        EXPECT_EQ(ElfText(b), "") << p.what;
    }
    // These are PE32 offsets. 0x58 + 92 is the directory count (2 leaves out directory 2), and
    // 0x248 is the data entry's RVA. 0x1000 + 0xB0 puts 92 bytes from section offset 0xB0, past
    // the section's 0xB4 bytes.
    const Patch pePatches[] = {
        {"new header past end", 0x3C, 0xFFFFFFF0, 4},
        {"bad optional magic", 0x58, 0x999, 2},
        {"too few directories", 0x58 + 92, 2, 4},
        {"resource outside sections", 0x58 + 96 + 16, 0x9000, 4},
        {"section raw data past end", 0x138 + 20, 0x7FFFFFFF, 4},
        {"root entry count huge", 0x200 + 14, 0xFFFF, 2},
        {"type entry not a folder", 0x200 + 20, 0x18, 4},
        {"type folder outside tree", 0x200 + 20, 0x8FFFFFFF, 4},
        {"data address outside", 0x248, 0x80000000, 4},
        {"data past section", 0x248, 0x1000 + 0xB0, 4},
        {"value shorter than fixed part", 0x258 + 2, 10, 2},
        {"wrong key", 0x258 + 8, 'X', 2},
        {"wrong signature", 0x258 + 40, 0x12345678, 4},
    };
    for (const Patch &p : pePatches) {
        QByteArray b = PeWithVersion(false, 0x10002, 0x30004);
        Put(b, p.at, p.value, p.bytes);
        EXPECT_EQ(PeText(b), "") << p.what;
    }
}

TEST(FileTimes, ConvertToLocalDateTime)
{
    // FILETIME ticks of 100 ns from 1601 to the Unix epoch.
    const TFileTime unixEpoch = 116444736000000000LL;
    EXPECT_EQ(FileTimeToLocalDateTime(unixEpoch), QDateTime::fromSecsSinceEpoch(0));
    // 5000 ticks are 0.5 ms, and the expected value drops them, so the conversion keeps whole
    // milliseconds without rounding up.
    EXPECT_EQ(FileTimeToLocalDateTime(unixEpoch + 1234567890LL * 10000000 + 5000),
              QDateTime::fromMSecsSinceEpoch(1234567890000LL));
    EXPECT_EQ(FileTimeToLocalDateTime(unixEpoch).timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(FileTimeToLocalDateTime(-1).isValid());
    const struct timespec ts {1234567890, 999999999};
    // 999999999 ns is 9999999.99 ticks, and the fraction is dropped.
    EXPECT_EQ(FileTimeFromTimespec(ts), unixEpoch + 1234567890LL * 10000000 + 9999999);
}
