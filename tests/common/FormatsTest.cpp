// Picture-format codes and the file-dialog filters.
#include "common/uQuellMirelLib.h"

#include <QFileDialog>
#include <set>
#include <QFileSystemModel>
#include <gtest/gtest.h>

using namespace ostra;

namespace {
// Formats added after the designed twenty each bring an open-dialog entry of their own.
constexpr int kAddedFormats = 6;
} // namespace

// The code depends only on the text after the last dot, compared case-insensitively. No extension,
// a bare trailing dot, a longer or shorter extension, or a dot only in a folder name gives 0,
// while ".jpg" alone counts as an extension.
TEST(Formats, CodeFromExtension)
{
    struct Case {
        const char *name;
        int code;
    } cases[] = {
        {"PHOTO.JPG", 3}, {"a.JfIf", 3}, {"a.jpg.txt", 0}, {"noext", 0}, {"x.raw", 12},
        {"/p/a.bmp", 1},  {"a.rle", 1},  {"a.gif", 2},     {"a.thm", 3}, {"a.png", 4},
        {"a.targa", 5},   {"a.pcx", 6},  {"a.G3N", 7},     {"a.pgm", 9}, {"a.wbm", 10},
        {"a.dcx", 11},    {"a.3fr", 12}, {"a.rgba", 13},   {"a.pcd", 14}, {"a.pdd", 15},
        {"a.psp", 16},    {"a.wmf", 17}, {"a.emf", 18},    {"a.ico", 19}, {"a.cur", 8},
        {"a.swf", 20},    {"a.", 0},     {".jpg", 3},      {"", 0},      {"/dir.jpg/file", 0},
        {"a.jpgx", 0},    {"a.jp", 0},   {"照片.Png", 4},
        // formats added after the first twenty
        {"a.webp", 21},   {"IMG_1.HEIC", 22}, {"a.heif", 22}, {"a.hif", 22}, {"a.avif", 23},
        {"a.jxl", 24},    {"a.qoi", 25},  {"a.apng", 26},
    };
    // Each case runs through both the std::string and the QString overload. IsImageFile must agree
    // with a non-zero code.
    for (const Case &c : cases) {
        EXPECT_EQ(GetImageFormat(std::string(c.name)), c.code) << c.name;
        EXPECT_EQ(GetImageFormat(QString::fromUtf8(c.name)), c.code) << c.name;
        EXPECT_EQ(IsImageFile(std::string(c.name)), c.code != 0) << c.name;
    }
}

TEST(Formats, OnlyWritableCodesCanBeSaved)
{
    // Each sample must be saveable exactly when its code is in this set. For example, a.txt has
    // code 0, which is not listed, so it must be refused.
    const std::set<int> writable = {1, 2, 3, 4, 5, 6, 7, 9, 17, 18, 19};
    const char *samples[] = {"a.bmp", "a.gif", "a.jpg", "a.png", "a.tga", "a.pcx", "a.tif",
                             "a.cur", "a.ppm", "a.wbmp", "a.dcx", "a.nef", "a.sgi", "a.pcd",
                             "a.psd", "a.psp", "a.wmf", "a.emf", "a.ico", "a.swf", "a.txt"};
    for (const char *s : samples)
        EXPECT_EQ(CanSaveFormat(std::string(s)), writable.count(GetImageFormat(std::string(s))) == 1) << s;
}

TEST(Formats, FilterPatternsAgreeWithTheFormatTable)
{
    // The open list must hold 32 entries plus one per added format, 38 in all; the save list holds
    // 12.
    ASSERT_EQ(OpenFilterEntries().size(), 32 + kAddedFormats);
    ASSERT_EQ(SaveFilterEntries().size(), 12);
    EXPECT_EQ(OpenFilterEntries()[0].Description, QStringLiteral("常用图片格式"));
    // This description carries its own parenthesised list of patterns, which the dialog test must
    // not mistake for the real filter.
    EXPECT_EQ(OpenFilterEntries()[22].Description,
              QStringLiteral("其它RAW格式(*.raw;*.dng;*.o32;*.x3f;*.erf;*.mef;*.mos;*.fff;*.cs1;*.3fr)"));
    EXPECT_EQ(SaveFilterEntries()[9].Description, QStringLiteral("Protable Pixmap(*.ppm)"));
    // Each pattern becomes a file name by replacing its leading '*' with "x", so "*.bmp" becomes
    // "x.bmp". Every open pattern must be recognised and every save pattern must be saveable.
    for (const TFilterEntry &e : OpenFilterEntries())
        for (const QString &p : e.Patterns.split(';'))
            EXPECT_TRUE(IsImageFile(QStringLiteral("x") + p.mid(1))) << p.toStdString();
    for (const TFilterEntry &e : SaveFilterEntries())
        for (const QString &p : e.Patterns.split(';'))
            EXPECT_TRUE(CanSaveFormat(QStringLiteral("x") + p.mid(1))) << p.toStdString();
    // The phone and web formats are in the default filter, which otherwise stays as designed.
    const QString common = OpenFilterEntries()[0].Patterns;
    EXPECT_TRUE(common.startsWith("*.bmp;*.dib;*.rle;*.jpg;") && common.contains(";*.pdd;*.webp;*.heic;*.heif;*.hif;*.avif;*.jxl"))
        << common.toStdString();
    EXPECT_FALSE(common.contains("*.qoi"));
    EXPECT_EQ(OpenFilterEntries().back().Description, QStringLiteral("APNG 动画(*.apng)"));
    // The added entries follow the 32 originals, starting with WebP and ending with APNG.
    EXPECT_EQ(OpenFilterEntries()[32].Description, QStringLiteral("WebP 图片(*.webp)"));
    EXPECT_FALSE(CanSaveFormat(std::string("a.heic")));
}

// Qt must read the intended patterns from each filter, including those whose description holds
// its own parenthesised list, and show the description unchanged when details are hidden.
TEST(Formats, QtFileDialogParsesEveryFilter)
{
    // A non-native dialog is needed so that Qt's own QFileSystemModel exists as a child;
    // HideNameFilterDetails hides the pattern part from view.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    auto *model = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    for (const QList<TFilterEntry> *list : {&OpenFilterEntries(), &SaveFilterEntries()}) {
        QStringList filters;
        for (const TFilterEntry &e : *list) filters << QtFilterText(e);
        dialog.setNameFilters(filters);
        for (const TFilterEntry &e : *list) {
            // Selecting each filter must set the model's patterns to exactly the entry's semicolon
            // list. This shows that Qt parses the part QtFilterText appends, not the list inside
            // the description.
            dialog.selectNameFilter(QtFilterText(e));
            EXPECT_EQ(model->nameFilters(), e.Patterns.split(';')) << e.Description.toStdString();
        }
    }
    EXPECT_EQ(OpenDialogFilters().size(), 32 + kAddedFormats);
    // The resulting text keeps the description and adds the patterns, space-separated, in trailing
    // parentheses.
    EXPECT_EQ(SaveDialogFilters().at(0), QStringLiteral("Windows 位图(*.bmp;*.dib;*.rle) (*.bmp *.dib *.rle)"));
}
