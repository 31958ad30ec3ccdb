// The settings file: reading, writing, what survives a save, and the backup file.
#include "settings/rkQuickIni.h"
#include "settings/rkQuickIniText.h"

#include "../common/ChildProcess.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using ostra::TrkQuickIni;
using ostra::test::ReadAll;
using ostra::test::TempFolder;

namespace {

// Builds the exact bytes a save is expected to produce: the little-endian mark, then each UTF-16
// unit low byte first, so "A" (0x0041) becomes 41 00.
QByteArray Utf16Le(const QString &s)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : s) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

// The lines of a saved file, checking that it is UTF-16 LE with a mark and CR LF everywhere.
QStringList SavedLines(const QString &path)
{
    // EXPECT rather than ASSERT, so a file with the wrong mark or length still yields lines and
    // the comparison in the calling test shows what went wrong.
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE", 2)));
    EXPECT_EQ(bytes.size() % 2, 0);
    QString text;
    // Starts at 2 to skip the mark; the i + 1 bound drops a trailing odd byte, which the size
    // check above has already reported.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8)));
    EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
    // "a\r\nb\r\n" splits into "a", "b", "", so removeLast drops the piece after the final CR LF;
    // empty text splits into {""} and ends as an empty list.
    QStringList lines = text.split("\r\n");
    lines.removeLast();
    return lines;
}

} // namespace

// The key is stored lower-cased, the bool as 1 and the header as given. No backup file appears
// when the save itself succeeds.
TEST(QuickIni, FirstWriteToMissingFileGivesExactBytes)
{
    TempFolder dir;
    const QString path = dir.File("OstraZtCorvozip.ini");
    {
        TrkQuickIni ini(path, true);
        EXPECT_FALSE(ini.Modified());
        ini.WriteBool("Common", "HideTips", true);
        EXPECT_TRUE(ini.Modified());
    }
    EXPECT_EQ(ReadAll(path), Utf16Le("[Common]\r\nhidetips=1\r\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.File("OstraZtCorvozip.ibak")));
}

// Names of sections and keys are compared after trimming and without regard to case. Only the
// first matching section is searched, and the search ends at the next header.
TEST(QuickIni, ReadsMatchCaseAndSpacingAndTakeTheFirstOfDuplicates)
{
    TempFolder dir;
    const QString path = dir.Write("s.ini",
        "top=outside\r\n"
        "  [common]  \r\n"
        " WheelAct = 1 \r\n"
        "hex=0x1F\r\ndollar=$10\r\nbad=abc\r\nempty=\r\n"
        "dup=first\r\ndup=second\r\n"
        ";a=remark\r\n"
        "[ A ]\r\nx=spaced\r\n"
        "[Common]\r\nwheelact=9\r\nlater=yes\r\n");
    TrkQuickIni ini(path, false);
    EXPECT_EQ(ini.ReadInteger("Common", "WheelAct", 0), 1);
    EXPECT_EQ(ini.ReadInteger("COMMON", "wheelact", 0), 1);
    // Integers accept the 0x and $ hexadecimal forms; text that does not parse, or an empty value,
    // gives the default.
    EXPECT_EQ(ini.ReadInteger("Common", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("Common", "dollar", 0), 16);
    EXPECT_EQ(ini.ReadInteger("Common", "bad", 5), 5);
    EXPECT_EQ(ini.ReadInteger("Common", "empty", 6), 6);
    // ReadString returns the empty value that is present rather than the default, unlike
    // ReadInteger just above.
    EXPECT_EQ(ini.ReadString("Common", "empty", "d"), "");
    EXPECT_EQ(ini.ReadString("Common", "dup", ""), "first");
    EXPECT_EQ(ini.ReadString("Common", ";a", ""), "remark"); // no comment syntax
    EXPECT_EQ(ini.ReadString("Common", "later", "none"), "none"); // second [Common] is unseen
    EXPECT_EQ(ini.ReadString("Common", "x", "none"), "none");     // stops at the next header
    // "[ A ]" is trimmed only outside the brackets, so the section is named " A " and plain "A"
    // does not match.
    EXPECT_EQ(ini.ReadString(" A ", "x", ""), "spaced");
    EXPECT_EQ(ini.ReadString("A", "x", "none"), "none");
    EXPECT_EQ(ini.ReadString("", "top", "none"), "none"); // lines before any header
    EXPECT_TRUE(ini.ReadBool("Common", "WheelAct", false));
    EXPECT_TRUE(ini.ReadBool("Common", "missing", true));
    EXPECT_FALSE(ini.ReadBool("Missing", "missing", false));
    // Reads alone never set Modified.
    EXPECT_FALSE(ini.Modified());
}

// New keys go at the end of their section, just before the next header and after any blank lines,
// so every later header shifts down and the stored section lines must move with them.
TEST(QuickIni, InsertKeepsSectionIndexInStep)
{
    TempFolder dir;
    const QString path = dir.Write("s.ini",
        "[Common]\r\nwheelact=1\r\n\r\n[Browser]\r\ncycview=0\r\n[Mirel]\r\nmaxed=1\r\n");
    {
        TrkQuickIni ini(path, true);
        ini.WriteInteger("Common", "DblAct", 2);
        ini.WriteInteger("Common", "ClickAct", 1);
        ini.WriteBool("Browser", "KeepScale", true);
        // The object itself still finds the sections that moved down.
        EXPECT_EQ(ini.ReadInteger("Browser", "Cycview", 7), 0);
        EXPECT_EQ(ini.ReadInteger("Mirel", "Maxed", 7), 1);
        // Each recorded Line must still point at its own header after the three inserts.
        for (const auto &s : ini.Sections())
            EXPECT_EQ(ostra::quickini::Trim(ini.Lines().at(s.Line)).toStdString(), s.Name);
    }
    EXPECT_EQ(SavedLines(path),
              (QStringList{"[Common]", "wheelact=1", "", "dblact=2", "clickact=1", "[Browser]",
                           "cycview=0", "keepscale=1", "[Mirel]", "maxed=1"}));
}

// Only the first match in the first [Common] is replaced, and it is rewritten in the normalised
// form "wheelact=1"; the later duplicate and the second section stay as they were.
TEST(QuickIni, WriteReplacesTheFirstMatchAndLowerCasesTheKey)
{
    TempFolder dir;
    const QString path = dir.Write("s.ini",
        "[Common]\r\n  WheelAct  =  0 \r\nwheelact=5\r\n[Common]\r\nwheelact=6\r\n");
    {
        TrkQuickIni ini(path, true);
        ini.WriteInteger("Common", "WheelAct", 1);
        EXPECT_EQ(ini.ReadInteger("Common", "wheelact", 0), 1);
    }
    EXPECT_EQ(SavedLines(path),
              (QStringList{"[Common]", "wheelact=1", "wheelact=5", "[Common]", "wheelact=6"}));
}

// Input is UTF-8 with a mark; the save turns it into UTF-16 LE. Remarks, blank and stray lines and
// the untouched key line keep their exact text, header lines lose their outer spaces, and the new
// key goes at the end of the last section.
TEST(QuickIni, SaveKeepsForeignLinesAndTrimsHeaders)
{
    TempFolder dir;
    const QString foreign = QString::fromUtf8(
        "; 说明\r\n   \r\nstray text\r\n  [Foreign]  \r\n  Key = Value  \r\n#x\r\n[Mirel]\r\n");
    const QString path = dir.Write("s.ini", QByteArray("\xEF\xBB\xBF") + foreign.toUtf8());
    {
        TrkQuickIni ini(path, true);
        EXPECT_EQ(ini.ReadString("Foreign", "key", ""), "Value");
        ini.WriteInteger("Mirel", "Quality", 3);
    }
    EXPECT_EQ(SavedLines(path),
              (QStringList{QString::fromUtf8("; 说明"), "   ", "stray text", "[Foreign]",
                           "  Key = Value  ", "#x", "[Mirel]", "quality=3"}));
}

// LF endings and no mark survive byte for byte because nothing was written, so going out of scope
// did not save.
TEST(QuickIni, OnlyReadingNeverSaves)
{
    TempFolder dir;
    const QByteArray original("[Common]\nwheelact=1\n");
    const QString path = dir.Write("s.ini", original);
    {
        TrkQuickIni ini(path, true);
        EXPECT_EQ(ini.ReadInteger("Common", "wheelact", 0), 1);
    }
    EXPECT_EQ(ReadAll(path), original);
}

// An equal value still counts as a change; the mark at the start shows the file was rewritten.
TEST(QuickIni, WritingTheSameValueStillSaves)
{
    TempFolder dir;
    const QString path = dir.Write("s.ini", "[Common]\nwheelact=1\n");
    {
        TrkQuickIni ini(path, true);
        ini.WriteInteger("Common", "WheelAct", 1);
    }
    EXPECT_TRUE(ReadAll(path).startsWith(QByteArray("\xFF\xFE", 2)));
}

// Each rejected write would put a line break, NUL, U+2028 (a break for SplitLines), an "=" in a
// key or brackets around a key into the file, any of which could create new keys or headers when
// read back.
TEST(QuickIni, ValuesThatWouldBreakTheFileAreNotWritten)
{
    TempFolder dir;
    const QString path = dir.File("s.ini");
    {
        TrkQuickIni ini(path, true);
        ini.WriteString("SelPath", "LastSel", "/a\n[Common]\nwheelact=1");
        ini.WriteString("SelPath", "LastSel", std::string("/a\0b", 4));
        ini.WriteString("SelPath", "LastSel", "/x\xE2\x80\xA8y"); // U+2028
        ini.WriteString("SelPath", "a=b", "c");
        ini.WriteString("S\r\n", "k", "v");
        ini.WriteString("S", "[k", "v]");
        // Modified still false proves every write above was refused rather than stored.
        EXPECT_FALSE(ini.Modified());
        // Inside a value, "=", spaces and brackets cannot start a new key or header, so this one
        // is accepted.
        ini.WriteString("SelPath", "LastSel", "/照片/a=b [c]");
    }
    TrkQuickIni again(path, true);
    EXPECT_EQ(again.ReadString("SelPath", "LastSel", ""), "/照片/a=b [c]");
    // Confirms the first attempt did not slip in a [Common] section.
    EXPECT_EQ(again.ReadInteger("Common", "WheelAct", 0), 0);
}

// Empty, random, odd-length UTF-16, mark-only, one huge line, a header with no break, odd bracket
// lines and invalid UTF-8 must all load, give defaults, accept a write and read it back after
// saving.
TEST(QuickIni, HostileFilesLoadAndStayUsable)
{
    const QByteArray megabyteLine = "[Big]\r\nk=" + QByteArray(1 << 20, 'x') + "\r\n";
    QByteArray binary;
    // A fixed, repeatable 4096-byte pattern, so a failure can be reproduced.
    for (int i = 0; i < 4096; ++i) binary.append(char((i * 37 + 11) & 0xFF));
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"binary", binary},
        {"utf16 odd", QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0" "1\0\r", 19)},
        {"utf16be odd", QByteArray("\xFE\xFF\0[\0A\0]\0\n\0k\0=\0" "1\0", 17)},
        {"mark only", QByteArray("\xFF\xFE", 2)},
        {"megabyte line", megabyteLine},
        {"header alone", QByteArray("[A]")},
        {"brackets", QByteArray("[\n]\n[]\n[[]]\n=\n==\n")},
        {"invalid utf8", QByteArray("[A]\nk=\xFF\xFE\xFD\x80\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QString path = dir.Write("s.ini", c.bytes);
        {
            TrkQuickIni ini(path, true);
            EXPECT_EQ(ini.ReadInteger("Common", "WheelAct", 42), 42);
            ini.WriteInteger("Common", "WheelAct", 1);
        }
        TrkQuickIni again(path, true);
        EXPECT_EQ(again.ReadInteger("Common", "WheelAct", 0), 1);
    }
    TempFolder dir;
    const QString path = dir.Write("big.ini", megabyteLine);
    // The megabyte value must come back whole, not cut at some line-length limit.
    TrkQuickIni big(path, false);
    EXPECT_EQ(big.ReadString("Big", "k", "").size(), size_t(1) << 20);
    TempFolder d2;
    // cases[2] has 19 bytes; the odd last byte is dropped when decoding, so the line "k=1" before
    // it survives.
    TrkQuickIni odd(d2.Write("odd.ini", cases[2].bytes), false);
    EXPECT_EQ(odd.ReadInteger("A", "k", 0), 1);
}

// The main file is set to mode 0 while the backup holds a different value; the read runs through
// RunInChild, and only useBackup true brings back the backup's 2.
TEST(QuickIni, UnreadableFileFallsBackToBackupOnlyWhenAsked)
{
    TempFolder dir;
    ::chmod(QFile::encodeName(dir.Path()).constData(), 0755);
    const QString path = dir.Write("OstraZtCorvozip.ini", "[Common]\r\nwheelact=1\r\n");
    dir.Write("OstraZtCorvozip.ibak", "[Common]\r\nwheelact=2\r\n");
    ::chmod(QFile::encodeName(path).constData(), 0);
    for (const bool useBackup : {true, false}) {
        const int got = ostra::test::RunInChild(
            [&] { return TrkQuickIni(path, useBackup).ReadInteger("Common", "WheelAct", 0); }, true);
        EXPECT_EQ(got, useBackup ? 2 : 0);
    }
    // A missing main file does not consult the backup.
    QFile::remove(path);
    EXPECT_EQ(TrkQuickIni(path, true).ReadInteger("Common", "WheelAct", 0), 0);
}

TEST(QuickIni, SaveThatCannotWriteTheFileWritesTheBackup)
{
    TempFolder dir;
    const QString path = dir.File("s.ini");
    // A folder at the file's path makes the save fail, so the data has to go to the backup.
    QDir().mkdir(path); // a folder where the file should be
    {
        TrkQuickIni ini(path, true);
        ini.WriteInteger("Mirel", "Quality", 4);
    }
    // BackupFileName changes everything from the last "." of the path, so "s.ini" becomes
    // "s.ibak".
    TrkQuickIni fromBackup(dir.File("s.ibak"), false);
    EXPECT_EQ(fromBackup.ReadInteger("Mirel", "Quality", 0), 4);
    EXPECT_EQ(TrkQuickIni::BackupFileName("/a.b/c"), "/a.ibak"); // as written: last "." of the path
    EXPECT_EQ(TrkQuickIni::BackupFileName("/a/c"), "/a/c.ibak");
}

// Creating a new file beside the settings file may fail for the child, so the save has to rewrite
// the existing file; the other section must survive and no temporary or backup file may be left.
TEST(QuickIni, WritableFileInAFolderThatRefusesNewFilesIsWrittenInPlace)
{
    TempFolder dir;
    const QString path = dir.Write("OstraZtCorvozip.ini", "[Mirel]\r\nquality=3\r\n[Common]\r\nwheelact=0\r\n");
    ::chmod(QFile::encodeName(dir.Path()).constData(), 0755); // others may not create files here
    ::chmod(QFile::encodeName(path).constData(), 0666);        // but may write the settings file
    const int saved = ostra::test::RunInChild(
        [&] {
            TrkQuickIni(path, true).WriteInteger("Mirel", "Quality", 5);
            return TrkQuickIni(path, false).ReadInteger("Mirel", "Quality", 0);
        },
        true);
    EXPECT_EQ(saved, 5);
    TrkQuickIni after(path, false);
    EXPECT_EQ(after.ReadInteger("Mirel", "Quality", 0), 5);
    EXPECT_EQ(after.ReadInteger("Common", "WheelAct", 9), 0);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"OstraZtCorvozip.ini"});
}

// The save goes through a symbolic link: the link must stay a link, the target gets the value and
// keeps mode 0640, and only the two original entries remain in the folder.
TEST(QuickIni, SaveKeepsPermissionsFollowsLinksAndLeavesNoTemporaryFile)
{
    TempFolder dir;
    const QString real = dir.Write("real.ini", "[A]\nk=1\n");
    ::chmod(QFile::encodeName(real).constData(), 0640);
    const QString link = dir.File("link.ini");
    ASSERT_TRUE(QFile::link(real, link));
    {
        TrkQuickIni ini(link, false);
        ini.WriteInteger("A", "k", 2);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TrkQuickIni(real, false).ReadInteger("A", "k", 0), 2);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}
