/*
 * Checks the file-association rules against an in-memory TRegistryStore. RegisterExtension takes
 * an extension over by saving the earlier per-user ProgIDs and the class default beside them, and
 * RestoreExtension puts them back. ApplyAssociationMode takes over or gives back whole lists from
 * AssocExtensions according to its mode, and TakeOverExtension picks the icon through TIconFiles.
 * GetOpenCommandExe and ExtractCommandExe read back which program an extension opens with. The
 * helpers build a store that another program already owns and read values by name.
 */
#include "platform/RegistryStore.h"
#include "shell/uFileAssociation.h"

#include <gtest/gtest.h>

using namespace ostra;

namespace {

const QString kExe = QStringLiteral("/opt/ostra/ostraview");
const QString kJpgClass = ClassKey(QStringLiteral(".jpg"));
const QString kJpgUser = FileExtsKey(QStringLiteral(".jpg"));
// Registry-style path with backslashes: the UserChoice key sits under the per-user key.
const QString kJpgChoice = kJpgUser + QStringLiteral("\\UserChoice");
const QString kProg = QStringLiteral("OstraCorvoFile.jpg");

// The icon folder plus a check that finds no icon file, so every DefaultIcon falls back to the
// program.
TIconFiles NoIcons()
{
    return {QStringLiteral("/opt/ostra/"), [](const QString &) { return false; }};
}

// A system where "eog.desktop" owned .jpg through both the per-user keys and the class.
TRegistryStore ForeignOwned()
{
    TRegistryStore reg;
    reg.WriteString(kJpgUser, QStringLiteral("Progid"), QStringLiteral("old.user"));
    reg.WriteString(kJpgChoice, QStringLiteral("Progid"), QStringLiteral("eog.desktop"));
    reg.WriteString(kJpgClass, {}, QStringLiteral("jpegfile"));
    // A ddeexec key under the old class, which a take-over must remove.
    reg.WriteString(ClassKey(QStringLiteral("jpegfile\\shell\\open\\ddeexec")), {}, QStringLiteral("[open]"));
    reg.WriteString(ClassKey(QStringLiteral("jpegfile\\shell\\open\\command")), {}, QStringLiteral("eog %1"));
    return reg;
}

// An empty name reads the value that WriteString stores under an empty name.
QString Read(const TRegistryStore &reg, const QString &key, const char *name)
{
    return reg.ReadString(key, QString::fromLatin1(name));
}

} // namespace

// A take-over saves the per-user Progid as ProgidOstraBak, the UserChoice one as ProgidOstraBak2
// and the old class name as OstraBakCorvo; it writes "exe,0" as the icon and a quoted open
// command. Extensions are accepted with or without the dot.
TEST(AssociationRules, TakeOverBacksUpTheOwnersOnceAndWritesTheOpenCommand)
{
    TRegistryStore reg = ForeignOwned();
    ASSERT_TRUE(RegisterExtension(reg, QStringLiteral("jpg"), kExe, {}, kProg));
    // Snapshot of the store after the first take-over, for whole-store comparison after the
    // second.
    const TRegistryStore once = reg;
    ASSERT_TRUE(RegisterExtension(reg, QStringLiteral(".jpg"), kExe, {}, kProg));
    EXPECT_TRUE(reg == once) << "a second take-over must not back up the viewer's own ProgID";

    EXPECT_EQ(Read(reg, kJpgUser, "Progid"), kProg);
    EXPECT_EQ(Read(reg, kJpgUser, "ProgidOstraBak"), QStringLiteral("old.user"));
    EXPECT_EQ(Read(reg, kJpgUser, "ProgidOstraBak2"), QStringLiteral("eog.desktop"));
    EXPECT_EQ(Read(reg, kJpgChoice, "Progid"), kProg);
    EXPECT_EQ(Read(reg, kJpgClass, ""), kProg);
    EXPECT_EQ(Read(reg, kJpgClass, "OstraBakCorvo"), QStringLiteral("jpegfile"));
    EXPECT_FALSE(reg.KeyExists(ClassKey(QStringLiteral("jpegfile\\shell\\open\\ddeexec"))));
    EXPECT_EQ(Read(reg, ClassKey(kProg + QStringLiteral("\\DefaultIcon")), ""), kExe + QStringLiteral(",0"));
    EXPECT_EQ(Read(reg, ClassKey(kProg + QStringLiteral("\\shell\\open\\command")), ""),
              QStringLiteral("\"/opt/ostra/ostraview\" \"%1\""));

    // Restore puts each saved value back, deletes the backups and removes the viewer's ProgID
    // class.
    ASSERT_TRUE(RestoreExtension(reg, QStringLiteral("jpg"), kProg, kExe));
    EXPECT_EQ(Read(reg, kJpgUser, "Progid"), QStringLiteral("old.user"));
    EXPECT_FALSE(reg.HasValue(kJpgUser, QStringLiteral("ProgidOstraBak")));
    EXPECT_FALSE(reg.HasValue(kJpgUser, QStringLiteral("ProgidOstraBak2")));
    EXPECT_EQ(Read(reg, kJpgChoice, "Progid"), QStringLiteral("eog.desktop"));
    EXPECT_EQ(Read(reg, kJpgClass, ""), QStringLiteral("jpegfile"));
    EXPECT_FALSE(reg.HasValue(kJpgClass, QStringLiteral("OstraBakCorvo")));
    EXPECT_FALSE(reg.KeyExists(ClassKey(kProg)));
}

// With no UserChoice, the per-user Progid is also what ProgidOstraBak2 saves; a given icon string
// is written as it is.
TEST(AssociationRules, WithoutAUserChoiceTheFirstProgidIsBackedUpTwice)
{
    TRegistryStore reg;
    reg.WriteString(kJpgUser, QStringLiteral("Progid"), QStringLiteral("old.user"));
    RegisterExtension(reg, QStringLiteral("jpg"), kExe, QStringLiteral("/i/jpg.ico,3"), kProg);
    EXPECT_EQ(Read(reg, kJpgUser, "ProgidOstraBak2"), QStringLiteral("old.user"));
    EXPECT_EQ(Read(reg, kJpgChoice, "Progid"), kProg);
    EXPECT_EQ(Read(reg, ClassKey(kProg + QStringLiteral("\\DefaultIcon")), ""), QStringLiteral("/i/jpg.ico,3"));
}

// From an empty store: the class default comes back present but empty, and the UserChoice key is
// removed.
TEST(AssociationRules, RestoreWithoutBackupsEmptiesTheClassAndDropsTheViewersKeys)
{
    TRegistryStore reg;
    RegisterExtension(reg, QStringLiteral("jpg"), kExe, {}, kProg);
    EXPECT_FALSE(reg.HasValue(kJpgUser, QStringLiteral("ProgidOstraBak2")));
    RestoreExtension(reg, QStringLiteral("jpg"), kProg, kExe);
    EXPECT_TRUE(reg.HasValue(kJpgClass, {}));
    EXPECT_EQ(Read(reg, kJpgClass, ""), QString());
    EXPECT_FALSE(reg.KeyExists(ClassKey(kProg)));
    EXPECT_FALSE(reg.KeyExists(kJpgChoice)) << "no backup: the system's default applies again";
    EXPECT_FALSE(reg.HasValue(kJpgUser, QStringLiteral("Progid"))) << "the take-over found no key to write it to";
}

// A path containing a comma is written without quotes and the icon without ",0"; GetOpenCommandExe
// still returns the whole path.
TEST(AssociationRules, ACommaInTheProgramPathIsWrittenUnquoted)
{
    TRegistryStore reg;
    const QString exe = QStringLiteral("/opt/a,b/ostraview");
    RegisterExtension(reg, QStringLiteral("png"), exe, {}, QStringLiteral("OstraCorvoFile.png"));
    EXPECT_EQ(Read(reg, ClassKey(QStringLiteral("OstraCorvoFile.png\\shell\\open\\command")), ""),
              QStringLiteral("/opt/a,b/ostraview %1"));
    EXPECT_EQ(Read(reg, ClassKey(QStringLiteral("OstraCorvoFile.png\\DefaultIcon")), ""), exe);
    EXPECT_EQ(GetOpenCommandExe(reg, QStringLiteral(".png"), {}), exe);
}

// Mode 2 takes every list, 0 keeps only the common list, 1 takes common and raw, and 3 gives
// everything back.
TEST(AssociationRules, ModesTakeAndGiveBackTheirListsAndLeaveOtherOwnersAlone)
{
    const auto ours = [](const TRegistryStore &reg, const QString &ext) {
        return GetOpenCommandExe(reg, QLatin1Char('.') + ext, {}) == kExe;
    };
    TRegistryStore reg;
    ApplyAssociationMode(reg, 2, kExe, NoIcons(), {});
    for (const QString &ext : AssocExtensions(alAll)) EXPECT_TRUE(ours(reg, ext)) << ext.toStdString();

    // Another program takes .tga meanwhile; giving the others back leaves it.
    reg.WriteString(FileExtsKey(QStringLiteral(".tga")) + QStringLiteral("\\UserChoice"), QStringLiteral("Progid"),
                    QStringLiteral("gimp.desktop"));
    // Maps another program's ProgID to its command line while giving extensions back.
    ApplyAssociationMode(reg, 0, kExe, NoIcons(), [](const QString &id) {
        return id == QStringLiteral("gimp.desktop") ? QStringLiteral("gimp-2.10 %U") : QString();
    });
    for (const QString &ext : AssocExtensions(alCommon)) EXPECT_TRUE(ours(reg, ext)) << ext.toStdString();
    for (const QString &ext : AssocExtensions(alRawAndOthers)) EXPECT_FALSE(ours(reg, ext)) << ext.toStdString();
    // .tga now belongs to another program, so giving it back leaves the viewer's class for it in
    // place, while classes of extensions that really were given back, such as .cr2, go.
    EXPECT_TRUE(reg.KeyExists(ClassKey(QStringLiteral("OstraCorvoFile.tga"))));
    EXPECT_FALSE(reg.KeyExists(ClassKey(QStringLiteral("OstraCorvoFile.cr2"))));

    ApplyAssociationMode(reg, 1, kExe, NoIcons(), {});
    for (const QString &ext : AssocExtensions(alCommonAndRaw)) EXPECT_TRUE(ours(reg, ext)) << ext.toStdString();

    ApplyAssociationMode(reg, 3, kExe, NoIcons(), {});
    for (const QString &ext : AssocExtensions(alAll)) EXPECT_FALSE(ours(reg, ext)) << ext.toStdString();
    // After mode 3, the class kept for the foreign-owned .tga is the only viewer class left.
    EXPECT_EQ(reg.SubKeys(ClassKey({})).filter(QStringLiteral("OstraCorvoFile.")), QStringList{QStringLiteral("OstraCorvoFile.tga")});

    // Mode 2 gives nothing back, mode 3 takes nothing over.
    TRegistryStore empty;
    ApplyAssociationMode(empty, 3, kExe, NoIcons(), {});
    EXPECT_TRUE(empty.Empty());
}

// The icon is looked up as folder + "icon/" + group + ".ico": an extension's own file comes before
// raw.ico, then none.ico, and with no file at all the program path with ",0".
TEST(AssociationRules, IconFilesFallBackToNoneThenToTheProgram)
{
    const struct {
        const char *ext;
        QStringList present;
        const char *icon;
    } cases[] = {
        {"jfif", {QStringLiteral("/p/icon/jpg.ico")}, "/p/icon/jpg.ico,0"},
        {"NEF", {QStringLiteral("/p/icon/raw.ico")}, "/p/icon/raw.ico,0"},
        {"3fr", {QStringLiteral("/p/icon/3fr.ico"), QStringLiteral("/p/icon/raw.ico")}, "/p/icon/3fr.ico,0"},
        {"g3n", {QStringLiteral("/p/icon/none.ico")}, "/p/icon/none.ico,0"},
        {"rgba", {}, "/p/ostraview,0"},
    };
    for (const auto &c : cases) {
        TRegistryStore reg;
        TakeOverExtension(reg, QStringLiteral("/p/ostraview"), QString::fromLatin1(c.ext),
                          {QStringLiteral("/p/"), [&](const QString &f) { return c.present.contains(f); }});
        EXPECT_EQ(Read(reg, ClassKey(ViewerProgID(QString::fromLatin1(c.ext)) + QStringLiteral("\\DefaultIcon")), ""),
                  QString::fromLatin1(c.icon))
            << c.ext;
    }
    // IconGroup joins related extensions under one name and lower-cases, so "GIF" gives "gif".
    EXPECT_EQ(IconGroup(QStringLiteral("pgm")), QStringLiteral("pxm"));
    EXPECT_EQ(IconGroup(QStringLiteral("wbm")), QStringLiteral("wbmp"));
    EXPECT_EQ(IconGroup(QStringLiteral("bw")), QStringLiteral("sgi"));
    EXPECT_EQ(IconGroup(QStringLiteral("GIF")), QStringLiteral("gif"));
}

TEST(AssociationRules, ExtensionListsAndCommandLines)
{
    EXPECT_EQ(AssocExtensions(alCommon).size(), 20);
    EXPECT_EQ(AssocExtensions(alRawAndOthers).size(), 44);
    EXPECT_EQ(AssocExtensions(alCommonAndRaw).size(), 45);
    EXPECT_EQ(AssocExtensions(alOthers).size(), 19);
    // alAll is the common-and-raw list followed by the others list, in that order.
    EXPECT_EQ(AssocExtensions(alAll), AssocExtensions(alCommonAndRaw) + AssocExtensions(alOthers));

    const struct {
        const char *in, *out;
    } cases[] = {
        {"  \"/opt/my app/view\" \"%1\"  ", "/opt/my app/view"},
        {"/usr/bin/eog %U", "/usr/bin/eog"},
        {"eog", "eog"},
        {"\"unterminated path", "unterminated path"},
        {"   ", ""},
    };
    for (const auto &c : cases) {
        QString command = QString::fromUtf8(c.in);
        ExtractCommandExe(command);
        EXPECT_EQ(command, QString::fromUtf8(c.out)) << c.in;
    }
    TRegistryStore reg;
    // An extension of just "." gives an empty result.
    EXPECT_EQ(GetOpenCommandExe(reg, QStringLiteral("."), {}), QString());
    reg.WriteString(kJpgChoice, QStringLiteral("Progid"), QStringLiteral("eog.desktop"));
    // The callback's command line begins with the ProgID itself, so its first word, the ProgID, is
    // what comes back.
    EXPECT_EQ(GetOpenCommandExe(reg, QStringLiteral(".jpg"),
                                [](const QString &id) { return id + QStringLiteral(" exec %U"); }),
              QStringLiteral("eog.desktop"));
    // An empty extension is refused by both register and restore.
    EXPECT_FALSE(RegisterExtension(reg, {}, kExe, {}, kProg));
    EXPECT_FALSE(RestoreExtension(reg, {}, kProg, kExe));
}
