// The properties panel inside the main window: F9 through the window's keys, the refresh after
// every load, the map link, and the visibility kept in the settings file across windows.
#include "ExifFixtures.h"
#include "ViewerFixture.h"
#include "settings/rkQuickIni.h"
#include "viewer/exif/uViewExifPanel.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <QWheelEvent>
#include <QTest>

namespace ostra::test {
namespace {

class ExifWindow : public ViewerTest {
protected:
    // The panel is looked up among PanelProperty's children on every call, so it follows whichever
    // window view_ holds at the time, including the second window opened later.
    TExifPanel &Panel() { return *view_->PanelProperty->findChild<TExifPanel *>(); }

    // Row returns the second column of the first row whose first column equals name; "<missing>"
    // lets an absent row show up as readable text in EXPECT_EQ.
    QString Row(const QString &name)
    {
        QTableWidget *grid = Panel().GridExif;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == name) return grid->item(r, 1)->text();
        return QStringLiteral("<missing>");
    }

    bool SettingShown()
    {
        // The settings file is opened fresh on each call, so it sees what SaveWindowSettings has
        // just written; a key that is not there reads as false.
        TrkQuickIni ini(GetSettingsFileName(), false);
        return ini.ReadBool("Mirel", "ViewExif", false);
    }
};

TEST_F(ExifWindow, F9ShowsThePanelWhichFollowsEveryLoadAndIsRememberedOnClose)
{
    const QString photo = dir_.File("a_photo.jpg");
    // The 'S' reference is why the map address checked below carries a negative latitude.
    ASSERT_TRUE(WriteJpegWithExif(photo, 96, 64, "a=b", 'S', 'E'));
    const QString plain = WritePicture(dir_.File("b_plain.png"), 40, 30);

    TfmView &v = Open(photo);
    ASSERT_TRUE(v.PanelProperty->isHidden());
    EXPECT_EQ(v.PanelProperty->width(), kPanelPropertyWidth);
    std::vector<std::string> opened;
    // OpenAddress is replaced so that a click on the GPS label is only recorded and nothing is
    // opened.
    Panel().OpenAddress = [&](const std::string &address) { opened.push_back(address); };

    // The window is activated first so that the F9 key press reaches it.
    v.activateWindow();
    QTest::keyClick(&v, Qt::Key_F9);
    ASSERT_FALSE(v.PanelProperty->isHidden());
    EXPECT_TRUE(Panel().MenuProperty->isChecked());
    EXPECT_EQ(Row("文件名"), "a_photo.jpg");
    EXPECT_EQ(Row("图像大小"), "96X64");
    EXPECT_EQ(Row("图像描述"), "a=b");
    ASSERT_FALSE(Panel().PanelGPS->isHidden());
    QTest::mouseClick(Panel().lblGPSPos, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"https://maps.google.com/maps?q=-31.230416,+121.473701&spn=0.0,0.0&t=h"});

    // After moving to the PNG, the rows follow the new file: no camera rows, and the GPS panel is
    // hidden.
    ASSERT_TRUE(Go(2));
    EXPECT_EQ(Row("文件名"), "b_plain.png");
    EXPECT_EQ(Row("类型"), "PNG 文件");
    EXPECT_EQ(Row("相机制造商"), "<missing>");
    EXPECT_TRUE(Panel().PanelGPS->isHidden());

    // SaveWindowSettings writes the panel's visibility under "Mirel"/"ViewExif", which
    // SettingShown reads back.
    v.SaveWindowSettings();
    EXPECT_TRUE(SettingShown());

    // A new window starts with the panel shown and fills it on its first load.
    view_.reset();
    // ResetProgramState clears the startup state but not the settings file, so the new window
    // reads the visibility saved just above.
    ResetProgramState();
    TfmView &again = Open(photo);
    EXPECT_FALSE(again.PanelProperty->isHidden());
    EXPECT_TRUE(Panel().MenuProperty->isChecked());
    EXPECT_EQ(Row("文件名"), "a_photo.jpg");

    // The caption's "X" closes it, and that is remembered too.
    QTest::mouseClick(Panel().lblViewExif, Qt::LeftButton);
    EXPECT_TRUE(again.PanelProperty->isHidden());
    EXPECT_FALSE(Panel().MenuProperty->isChecked());
    again.SaveWindowSettings();
    EXPECT_FALSE(SettingShown());
}

TEST_F(ExifWindow, WheelOverALongListScrollsItInsteadOfChangingThePicture)
{
    const QString first = WritePicture(dir_.File("a.jpg"), 40, 30);
    WritePicture(dir_.File("b.jpg"), 40, 30);
    TfmView &v = Open(first);
    QString many;
    // The sixty entries make the 68 rows expected below: 60 from this reader and 8 that the panel
    // adds itself.
    for (int i = 0; i < 60; ++i) many += QStringLiteral("相机制造商%1=值%1\r\n").arg(i);
    // ExifReader is replaced by three callables: the first reports success, the second fills the
    // text with the long list, and the third returns false.
    Panel().ExifReader = {[] { return true; },
                          [many](QString &text, const QString &, OstraGps &) {
                              text = many;
                              return true;
                          },
                          [](QString &, const QString &) { return false; }};
    v.activateWindow();
    QTest::keyClick(&v, Qt::Key_F9);
    ASSERT_FALSE(v.PanelProperty->isHidden());
    QTableWidget *grid = Panel().GridExif;
    // processEvents lets the grid fill before its rows are counted; the width check then shows
    // that long rows do not widen the panel.
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->rowCount(), 68);
    EXPECT_EQ(v.PanelProperty->width(), kPanelPropertyWidth);

    const int before = Index();
    // One wheel notch down (-120) is sent to the grid's viewport: the grid scrolls and the picture
    // index stays as it was.
    QWheelEvent down(QPointF(20, 20), grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &down);
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(Index(), before);
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
    // Elsewhere the wheel still steps.
    QWheelEvent elsewhere(QPointF(20, 20), v.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    // The same notch sent to the window itself changes the picture.
    QApplication::sendEvent(&v, &elsewhere);
    EXPECT_TRUE(WaitIdle());
    EXPECT_NE(Index(), before);
}

} // namespace
} // namespace ostra::test
