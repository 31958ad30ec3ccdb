/*
 * Tests TRegistryStore, a tree of keys that each hold named string values, with an unnamed default
 * value written as an empty name or "@". Names of keys and values match regardless of case, and a
 * store is written to and read back from a text file whose first line is "OstraRegistry 1". Parse
 * either takes the whole text or refuses it with a reason that starts with the offending line. A
 * refused parse leaves the store's earlier contents in place.
 */
#include "platform/RegistryStore.h"

#include "TestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ostra;

TEST(RegistryStore, KeysAndValuesIgnoreCaseAndSurviveTheFile)
{
    TRegistryStore reg;
    reg.WriteString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\.jpg"), {}, QStringLiteral("OstraCorvoFile.jpg"));
    // The same key and value names in other cases land on the one key. The value mixes quotes, a
    // backslash, a newline, a tab and non-Latin text so that the file's escaping must round-trip.
    reg.WriteString(QStringLiteral("hkey_current_user\\software\\classes\\.JPG"), QStringLiteral("OstraBakCorvo"),
                    QStringLiteral("a \"quoted\" \\ path\nwith a break\tand 图片"));
    // A doubled separator and a trailing one still find the key, so empty path segments do not
    // count.
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("HKEY_CURRENT_USER\\\\Software\\Classes\\")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\.Jpg"), QStringLiteral("ostrabakcorvo")),
              QStringLiteral("a \"quoted\" \\ path\nwith a break\tand 图片"));
    // The key keeps the spelling it was first written with, ".jpg", not the ".JPG" of the second
    // write.
    EXPECT_EQ(reg.SubKeys(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes")), QStringList{QStringLiteral(".jpg")});

    test::TempFolder dir;
    ASSERT_TRUE(reg.Save(dir.File(QStringLiteral("r.txt"))));
    TRegistryStore back;
    ASSERT_TRUE(back.Load(dir.File(QStringLiteral("r.txt"))));
    EXPECT_TRUE(back == reg);
    // A file that does not exist loads as success and leaves the store empty, replacing what the
    // earlier load put in.
    EXPECT_TRUE(back.Load(dir.File(QStringLiteral("missing.txt"))));
    EXPECT_TRUE(back.Empty());
}

TEST(RegistryStore, DeleteKeyTakesItsSubkeysButNotItsNeighbours)
{
    TRegistryStore reg;
    reg.WriteString(QStringLiteral("A\\B\\C"), QStringLiteral("v"), QStringLiteral("1"));
    reg.WriteString(QStringLiteral("A\\B2"), QStringLiteral("v"), QStringLiteral("2"));
    reg.WriteString(QStringLiteral("A\\B!"), QStringLiteral("v"), QStringLiteral("3"));
    // Deleting is by whole path segments: "A\B2" and "A\B!" share the text "A\B" but are not below
    // it, so they stay.
    reg.DeleteKey(QStringLiteral("a\\b"));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("A\\B")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("A\\B\\C")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("A\\B2"), QStringLiteral("v")), QStringLiteral("2"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("A\\B!"), QStringLiteral("v")), QStringLiteral("3"));
    // Value names ignore case here too; removing the key's only value leaves the key itself in
    // place.
    reg.DeleteValue(QStringLiteral("A\\B2"), QStringLiteral("V"));
    EXPECT_FALSE(reg.HasValue(QStringLiteral("A\\B2"), QStringLiteral("v")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("A\\B2")));
}

TEST(RegistryStore, MalformedFilesAreRefusedWithTheLineAndNothingIsOverwritten)
{
    const struct {
        const char *text;
        const char *line;
    } cases[] = {
        {"not a registry\n", "第 1 行"},
        {"OstraRegistry 1\n\"x\"=\"y\"\n", "第 2 行"},
        {"OstraRegistry 1\n[k]\n\"x\"=\"unterminated\n", "第 3 行"},
        {"OstraRegistry 1\n[k]\n\"x\"\"y\"\n", "第 3 行"},
        {"OstraRegistry 1\n[k\n", "第 2 行"},
        {"OstraRegistry 1\n[\\\\]\n", "第 2 行"},
        {"OstraRegistry 1\n[k]\n\"x\"=\"bad \\q escape\"\n", "第 3 行"},
        {"OstraRegistry 1\n[k]\n@=\"y\" tail\n", "第 3 行"},
        {"OstraRegistry 1\n[k]\n@=\"\xff\"\n", "第 1 行"},
    };
    for (const auto &c : cases) {
        TRegistryStore reg;
        // A value is stored before each parse, so the check after the failed parse shows that a
        // refused text replaces nothing.
        reg.WriteString(QStringLiteral("keep"), {}, QStringLiteral("me"));
        QString why;
        EXPECT_FALSE(reg.Parse(QByteArray(c.text), &why)) << c.text;
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.line))) << c.text << " -> " << why.toStdString();
        EXPECT_EQ(reg.ReadString(QStringLiteral("keep"), {}), QStringLiteral("me"));
    }
    TRegistryStore reg;
    // CRLF line ends and blank lines are accepted, and a value written as an empty string still
    // counts as present.
    EXPECT_TRUE(reg.Parse("OstraRegistry 1\r\n\r\n[k]\r\n@=\"d\"\r\n\"n\"=\"\"\r\n"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("k"), {}), QStringLiteral("d"));
    EXPECT_TRUE(reg.HasValue(QStringLiteral("k"), QStringLiteral("n")));
}
