// The command line: file, "/uninstall" alone, and the archiver host's switches.
#include "app/StartupCommandLine.h"

#include <gtest/gtest.h>

using namespace ostra;

namespace {

struct Case {
    QStringList params;
    QString file;
    QString config;
    uint32_t host;
    int32_t fromArchiver;
    bool uninstall;
};

} // namespace

TEST(StartupCommandLine, Table)
{
    const QString longName(5000, QLatin1Char('x'));
    const Case cases[] = {
        {{}, "", "", 0, 0, false},
        {{"/a/b.jpg"}, "/a/b.jpg", "", 0, 0, false},
        {{"/uninstall"}, "/uninstall", "", 0, 0, true},
        {{"/UnInstall"}, "/UnInstall", "", 0, 0, true},
        // With more parameters "/uninstall" is a file name.
        {{"/uninstall", "x"}, "/uninstall", "", 0, 0, false},
        {{"/a.jpg", "/config", "/t/list.txt", "/fromCorvozip"}, "/a.jpg", "/t/list.txt", 0, 1, false},
        {{"/a.jpg", "/CONFIG", "/t/l", "/FROMcorvozip"}, "/a.jpg", "/t/l", 0, 1, false},
        {{"/a.jpg", "/h", "123456", "/fromCorvozip"}, "/a.jpg", "", 123456, 1, false},
        // Split anywhere across 4 and 5.
        {{"/a.jpg", "/h", "7", "/from", "Corvozip"}, "/a.jpg", "", 7, 1, false},
        {{"/a.jpg", "/h", "7", "/", "fromCorvozip"}, "/a.jpg", "", 7, 1, false},
        {{"/a.jpg", "/h", "7", "", "/fromCorvozip"}, "/a.jpg", "", 7, 1, false},
        {{"/a.jpg", "/h", "7", "/fromCorvozip", ""}, "/a.jpg", "", 7, 1, false},
        // Anywhere else it does not count, and then the switches are ignored.
        {{"/a.jpg", "/fromCorvozip"}, "/a.jpg", "", 0, 0, false},
        {{"/a.jpg", "/h", "/fromCorvozip"}, "/a.jpg", "", 0, 0, false},
        {{"/a.jpg", "/config", "/l", "/fromCorvozipX"}, "/a.jpg", "", 0, 0, false},
        {{"/a.jpg", "/h", "7", "/from", "Corvozip", "extra"}, "/a.jpg", "", 7, 1, false},
        // "/h" with something that is not a number; 64-bit values keep their low 32 bits.
        {{"/a.jpg", "/h", "abc", "/fromCorvozip"}, "/a.jpg", "", 0, 1, false},
        {{"/a.jpg", "/h", "", "/fromCorvozip"}, "/a.jpg", "", 0, 1, false},
        {{"/a.jpg", "/h", "4294967297", "/fromCorvozip"}, "/a.jpg", "", 1, 1, false},
        {{"/a.jpg", "/h", "-1", "/fromCorvozip"}, "/a.jpg", "", 0xFFFFFFFFu, 1, false},
        // Another switch in position 2 is ignored, the archiver flag still counts.
        {{"/a.jpg", "/other", "x", "/fromCorvozip"}, "/a.jpg", "", 0, 1, false},
        // An empty first parameter: nothing else is looked at.
        {{"", "/h", "7", "/fromCorvozip"}, "", "", 0, 0, false},
        {{longName, "/config", longName, "/fromCorvozip"}, longName, longName, 0, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params.join(QLatin1Char(' ')).left(80).toStdString());
        const TStartupCommandLine r = ParseStartupCommandLine(c.params);
        EXPECT_EQ(r.StartFileName, c.file);
        EXPECT_EQ(r.ConfigPath, c.config);
        EXPECT_EQ(r.HostWindow, c.host);
        EXPECT_EQ(r.FromArchiver, c.fromArchiver);
        EXPECT_EQ(r.Uninstall, c.uninstall);
    }
}
