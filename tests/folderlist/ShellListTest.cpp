#include "viewer/folderlist/uQuellShellCtrls.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ostra;
using ostra::test::TempFolder;

namespace {

QStringList ItemNames(const TMyQuellShellList &list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << QFileInfo(list.Items(i)->ParsingName()).fileName();
    return names;
}

// Frees a list made by the helpers.
struct Owned {
    PItemIDList p;
    ~Owned() { IDListFree(p); }
};

} // namespace

TEST(IDList, HelpersWalkCopyAndJoinLists)
{
    Owned a{shell::ILCreateItem("home", true)};
    Owned b{shell::ILCreateItem("照片.jpg", false)};
    EXPECT_EQ(IDListSize(nullptr), 0u);
    EXPECT_EQ(IDListSize(a.p), 2u + 3 + 4 + 2 - 2);       // item (count 7) + terminator
    Owned ab{IDListConcat(a.p, b.p)};
    EXPECT_EQ(IDListSize(ab.p), IDListSize(a.p) - 2 + IDListSize(b.p));
    EXPECT_EQ(shell::ILItemName(ab.p), "home");
    EXPECT_EQ(shell::ILItemName(IDListNext(ab.p)), "照片.jpg");
    EXPECT_EQ(IDListSize(IDListNext(IDListNext(ab.p))), 2u); // the terminator
    Owned copy{IDListCopy(ab.p)};
    EXPECT_TRUE(shell::ILIsEqual(copy.p, ab.p));
    Owned onlySecond{IDListConcat(nullptr, b.p)}; // a missing first counts as empty
    EXPECT_TRUE(shell::ILIsEqual(onlySecond.p, b.p));
    Owned empty{IDListConcat(nullptr, nullptr)};
    EXPECT_EQ(IDListSize(empty.p), 2u);
    EXPECT_EQ(shell::ILToPath(ab.p), QString::fromUtf8("/home/照片.jpg"));
}

TEST(IDList, StrRetKindsAndBounds)
{
    Owned item{shell::ILCreateItem("name.png", false)};
    shell::TStrRet r;
    r.uType = shell::STRRET_OFFSET;
    r.uOffset = 3;
    EXPECT_EQ(StrRetToString(item.p, r), "name.png");
    r.uOffset = 200; // past the item: nothing rather than bytes beyond it
    EXPECT_EQ(StrRetToString(item.p, r), "");
    EXPECT_EQ(StrRetToString(nullptr, r), "");
    r = shell::TStrRet();
    r.uType = shell::STRRET_CSTR;
    std::strcpy(r.cStr, "abc");
    EXPECT_EQ(StrRetToString(item.p, r), "abc");
    r = shell::TStrRet();
    EXPECT_TRUE(StrRetToString(item.p, r).isEmpty()); // a null wide string
    // The folder's own display names: in-folder by offset, for parsing the full path.
    auto desktop = shell::SHGetDesktopFolder();
    EXPECT_EQ(GetDisplayName(desktop.get(), item.p, shell::SHGDN_NORMAL), "name.png");
    EXPECT_EQ(GetDisplayName(desktop.get(), item.p, shell::SHGDN_FORPARSING), "/name.png");
    EXPECT_EQ(GetDisplayName(nullptr, item.p, shell::SHGDN_NORMAL), "");
}

TEST(ShellList, EnumeratesByObjectTypesInTheDesktopsOrder)
{
    TempFolder dir;
    for (const char *name : {"b10.jpg", "b9.jpg", "A1.png", ".hidden.jpg", "notes.txt"})
        dir.Write(QString::fromUtf8(name), "x");
    QDir(dir.Path()).mkdir("sub");
    QDir(dir.Path()).mkdir("a-folder");
    ASSERT_EQ(symlink((dir.Path() + "/sub").toUtf8().constData(),
                      (dir.Path() + "/link-to-sub").toUtf8().constData()), 0);

    TMyQuellShellList list;
    EXPECT_EQ(list.Root(), "rfDesktop");
    EXPECT_EQ(list.ObjectTypes(), otFolders | otNonFolders);
    list.SetRoot(dir.Path());
    // Folders (a link to one counts) first, hidden names left out.
    EXPECT_EQ(ItemNames(list), (QStringList{"a-folder", "link-to-sub", "sub", "A1.png", "b9.jpg",
                                             "b10.jpg", "notes.txt"}));
    for (int i = 0; i + 1 < list.Count(); ++i)
        EXPECT_LT(CompareShellItems(list.Items(i), list.Items(i + 1)), 0) << i;
    EXPECT_TRUE(list.Items(0)->IsFolder());
    EXPECT_FALSE(list.Items(3)->IsFolder());
    EXPECT_EQ(list.Items(3)->ParsingName(), dir.Path() + "/A1.png");

    TMyQuellShellList files;
    files.SetObjectTypes(otNonFolders | otHidden);
    files.SetRoot(dir.Path() + "/");
    EXPECT_EQ(ItemNames(files),
              (QStringList{".hidden.jpg", "A1.png", "b9.jpg", "b10.jpg", "notes.txt"}));
}

TEST(ShellList, SameRootIsNotEnumeratedAgain)
{
    TempFolder dir;
    QDir(dir.Path()).mkdir("pics");
    QDir(dir.Path()).mkdir("Pics"); // a different folder on a case-sensitive disk
    dir.Write("pics/1.jpg", "x");
    dir.Write("Pics/2.jpg", "x");
    dir.Write("Pics/3.jpg", "x");
    // Another spelling of "pics" that the file system resolves to the same folder.
    ASSERT_EQ(symlink("pics", (dir.Path() + "/PICS").toUtf8().constData()), 0);

    TMyQuellShellList list;
    list.SetRoot(dir.Path() + "/pics");
    ASSERT_EQ(list.Count(), 1);
    dir.Write("pics/4.jpg", "x");
    list.SetRoot(dir.Path() + "/pics");
    EXPECT_EQ(list.Count(), 1); // the first enumeration stands
    list.SetRoot(dir.Path() + "/PICS");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Root(), dir.Path() + "/pics");
    list.SetRoot(dir.Path() + "/Pics");
    EXPECT_EQ(ItemNames(list), (QStringList{"2.jpg", "3.jpg"}));
    list.SetRoot(dir.Path() + "/pics");
    EXPECT_EQ(list.Count(), 2); // a different root enumerates afresh

    // A root that does not exist leaves the list empty and is tried again next time.
    list.SetRoot(dir.Path() + "/later");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.RootFolder(), nullptr);
    dir.Write("later/5.jpg", "x");
    list.SetRoot(dir.Path() + "/later");
    EXPECT_EQ(list.Count(), 1);
    // A file as root lists nothing (not the desktop).
    list.SetRoot(dir.Path() + "/later/5.jpg");
    EXPECT_EQ(list.Count(), 0);
}

TEST(ShellList, ExpandShortPathGivesTheCanonicalPath)
{
    TempFolder dir;
    const QString real = dir.Write("real/a~1.jpg", "x");
    ASSERT_EQ(symlink("real", (dir.Path() + "/PHOTOS~1").toUtf8().constData()), 0);
    QString path = dir.Path() + "/PHOTOS~1/a~1.jpg";
    ExpandShortPath(path);
    EXPECT_EQ(path, QFileInfo(real).canonicalFilePath());

    // Without "~" nothing changes, not even a path through a link.
    dir.Write("real/plain.jpg", "x");
    ASSERT_EQ(symlink("real", (dir.Path() + "/alias").toUtf8().constData()), 0);
    QString noTilde = dir.Path() + "/alias/plain.jpg";
    ExpandShortPath(noTilde);
    EXPECT_EQ(noTilde, dir.Path() + "/alias/plain.jpg");

    QString missing = dir.Path() + "/NOSUCH~1/x.jpg";
    const QString missingBefore = missing;
    ExpandShortPath(missing);
    EXPECT_EQ(missing, missingBefore);
}

TEST(ShellList, NameFilterKeepsMatchingItemsAndAChangedFilterEnumeratesAgain)
{
    TempFolder dir;
    for (const char *name : {"b.jpg", "a.txt", "c.jpg"}) dir.Write(name, "x");
    TMyQuellShellList list;
    list.SetObjectTypes(otNonFolders);
    list.SetNameFilter([](std::string_view name) { return name.ends_with(".jpg"); });
    list.SetRoot(dir.Path());
    EXPECT_EQ(ItemNames(list), (QStringList{"b.jpg", "c.jpg"}));
    list.SetRoot(dir.Path()); // same root, same filter: the enumeration stands
    EXPECT_EQ(list.Count(), 2);
    list.SetNameFilter(nullptr);
    list.SetRoot(dir.Path());
    EXPECT_EQ(ItemNames(list), (QStringList{"a.txt", "b.jpg", "c.jpg"}));
}
