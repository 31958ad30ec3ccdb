// The associations as a desktop sees them: the real xdg-mime reads the mimeapps.list and desktop
// entries written into a fresh home folder.
#include "Sandbox.h"
#include "TestFiles.h"
#include "platform/RegistryStore.h"
#include "settings/rkQuickIni.h"
#include "shell/DesktopMimeApps.h"
#include "shell/uFileAssociationDesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace ostra;

namespace {

const QString kSandbox = test::MakeSandbox("shell", true);

// The user's comment, the Added Associations entry and the text/plain default must all survive an
// edit. The two-id jpeg default should come back with only its first id, previous.desktop.
const char kMimeApps[] = "# a comment the user wrote\n"
                         "[Added Associations]\n"
                         "image/png=previous.desktop;\n"
                         "\n"
                         "[Default Applications]\n"
                         "image/jpeg=previous.desktop;other.desktop;\n"
                         "text/plain=editor.desktop;\n";

class DesktopAssociation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path the association code touches (settings, registry record, mimeapps.list,
        // desktop entries) is placed under the temporary home.
        const QString root = home_.Path();
        env_.ExePath = test::BinDir() + QStringLiteral("/ostraview");
        env_.ProgramFolder = test::BinDir() + QLatin1Char('/');
        env_.ConfigHome = root + QStringLiteral("/config");
        env_.DataHome = root + QStringLiteral("/data");
        env_.DataDirs = {QStringLiteral("/usr/share")};
        env_.SettingsFile = env_.ConfigHome + QStringLiteral("/Corvozip/Ostra/OstraZtCorvozip.ini");
        env_.RegistryFile = env_.ConfigHome + QStringLiteral("/Corvozip/Ostra/registry.txt");
        home_.Write(QStringLiteral("config/mimeapps.list"), kMimeApps);
        // Gives xdg-mime a real previous.desktop for jpeg, with /bin/true as its program, so the
        // starting default and later give-backs can be checked.
        home_.Write(QStringLiteral("data/applications/previous.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Previous\nExec=/bin/true %f\nMimeType=image/jpeg;\n");
        // An empty system config folder keeps mimeapps.list files outside the sandbox from being
        // read.
        QDir().mkpath(root + QStringLiteral("/sysconfig"));

        process_ = QProcessEnvironment::systemEnvironment();
        // Without desktop session or display variables, xdg-mime uses its generic lookup through
        // the XDG variables set below.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            process_.remove(QString::fromLatin1(name));
        process_.insert(QStringLiteral("HOME"), root);
        process_.insert(QStringLiteral("XDG_CONFIG_HOME"), env_.ConfigHome);
        process_.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/sysconfig"));
        process_.insert(QStringLiteral("XDG_DATA_HOME"), env_.DataHome);
        process_.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    }

    // Output and error text come back as one trimmed string. An abnormal exit is reported as code
    // -1, so a crash never reads as success.
    QString Run(const QString &program, const QStringList &args, int *exitCode = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(process_);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
        if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }
    QString DefaultFor(const QString &mime)
    {
        return Run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
    }
    int ValidJpg() const
    {
        // A missing file or key reads as 0, the value expected when a change was refused.
        TrkQuickIni ini(env_.SettingsFile, false);
        return ini.ReadInteger("Common", "ValidJpg", 0);
    }
    QString MimeApps() const { return QString::fromUtf8(test::ReadAll(env_.ConfigHome + QStringLiteral("/mimeapps.list"))); }
    QString OurEntry() const { return env_.DataHome + QStringLiteral("/applications/") + DesktopFileId(); }

    test::TempFolder home_;
    TAssocEnvironment env_;
    QProcessEnvironment process_;
};

} // namespace

TEST_F(DesktopAssociation, TakeOverThenGiveBackThroughTheMenuOrUninstall)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "xdg-mime missing";
    for (const bool viaUninstall : {false, true}) {
        SCOPED_TRACE(viaUninstall ? "ostraview /uninstall" : "mode 3");
        // Called again so each pass starts from the original mimeapps.list and desktop entry.
        SetUp();
        ASSERT_EQ(DefaultFor(QStringLiteral("image/jpeg")), QStringLiteral("previous.desktop"));

        QString why;
        // Mode 0 takes the types over. The checks that follow expect both jpeg and png to point at
        // our desktop id, ValidJpg to become 1, and .jpg to open with our executable.
        ASSERT_TRUE(SetFileAssociationsIn(env_, 0, &why)) << why.toStdString();
        EXPECT_EQ(DefaultFor(QStringLiteral("image/jpeg")), DesktopFileId());
        EXPECT_EQ(DefaultFor(QStringLiteral("image/png")), DesktopFileId());
        EXPECT_EQ(ValidJpg(), 1);
        EXPECT_EQ(GetOpenCommandExeIn(env_, QStringLiteral(".jpg")), env_.ExePath);
        // The file is checked with substrings so added lines do not matter, but the kept lines
        // must stay unchanged and in order.
        const QString taken = MimeApps();
        for (const char *kept : {"# a comment the user wrote\n[Added Associations]\nimage/png=previous.desktop;\n",
                                 "text/plain=editor.desktop;\n"})
            EXPECT_TRUE(taken.contains(QString::fromLatin1(kept))) << taken.toStdString();
        ASSERT_TRUE(QFile::exists(OurEntry()));
        // Validates the generated entry only where the tool exists.
        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            int code = -1;
            const QString out = Run(QStringLiteral("desktop-file-validate"), {OurEntry()}, &code);
            EXPECT_EQ(code, 0) << out.toStdString();
        }
        // An extension the system has no type for gets one of ours, and it is the viewer's too.
        const QString thm = ExtensionMimeType(QStringLiteral("thm"));
        // Applies only when "thm" came back as our own type name.
        if (thm == OwnMimeTypeName(QStringLiteral("thm"))) {
            EXPECT_EQ(DefaultFor(thm), DesktopFileId());
            EXPECT_TRUE(QFile::exists(env_.DataHome + QStringLiteral("/mime/packages/net.corvozip.ostraview.xml")));
            EXPECT_TRUE(QFile::exists(env_.DataHome + QStringLiteral("/mime/globs2")));
        }

        if (viaUninstall) {
            int code = -1;
            // Runs the built executable with the /UNINSTALL argument, which must give back
            // everything that mode 3 gives back.
            const QString out = Run(env_.ExePath, {QStringLiteral("/UNINSTALL")}, &code);
            EXPECT_EQ(code, 0) << out.toStdString();
        } else {
            ASSERT_TRUE(SetFileAssociationsIn(env_, 3, &why)) << why.toStdString();
        }
        EXPECT_EQ(DefaultFor(QStringLiteral("image/jpeg")), QStringLiteral("previous.desktop"));
        // ValidJpg moves from 1 to 2 after giving back.
        EXPECT_EQ(ValidJpg(), 2);
        // The file must match the original byte for byte except the jpeg list: other.desktop is
        // dropped and the comment and other sections stay untouched.
        EXPECT_EQ(MimeApps(), QString::fromLatin1(kMimeApps).replace(QStringLiteral("previous.desktop;other.desktop;"),
                                                                     QStringLiteral("previous.desktop;")));
        EXPECT_FALSE(QFile::exists(OurEntry()));
        EXPECT_FALSE(QFile::exists(env_.DataHome + QStringLiteral("/mime/packages/net.corvozip.ostraview.xml")));
    }
}

TEST_F(DesktopAssociation, AJpgTakenByAnotherProgramIsSeenAndTakenBackByModeOne)
{
    QString why;
    ASSERT_TRUE(SetFileAssociationsIn(env_, 1, &why)) << why.toStdString();
    EXPECT_EQ(GetOpenCommandExeIn(env_, QStringLiteral(".jpg")), env_.ExePath);
    // The user picks another program in the file manager.
    home_.Write(QStringLiteral("config/mimeapps.list"),
                SetMimeAppsDefault(MimeApps(), QStringLiteral("image/jpeg"), QStringLiteral("previous.desktop")).toUtf8());
    // The open command now comes from previous.desktop's Exec line, /bin/true, without its %f.
    EXPECT_EQ(GetOpenCommandExeIn(env_, QStringLiteral(".jpg")), QStringLiteral("/bin/true"));
    ASSERT_TRUE(SetFileAssociationsIn(env_, 1, &why));
    EXPECT_EQ(GetOpenCommandExeIn(env_, QStringLiteral(".jpg")), env_.ExePath);
    // Giving everything back now returns .jpg to that program, not to the one before it.
    ASSERT_TRUE(SetFileAssociationsIn(env_, 3, &why));
    EXPECT_EQ(MimeAppsDefault(MimeApps(), QStringLiteral("image/jpeg")), QStringLiteral("previous.desktop"));
}

TEST_F(DesktopAssociation, StartUpTakesJpgBackWhenItWasTakenOver)
{
    // "ValidJpg" = 1 says the viewer took the types over; meanwhile .jpg went to another program.
    home_.Write(QStringLiteral("config/Corvozip/Ostra/OstraZtCorvozip.ini"), "[Common]\r\nValidJpg=1\r\n");
    QDir().mkpath(home_.Path() + QStringLiteral("/runtime"));
    // Mode 0700, so the runtime folder is usable by Qt.
    QFile::setPermissions(home_.Path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    process_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.Path() + QStringLiteral("/runtime"));
    process_.insert(QStringLiteral("XDG_CACHE_HOME"), home_.Path() + QStringLiteral("/cache"));
    // The display variables were removed in SetUp, so the viewer gets a window system that needs
    // no display.
    process_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process_.insert(QStringLiteral("OSTRA_TRACE_FILE"), home_.Path() + QStringLiteral("/trace"));
    QProcess viewer;
    viewer.setProcessEnvironment(process_);
    viewer.start(env_.ExePath, QStringList{});
    ASSERT_TRUE(viewer.waitForStarted());
    // The take-over runs before the window is made.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(home_.Path() + QStringLiteral("/trace")); }, 20000));
    viewer.kill();
    viewer.waitForFinished();
    EXPECT_EQ(MimeAppsDefault(MimeApps(), QStringLiteral("image/jpeg")), DesktopFileId());
    TRegistryStore reg;
    ASSERT_TRUE(reg.Load(env_.RegistryFile));
    // Start-up saves the jpeg default it replaced (previous.desktop, first of the two ids) before
    // taking jpeg back.
    EXPECT_EQ(reg.ReadString(FileExtsKey(QStringLiteral(".jpg")), QStringLiteral("ProgidOstraBak2")),
              QStringLiteral("previous.desktop"));
}

TEST_F(DesktopAssociation, ADamagedRegistryFileStopsTheChangeWithAReason)
{
    home_.Write(QStringLiteral("config/Corvozip/Ostra/registry.txt"), "OstraRegistry 1\n[k]\n\"broken\n");
    QString why;
    // The record is refused before anything is written: mimeapps.list, the record file and
    // ValidJpg all stay as they were.
    EXPECT_FALSE(SetFileAssociationsIn(env_, 0, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("文件关联记录已损坏"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("第 3 行"))) << why.toStdString();
    EXPECT_EQ(MimeApps(), QString::fromLatin1(kMimeApps));
    EXPECT_EQ(QString::fromUtf8(test::ReadAll(env_.RegistryFile)), QStringLiteral("OstraRegistry 1\n[k]\n\"broken\n"));
    EXPECT_EQ(ValidJpg(), 0);

    // A mimeapps.list that is no UTF-8 text would be damaged by the edit: it is left alone.
    QFile::remove(env_.RegistryFile);
    // 0xE9 alone is not valid UTF-8, so the file cannot be read as UTF-8 text.
    const QByteArray latin1 = "[Default Applications]\nimage/jpeg=caf\xe9.desktop;\n";
    home_.Write(QStringLiteral("config/mimeapps.list"), latin1);
    EXPECT_FALSE(SetFileAssociationsIn(env_, 0, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("UTF-8"))) << why.toStdString();
    EXPECT_EQ(test::ReadAll(env_.ConfigHome + QStringLiteral("/mimeapps.list")), latin1);
}

TEST(MimeAppsText, DefaultsAreSetAndRemovedKeepingEveryOtherLine)
{
    // Cases in order: empty text gets a new section; a file with only Added Associations gets a
    // Default section after a blank line; an existing section gets the line at the end of its
    // group, before the blank line. Then a spaced entry with a later duplicate section keeps only
    // the first rewritten line; an empty id removes the line without adding a newline; removing an
    // absent entry changes nothing.
    const QString jpeg = QStringLiteral("image/jpeg");
    const struct {
        const char *before;
        const char *id;
        const char *after;
    } cases[] = {
        {"", "ours.desktop", "[Default Applications]\nimage/jpeg=ours.desktop;\n"},
        {"[Added Associations]\nimage/jpeg=x.desktop;", "ours.desktop",
         "[Added Associations]\nimage/jpeg=x.desktop;\n\n[Default Applications]\nimage/jpeg=ours.desktop;\n"},
        {"[Default Applications]\na/b=c;\n\n[Removed Associations]\nd/e=f;\n", "ours.desktop",
         "[Default Applications]\na/b=c;\nimage/jpeg=ours.desktop;\n\n[Removed Associations]\nd/e=f;\n"},
        {"[Default Applications]\nimage/jpeg = old.desktop;x;\n[Default Applications]\nimage/jpeg=older;\n",
         "ours.desktop", "[Default Applications]\nimage/jpeg=ours.desktop;\n[Default Applications]\n"},
        {"#c\n[Default Applications]\nimage/jpeg=old;\nimage/png=p;", "", "#c\n[Default Applications]\nimage/png=p;"},
        {"[Default Applications]\nimage/png=p;\n", "", "[Default Applications]\nimage/png=p;\n"},
    };
    for (const auto &c : cases) {
        const QString after = SetMimeAppsDefault(QString::fromUtf8(c.before), jpeg, QString::fromLatin1(c.id));
        EXPECT_EQ(after, QString::fromUtf8(c.after)) << c.before;
        // Reading the edited text back must give the id just set, or an empty string after a
        // removal.
        EXPECT_EQ(MimeAppsDefault(after, jpeg), QString::fromLatin1(c.id)) << c.before;
    }
    // Only Default Applications counts; Added Associations is not a default.
    EXPECT_EQ(MimeAppsDefault(QStringLiteral("[Added Associations]\nimage/jpeg=x;\n"), jpeg), QString());
    EXPECT_EQ(MimeAppsDefault(QStringLiteral("[Default Applications]\nimage/jpeg=a.desktop;b;\n"), jpeg),
              QStringLiteral("a.desktop"));
}

TEST(MimeAppsText, ExecLinesQuoteWhatTheShellWouldSplit)
{
    EXPECT_EQ(DesktopExecLine(QStringLiteral("/usr/bin/ostraview")), QStringLiteral("/usr/bin/ostraview %f"));
    // A space or $ makes the path quoted. The $ gets a backslash which is itself doubled, so the
    // line holds two backslashes before it.
    EXPECT_EQ(DesktopExecLine(QStringLiteral("/opt/my app/ostra$view")),
              QStringLiteral("\"/opt/my app/ostra\\\\$view\" %f"));
    // A percent sign is doubled, and it too makes the path quoted, even with no space.
    EXPECT_EQ(DesktopExecLine(QStringLiteral("/opt/100%/v")), QStringLiteral("\"/opt/100%%/v\" %f"));
}
