// The panel widget: toggling and rebuilding, the grid's events, the GPS link with the real codec
// library and with crafted positions.
#include "ExifFixtures.h"
#include "TestFiles.h"
#include "common/uQuellMirelLib.h"
#include "viewer/exif/uViewExifPanel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace ostra {
namespace {

// A cell without an item reads as empty, like a blank one.
QString Cell(const TExifPanel &panel, int row, int column)
{
    const QTableWidgetItem *item = panel.GridExif->item(row, column);
    return item ? item->text() : QString();
}

// Scans the name column top-down; the first match wins, and a missing name gives a marker text.
QString GridValue(const TExifPanel &panel, const QString &name)
{
    for (int r = 0; r < panel.GridExif->rowCount(); ++r)
        if (Cell(panel, r, 0) == name) return Cell(panel, r, 1);
    return QStringLiteral("<missing>");
}

// A panel over a picture the test can change, with the browser replaced by a list.
struct TPanelFixture {
    TExifPanel panel;
    TShownPicture shown;
    std::vector<std::string> opened;

    TPanelFixture()
    {
        // Read on every rebuild, so a test changes shown and then calls
        // NotebookPropertyPageChanged.
        panel.ShownPicture = [this] { return shown; };
        // Replaced so no browser starts; opened keeps each address in click order.
        panel.OpenAddress = [this](const std::string &address) { opened.push_back(address); };
        panel.resize(kPanelPropertyWidth, 400);
        // Shown, because a hidden panel skips rebuilds, as the first test checks.
        panel.show();
    }
};

// Always available. The parameter reader always reports success with the given text and position,
// and the raw reader always fails. The file's extension decides which reader the panel calls.
TExifReader FakeReader(const QString &text, const OstraGps &gps)
{
    return {[] { return true; },
            [text, gps](QString &out, const QString &, OstraGps &outGps) {
                out = text;
                outGps = gps;
                return true;
            },
            [](QString &out, const QString &) {
                out.clear();
                return false;
            }};
}

TEST(ExifPanel, HidingAndShowingRebuildsForThePictureNowShown)
{
    test::TempFolder dir;
    TPanelFixture f;
    f.panel.ExifReader = FakeReader({}, {});
    const QString a = dir.Write("a.png", QByteArray(10, 'a'));
    const QString b = dir.Write("b.png", QByteArray(2000, 'b'));
    f.shown = {a, 4, 3};
    f.panel.NotebookPropertyPageChanged();
    EXPECT_EQ(GridValue(f.panel, "文件名"), "a.png");
    EXPECT_TRUE(f.panel.MenuProperty->isChecked());

    // MenuItem60 toggles the panel like MenuProperty, and both check marks follow its visibility.
    f.panel.MenuItem60->trigger();
    EXPECT_TRUE(f.panel.isHidden());
    EXPECT_FALSE(f.panel.MenuProperty->isChecked());

    // While hidden a refresh does nothing.
    f.shown = {b, 8, 6};
    // Still shows a.png: the rebuild was skipped while the panel was hidden.
    f.panel.NotebookPropertyPageChanged();
    EXPECT_EQ(GridValue(f.panel, "文件名"), "a.png");

    // Showing the panel again rebuilds from ShownPicture, now b.
    f.panel.MenuProperty->trigger();
    EXPECT_FALSE(f.panel.isHidden());
    EXPECT_TRUE(f.panel.MenuProperty->isChecked());
    EXPECT_EQ(GridValue(f.panel, "文件名"), "b.png");
    // 2000 / 1024 = 1.95, truncated to 1 KB.
    EXPECT_EQ(GridValue(f.panel, "大小"), "1 KB");
    EXPECT_EQ(GridValue(f.panel, "图像大小"), "8X6");
    // A PNG gets no EXIF rows: blank + 7 property rows.
    EXPECT_EQ(f.panel.GridExif->rowCount(), 8);

    // The "X" of the caption closes it like the menu items.
    QTest::mouseClick(f.panel.lblViewExif, Qt::LeftButton);
    EXPECT_TRUE(f.panel.isHidden());
    EXPECT_FALSE(f.panel.MenuProperty->isChecked());
}

TEST(ExifPanel, VanishedFileEmptiesTheGridAndKeepsTheGpsPanel)
{
    test::TempFolder dir;
    TPanelFixture f;
    f.panel.ExifReader = FakeReader("相机制造商=M\r\nGPS纬度=31.230416", {true, "31.230416", "121.473701"});
    f.shown = {dir.Write("p.jpg", QByteArray(100, 'j')), 2, 2};
    f.panel.NotebookPropertyPageChanged();
    // Blank + 7 property rows + 2 EXIF lines.
    EXPECT_EQ(f.panel.GridExif->rowCount(), 10);
    EXPECT_FALSE(f.panel.PanelGPS->isHidden());

    ASSERT_TRUE(QFile::remove(f.shown.File));
    f.panel.NotebookPropertyPageChanged();
    // A vanished file leaves one blank row, as BuildPropertyPage gives for not-found.
    EXPECT_EQ(f.panel.GridExif->rowCount(), 1);
    EXPECT_EQ(Cell(f.panel, 0, 0), "");
    EXPECT_EQ(Cell(f.panel, 0, 1), "");
    // Not-found does not touch the GPS panel; it keeps the state of the last picture read.
    EXPECT_FALSE(f.panel.PanelGPS->isHidden());

    // A picture without a position hides it again.
    f.panel.ExifReader = FakeReader("相机制造商=M", {});
    f.shown = {dir.Write("q.jpg", QByteArray(100, 'j')), 2, 2};
    f.panel.NotebookPropertyPageChanged();
    // A successful read without a position hides the GPS panel.
    EXPECT_TRUE(f.panel.PanelGPS->isHidden());
    f.panel.lblGPSPosClick();
    // With no position, clicking the label opens nothing.
    EXPECT_TRUE(f.opened.empty());
}

// Local and global positions are the same point. A negative delta scrolls down, and 120 is one
// wheel notch.
void Turn(QWidget *target, int delta)
{
    QWheelEvent wheel(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

TEST(ExifPanel, GridPassesKeysToTheWindowAndScrollsAListLongerThanThePanel)
{
    test::TempFolder dir;
    TPanelFixture f;
    QString many;
    for (int i = 0; i < 60; ++i) many += QStringLiteral("字段%1=%1\r\n").arg(i);
    f.panel.ExifReader = FakeReader(many, {});
    f.shown = {dir.Write("many.jpg", QByteArray(10, 'j')), 1, 1};
    f.panel.NotebookPropertyPageChanged();
    QCoreApplication::processEvents(); // the scroll bars follow the rows once the layout ran
    // Blank + 7 property rows + 60 EXIF lines = 68.
    ASSERT_EQ(f.panel.GridExif->rowCount(), 68);

    std::vector<int> keys;
    std::vector<int> wheels;
    std::vector<QEvent::Type> keyTypes;
    f.panel.OnGridKey = [&](QKeyEvent *e) {
        keys.push_back(e->key());
        keyTypes.push_back(e->type());
    };
    f.panel.OnGridWheel = [&](QWheelEvent *e) { wheels.push_back(e->angleDelta().y()); };

    // Every row can be reached: the wheel scrolls the grid, down to its end and no further.
    QScrollBar *bar = f.panel.GridExif->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    // Forty notches down go far past the end, so the bar must stop at its maximum.
    for (int i = 0; i < 40; ++i) Turn(f.panel.GridExif->viewport(), -120);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);
    // At the bottom, further turns on the viewport or on the bar itself stay in the grid;
    // OnGridWheel is still not called.
    Turn(f.panel.GridExif->viewport(), -120);
    Turn(bar, -120);
    EXPECT_TRUE(wheels.empty());

    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(f.panel.GridExif, &key);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(f.panel.GridExif, &release);
    // Both press and release go to OnGridKey, so the window sees whole key strokes.
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_PageDown, Qt::Key_PageDown}));
    EXPECT_EQ(keyTypes, (std::vector<QEvent::Type>{QEvent::KeyPress, QEvent::KeyRelease}));
    // The grid takes no focus and no selection, which leaves keyboard handling to the window; rows
    // have a fixed height of 18.
    EXPECT_EQ(f.panel.GridExif->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(f.panel.GridExif->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(f.panel.GridExif->rowHeight(5), 18);

    // A list that fits leaves the wheel to the window.
    f.panel.ExifReader = FakeReader(QStringLiteral("相机制造商=Canon"), {});
    f.panel.NotebookPropertyPageChanged();
    QCoreApplication::processEvents();
    // A maximum of 0 means the rows fit, so the turn below is handed to OnGridWheel.
    EXPECT_EQ(bar->maximum(), 0);
    Turn(f.panel.GridExif->viewport(), -120);
    EXPECT_EQ(wheels, std::vector<int>{-120});
}

TEST(ExifPanel, ColumnsFitTheirTextAndThePanelKeepsItsWidth)
{
    test::TempFolder dir;
    TPanelFixture f;
    const QString longValue = QStringLiteral("一个很长的图像描述，比面板宽得多，需要横向滚动才能读完整");
    f.panel.ExifReader = FakeReader(QStringLiteral("相机制造商=Canon\r\n35mm焦距=28 毫米\r\n图像描述=") + longValue, {});
    f.shown = {dir.Write("a.jpg", QByteArray(10, 'j')), 1, 1};
    f.panel.NotebookPropertyPageChanged();
    QCoreApplication::processEvents();

    QTableWidget *grid = f.panel.GridExif;
    const QFontMetrics metrics(grid->font());
    for (const QString name : {QStringLiteral("相机制造商"), QStringLiteral("35mm焦距"), QStringLiteral("修改时间")})
        EXPECT_GT(grid->columnWidth(0), metrics.horizontalAdvance(name)) << name.toStdString();
    // The value column grows to the full long value, which brings in the horizontal scroll bar
    // instead of widening the panel.
    EXPECT_GT(grid->columnWidth(1), metrics.horizontalAdvance(longValue));
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    EXPECT_EQ(f.panel.width(), kPanelPropertyWidth);

    // Short values still fill the panel's width.
    f.panel.ExifReader = FakeReader(QStringLiteral("ISO速度=200"), {});
    f.panel.NotebookPropertyPageChanged();
    QCoreApplication::processEvents();
    // Short values still stretch the columns to fill the viewport, so no scroll bar is needed.
    EXPECT_GE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
}

TEST(ExifPanel, RealPhotoWithPositionOpensTheMapThroughTheCodecLibrary)
{
    const QString library = test::BinDir() + "/OstraImage.so";
    ASSERT_TRUE(LoadOstraImageDllFrom(library, nullptr)) << OstraImageDllError().toStdString();
    // Declared only after the load succeeds, so FreeOstraImageDll runs on every later exit,
    // including a failed ASSERT, but not when the load itself failed.
    struct Unbind {
        ~Unbind() { FreeOstraImageDll(); }
    } unbind;

    test::TempFolder dir;
    const QString photo = dir.File("photo.jpg");
    // The description contains '=' and a comma to check that the row splits at the first '=' only;
    // 'N' and 'W' set the hemispheres.
    ASSERT_TRUE(test::WriteJpegWithExif(photo, 64, 48, "day=night, a=b", 'N', 'W'));

    TPanelFixture f;
    f.shown = {photo, 64, 48};
    f.panel.NotebookPropertyPageChanged();
    EXPECT_EQ(GridValue(f.panel, "类型"), "JPG 文件");
    EXPECT_EQ(GridValue(f.panel, "相机制造商"), "TestMaker");
    EXPECT_EQ(GridValue(f.panel, "图像描述"), "day=night, a=b");
    EXPECT_EQ(Cell(f.panel, 8, 0), "相机制造商") << "EXIF rows follow the seven property rows";
    ASSERT_FALSE(f.panel.PanelGPS->isHidden());
    ASSERT_TRUE(f.panel.Gps().HasGps);

    // The label and the GPS panel each open the address once.
    QTest::mouseClick(f.panel.lblGPSPos, Qt::LeftButton);
    QTest::mouseClick(f.panel.PanelGPS, Qt::LeftButton, {}, QPoint(3, 3));
    // 31 + 13/60 + 49.4976/3600 rounds to 31.230416 and 121 + 28/60 + 25.3236/3600 to 121.473701;
    // 'W' makes the longitude negative.
    const std::string expected = "https://maps.google.com/maps?q=31.230416,+-121.473701&spn=0.0,0.0&t=h";
    EXPECT_EQ(f.opened, (std::vector<std::string>{expected, expected}));

    // What the desktop's browser is handed: a web address with the query intact.
    const QUrl url = ShellOpenUrl(expected);
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "maps.google.com");
    EXPECT_EQ(url.path(), "/maps");
    // The fully encoded query keeps '+' and ',' as they are, so the coordinates reach the browser
    // unchanged.
    EXPECT_EQ(url.query(QUrl::FullyEncoded), "q=31.230416,+-121.473701&spn=0.0,0.0&t=h");

    // The same photo without a position.
    const QString plain = dir.File("plain.jpg");
    // Zero refs leave out the GPS tags, while the camera tags are still written.
    ASSERT_TRUE(test::WriteJpegWithExif(plain, 64, 48, "none", 0, 0));
    f.shown = {plain, 64, 48};
    f.panel.NotebookPropertyPageChanged();
    EXPECT_EQ(GridValue(f.panel, "相机制造商"), "TestMaker");
    EXPECT_TRUE(f.panel.PanelGPS->isHidden());
}

TEST(ExifPanel, CraftedPositionOpensNothing)
{
    test::TempFolder dir;
    const std::string longValue(20000, '9');
    const std::pair<std::string, std::string> crafted[] = {
        {"somewhere", "121.5"},
        {"31.2\"&t=k", "121.5"},
        {"31.2", "121.5'); rm -rf ~; echo '"},
        {longValue, "121.5"},
        {"31.2", longValue},
    };
    for (const auto &[lat, lon] : crafted) {
        // A fresh fixture for each case, so opened starts empty and no state carries over from the
        // previous position.
        TPanelFixture f;
        f.panel.ExifReader = FakeReader("GPS纬度=x", {true, lat, lon});
        f.shown = {dir.Write("gps.jpg", QByteArray(10, 'j')), 1, 1};
        f.panel.NotebookPropertyPageChanged();
        QTest::mouseClick(f.panel.lblGPSPos, Qt::LeftButton);
        // A direct call as well as a click, so the check holds even if the click does not reach
        // the handler.
        f.panel.lblGPSPosClick();
        EXPECT_TRUE(f.opened.empty()) << lat.substr(0, 30) << " / " << lon.substr(0, 30);
    }
}

} // namespace
} // namespace ostra
