// Where the program keeps its files, and the path helpers.
#include "common/uQuellMirelLib.h"
#include "common/uQuellWideLib.h"

#include "ChildProcess.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ostra;
using ostra::test::RunInChild;
using ostra::test::TempFolder;

namespace {

// chmod sets exactly these mode bits for everyone. Its result is not checked.
void OpenToOthers(const QString &path, int mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

} // namespace

TEST(Folders, DataFolderBelowTheConfigurationFolder)
{
    TempFolder dir;
    // The data folder sits two levels below the configuration folder, ends with a separator, and
    // is created. A trailing slash on the input gives the same result with no doubled separator.
    EXPECT_EQ(ComputeAppDataFolder(dir.Path(), "/prog/"), dir.Path() + "/Corvozip/Ostra/");
    EXPECT_TRUE(QFileInfo(dir.Path() + "/Corvozip/Ostra").isDir());
    EXPECT_EQ(ComputeAppDataFolder(dir.Path() + "/", "/prog/"), dir.Path() + "/Corvozip/Ostra/");
    // A path holding "/AppData" is cut there, as on the system the layout comes from.
    EXPECT_EQ(ComputeAppDataFolder(dir.Path() + "/U/AppData/Roaming", "/prog/"),
              dir.Path() + "/U/Application Data/Corvozip/Ostra/");
    EXPECT_EQ(ComputeAppDataFolder(dir.Path() + "/U/appdata", "/prog/"),
              dir.Path() + "/U/appdata/Corvozip/Ostra/"); // the match is case-sensitive
    // An empty configuration folder falls back to the program folder unchanged.
    EXPECT_EQ(ComputeAppDataFolder("", "/prog/"), "/prog/");
    // No "DA" probe files are left behind.
    EXPECT_TRUE(QDir(dir.Path() + "/Corvozip/Ostra").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Folders, ReadOnlyDataFolderFallsBackToProgramFolder)
{
    TempFolder dir;
    // The parents are 0755 and the data folder 0555, so an unprivileged child can reach the data
    // folder but not write to it. The expected result is then the program folder.
    QDir().mkpath(dir.Path() + "/Corvozip/Ostra");
    OpenToOthers(dir.Path(), 0755);
    OpenToOthers(dir.Path() + "/Corvozip", 0755);
    OpenToOthers(dir.Path() + "/Corvozip/Ostra", 0555);
    const int r = RunInChild([&] {
        return ComputeAppDataFolder(dir.Path(), "/prog/") == "/prog/" ? 0 : 1;
    }, true);
    EXPECT_EQ(r, 0);
    // A folder that cannot be created falls back too.
    OpenToOthers(dir.Path(), 0555);
    // With dir now at 0555, "other" cannot be created by the unprivileged child, so the program
    // folder is returned again.
    const int r2 = RunInChild([&] {
        return ComputeAppDataFolder(dir.Path() + "/other", "/prog/") == "/prog/" ? 0 : 1;
    }, true);
    EXPECT_EQ(r2, 0);
}

TEST(Folders, EnvironmentFoldersAndTheCachedNames)
{
    TempFolder dir;
    // Runs in a child without dropping root, so the environment changes, and any values the
    // getters keep, stay out of the test process. Each return code 1 to 7 names the check that
    // failed.
    const int r = RunInChild([&] {
        // A relative XDG_CONFIG_HOME must be ignored in favour of HOME/.config.
        qputenv("XDG_CONFIG_HOME", "relative/ignored");
        qputenv("HOME", QFile::encodeName(dir.Path()));
        if (RoamingFolderFromEnvironment() != dir.Path() + "/.config") return 1;
        // An empty XDG_CACHE_HOME is treated like an unset one, which gives HOME/.cache/ with a
        // trailing separator.
        qputenv("XDG_CACHE_HOME", "");
        if (InternetCacheFolderFromEnvironment() != dir.Path() + "/.cache/") return 2;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.Path() + "/cache"));
        if (GetInternetCacheParent() != dir.Path() + "/cache/") return 3;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.Path() + "/cfg"));
        // Once XDG_CONFIG_HOME is absolute, the data folder, the settings file and a Cache
        // subfolder all sit below it, and Cache must also exist on disk.
        const QString data = dir.Path() + "/cfg/Corvozip/Ostra/";
        if (GetAppDataFolder() != data) return 4;
        if (GetSettingsFileName() != data + "OstraZtCorvozip.ini") return 5;
        if (GetCacheFolder() != data + "Cache/" || !QFileInfo(data + "Cache").isDir()) return 6;
        if (!GetProgramFolder().endsWith('/') || !QFileInfo(GetProgramFolder()).isDir()) return 7;
        return 0;
    }, false);
    EXPECT_EQ(r, 0);
}

TEST(PathHelpers, TrailingSeparator)
{
    // Each case gives an input, then the result with a trailing separator ensured, then the result
    // with one trailing separator removed. For "/a/b//", including leaves it as it is and
    // excluding drops only one slash. "/" survives both, so the root is never emptied.
    struct Case {
        QString in, included, excluded;
    } cases[] = {
        {"", "", ""},
        {"/", "/", "/"},
        {"/a", "/a/", "/a"},
        {"/a/", "/a/", "/a"},
        {"/a/b//", "/a/b//", "/a/b/"},
        {"a", "a/", "a"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IncludeTrailingBackslash(c.in), c.included) << c.in.toStdString();
        EXPECT_EQ(ExcludeTrailingBackslash(c.in), c.excluded) << c.in.toStdString();
    }
}

TEST(PathHelpers, ClampIndexTestsHighFirst)
{
    struct Case {
        int v, lo, hi, want;
    } cases[] = {{5, 0, 3, 3}, {-2, 0, 3, 0}, {2, 0, 3, 2}, {0, 0, -1, -1}, {-5, 0, -1, 0}};
    for (const Case &c : cases) EXPECT_EQ(ClampIndex(c.v, c.lo, c.hi), c.want);
}

TEST(PathHelpers, ForceFoldersAndWritableProbe)
{
    TempFolder dir;
    const QString deep = dir.Path() + "/a/b/c";
    // Intermediate folders are created, and a second call on an existing path also succeeds. An
    // empty path, an existing file, or a path through a file fails.
    EXPECT_TRUE(ForceFolders(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(ForceFolders(deep));
    EXPECT_FALSE(ForceFolders(""));
    const QString file = dir.Write("plain", "x");
    EXPECT_FALSE(ForceFolders(file));
    EXPECT_FALSE(ForceFolders(file + "/sub"));

    // The probe must leave nothing behind, hidden entries included. A missing folder or an empty
    // path reads as not writable.
    EXPECT_TRUE(IsFolderWritable(deep));
    EXPECT_TRUE(QDir(deep).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_FALSE(IsFolderWritable(dir.Path() + "/missing"));
    EXPECT_FALSE(IsFolderWritable(""));
    // The parents are 0755 and deep is 0555, so the unprivileged child can reach deep but not
    // write there. A return of 1 would mean deep was wrongly reported as writable.
    OpenToOthers(dir.Path(), 0755);
    OpenToOthers(dir.Path() + "/a", 0755);
    OpenToOthers(dir.Path() + "/a/b", 0755);
    OpenToOthers(deep, 0555);
    EXPECT_EQ(RunInChild([&] { return IsFolderWritable(deep) ? 1 : 0; }, true), 0);
}
