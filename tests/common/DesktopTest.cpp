// Wallpaper commands per desktop, addresses handed to the desktop, ending processes.
#include "common/uQuellMirelLib.h"
#include "platform/DesktopWallpaper.h"

#include "ChildProcess.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostra;
using namespace ostra::wallpaper;

// Each case pairs a desktop name with the desktop it should resolve to. Colon-separated lists such
// as "ubuntu:GNOME" and "sway:KDE" must still find their known member. Unlisted names such as
// LXQt, and the empty string, must give dtNone.
TEST(Wallpaper, DesktopFromItsName)
{
    struct Case {
        const char *name;
        TDesktop desktop;
    } cases[] = {
        {"GNOME", TDesktop::dtGnome},      {"ubuntu:GNOME", TDesktop::dtGnome},
        {"Budgie:GNOME", TDesktop::dtGnome}, {"X-Cinnamon", TDesktop::dtCinnamon},
        {"MATE", TDesktop::dtMate},        {"KDE", TDesktop::dtKde},
        {"XFCE", TDesktop::dtXfce},        {"LXQt", TDesktop::dtNone},
        {"", TDesktop::dtNone},            {"sway:KDE", TDesktop::dtKde},
    };
    // Streaming c.name labels a failing expectation with the input that caused it.
    for (const Case &c : cases) EXPECT_EQ(DesktopFromName(c.name), c.desktop) << c.name;
}

TEST(Wallpaper, GnomeFamilySetsOptionsThenPictureWithQuotedUri)
{
    // The path holds an apostrophe, a space and non-ASCII characters. In the expected URI the
    // space and the non-ASCII characters are percent-encoded, and the apostrophe is
    // backslash-escaped inside the single-quoted value that gsettings receives.
    const auto cmds = WallpaperCommands(TDesktop::dtGnome, "/p/it's 图.bmp", 2, {});
    const QString uri = "'file:///p/it\\'s%20%E5%9B%BE.bmp'";
    // Three commands are expected, in this order: the picture option, then picture-uri, then
    // picture-uri-dark. Only the dark one is built with a trailing false.
    ASSERT_EQ(cmds.size(), 3);
    EXPECT_EQ(cmds[0], (TCommand{"gsettings", {"set", "org.gnome.desktop.background", "picture-options", "'stretched'"}}));
    EXPECT_EQ(cmds[1], (TCommand{"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", uri}}));
    EXPECT_EQ(cmds[2], (TCommand{"gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", uri}, false}));
    // The third argument selects the picture option: 0 gives 'centered', 1 gives 'wallpaper' and 2
    // gives 'stretched'. Mode 3 yields no commands at all.
    EXPECT_EQ(WallpaperCommands(TDesktop::dtGnome, "/a.bmp", 0, {})[0].Arguments.last(), "'centered'");
    EXPECT_EQ(WallpaperCommands(TDesktop::dtGnome, "/a.bmp", 1, {})[0].Arguments.last(), "'wallpaper'");
    EXPECT_EQ(WallpaperCommands(TDesktop::dtMate, "/a\nb.bmp", 1, {})[1],
              (TCommand{"gsettings", {"set", "org.mate.background", "picture-filename", "'/a\\u000ab.bmp'"}}));
    EXPECT_TRUE(WallpaperCommands(TDesktop::dtGnome, "/a.bmp", 3, {}).isEmpty());
    // With dtNone nothing is produced, whatever the mode.
    EXPECT_TRUE(WallpaperCommands(TDesktop::dtNone, "/a.bmp", 0, {}).isEmpty());
}

TEST(Wallpaper, PlasmaScriptCannotBeBrokenOutOfByTheFileName)
{
    // The file name holds a double quote, a closing parenthesis and a backslash that could end the
    // string literal in the generated script. The expected script shows them percent-encoded
    // inside the file URI, so the literal stays closed.
    const auto cmds = WallpaperCommands(TDesktop::dtKde, "/p/a\"); evil(\"\\.bmp", 1, {});
    ASSERT_EQ(cmds.size(), 1);
    EXPECT_EQ(cmds[0].Program, "dbus-send");
    const QString script = cmds[0].Arguments.last();
    ASSERT_TRUE(script.startsWith("string:"));
    EXPECT_TRUE(script.contains("d.writeConfig(\"Image\", \"file:///p/a%22);%20evil(%22%5C.bmp\");"));
    // For KDE, mode 1 must become FillMode 3 in the script.
    EXPECT_TRUE(script.contains("d.writeConfig(\"FillMode\", 3);"));
    // JavaScriptString must wrap in double quotes and escape the quote, the backslash, the newline
    // and U+2028. A raw U+2028 counts as a line terminator inside a JavaScript string literal.
    EXPECT_EQ(JavaScriptString(QString("a\"\\\n") + QChar(0x2028)), "\"a\\\"\\\\\\u000a\\u2028\"");
}

TEST(Wallpaper, XfceSetsEveryBackdropListed)
{
    // Only entries under /backdrop are taken. Each backdrop folder found there gets two commands,
    // style first and then image, so the two folders here give four commands; the /other entry is
    // skipped.
    const QStringList listing = {"/backdrop/screen0/monitor0/workspace0/last-image",
                                 "/backdrop/screen0/monitor0/workspace0/image-style",
                                 "/backdrop/screen0/monitoreDP-1/workspace1/last-image", "/other/last-image"};
    const auto cmds = WallpaperCommands(TDesktop::dtXfce, "/w.bmp", 0, listing);
    ASSERT_EQ(cmds.size(), 4);
    // Mode 0 is written to image-style as the integer 1.
    EXPECT_EQ(cmds[0].Arguments, (QStringList{"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/image-style",
                                              "-n", "-t", "int", "-s", "1"}));
    EXPECT_EQ(cmds[3].Arguments, (QStringList{"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitoreDP-1/workspace1/last-image",
                                              "-n", "-t", "string", "-s", "/w.bmp"}));
    // An empty listing gives no backdrop to set, so no commands result.
    EXPECT_TRUE(WallpaperCommands(TDesktop::dtXfce, "/w.bmp", 0, {}).isEmpty());
}

TEST(Wallpaper, UnknownDesktopDoesNothing)
{
    // The old value is saved and put back, so later tests see the original environment. An
    // unrecognised desktop must make SetDesktopWallpaper return false.
    const QByteArray old = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "SomethingElse");
    EXPECT_FALSE(SetDesktopWallpaper("/proc/self/exe", 0));
    qputenv("XDG_CURRENT_DESKTOP", old);
}

TEST(ShellOpen, OnlyAddressesAndAbsolutePathsAreOpened)
{
    // A web address must come back unchanged, with its query string and every parameter kept.
    const std::string map = "https://maps.example.com/maps?q=31.2,+121.4&spn=0.0,0.0&t=h";
    EXPECT_EQ(ShellOpenUrl(map).toString(), QString::fromStdString(map));
    // An absolute local path becomes a file URL. The space and the '#' are taken literally, not as
    // a fragment.
    EXPECT_EQ(ShellOpenUrl("/tmp/a b#1.jpg"), QUrl::fromLocalFile("/tmp/a b#1.jpg"));
    EXPECT_EQ(ShellOpenUrl("mailto:a@b.c").scheme(), "mailto");
    // Each of these must give an empty QUrl: empty or blank text, a script scheme, a shell
    // command, a relative name, an unlisted scheme, and a file URL with a host.
    for (const char *refused : {"", "  ", "javascript:alert(1)", "rm -rf ~", "a.jpg", "smb://host/x", "file://host/x"})
        EXPECT_TRUE(ShellOpenUrl(refused).isEmpty()) << refused;
}

TEST(KillProcess, EndsOthersAndItselfWithCodeZeroButNeverAGroup)
{
    // The child only waits for a signal. The _exit(3) would run only if pause returned, so
    // WIFSIGNALED confirms that the signal ended the child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(3);
    }
    EXPECT_TRUE(KillProcess(child));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(KillProcess(0));  // would be our process group
    EXPECT_FALSE(KillProcess(-1)); // would be every process we may signal
    // KillProcess is called on the child's own pid. The body never reaches return 9; RunInChild
    // reports exit status 0 instead, so ending itself exits normally with code zero.
    EXPECT_EQ(ostra::test::RunInChild([] { KillProcess(::getpid()); return 9; }, false), 0);
}
