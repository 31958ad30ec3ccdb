// The command line: file, "/uninstall" alone, and the archiver host's switches.
#include "app/StartupCommandLine.h"
#include "platform/FileName.h"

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

TEST(StartupCommandLine, FileUrisBecomeLocalPaths)
{
    const QByteArray gbk = "/pics/\xc4\xe3\xba\xc3.jpg";
    const struct {
        QString uri;
        QByteArray path; // the name's bytes; the URI itself when it names no local file
    } cases[] = {
        {"file:///home/u/a%20b.jpg", "/home/u/a b.jpg"},
        {"file://localhost/home/u/a.jpg", "/home/u/a.jpg"},
        {"FILE:///x.png", "/x.png"},
        {"file:/x.png", "/x.png"},
        {"file:///pics/%E4%BD%A0%E5%A5%BD.jpg", "/pics/\xe4\xbd\xa0\xe5\xa5\xbd.jpg"},
        {"file:///pics/%C4%E3%BA%C3.jpg", gbk}, // bytes that are not UTF-8 survive
        {"file:///a.jpg?x=1#f", "/a.jpg"},
        {"file:///bad%zz.jpg", "/bad%zz.jpg"},
        {"file:///nul%00.jpg", "file:///nul%00.jpg"},
        {"file://otherhost/a.jpg", "file://otherhost/a.jpg"},
        {"file://", "file://"},
        {"/plain/path.jpg", "/plain/path.jpg"},
        {"http://host/a.jpg", "http://host/a.jpg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        EXPECT_EQ(NameToBytes(LocalPathOfFileUri(c.uri)), c.path);
    }
    EXPECT_EQ(ParseStartupCommandLine({"file:///a/b.jpg"}).StartFileName, "/a/b.jpg");
}

TEST(FileNames, BytesSurviveTheTripThroughQString)
{
    const QByteArray cases[] = {
        "plain.jpg", "\xe4\xbd\xa0\xe5\xa5\xbd.jpg", "\xc4\xe3\xba\xc3.jpg", "\xff\xfe", "\xe4\xbd",
        "\xed\xa0\x80" /* a surrogate written in UTF-8 */, "\xc0\xaf" /* overlong "/" */,
        "\xf4\x90\x80\x80" /* past U+10FFFF */, "a\xf0\x9f\x98\x80z", "",
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString name = NameFromBytes(bytes);
        EXPECT_EQ(NameToBytes(name), bytes);
        EXPECT_EQ(NameHasRawBytes(name), QString::fromUtf8(bytes).toUtf8() != bytes);
    }
    EXPECT_EQ(NameFromBytes("\xe4\xbd\xa0"), QString::fromUtf8("\xe4\xbd\xa0"));
}
