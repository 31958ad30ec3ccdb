// The open dialog with its preview, and pictures of both dialogs (written to
// $OSTRA_SNAPSHOT_DIR when it is set).
#include "CommandsFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QTreeView>

namespace ostra::test {
namespace {

using Dialogs = CommandsTest;

// The widget is shown, and five rounds of processEvents let layout and painting settle; the grab
// is always checked, but the PNG is written only when OSTRA_SNAPSHOT_DIR is set.
void Snapshot(QWidget &w, const char *name)
{
    w.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString folder = qEnvironmentVariable("OSTRA_SNAPSHOT_DIR");
    const QImage image = w.grab().toImage();
    EXPECT_FALSE(image.isNull());
    if (!folder.isEmpty()) {
        EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QLatin1String(name)));
    }
}

TEST_F(Dialogs, OpenDialogPreviewsTheSelectionAndOpensThePicture)
{
    const QString first = WritePicture(dir_.File(QStringLiteral("a.jpg")), 30, 20);
    const QString second = WritePicture(dir_.File(QStringLiteral("b.png")), 64, 48, QColor(30, 160, 60));
    const QString gif = WriteTwoFrameGif(dir_.File(QStringLiteral("c.gif")));
    TfmView &v = Open(first);
    QSize previewed;
    QString previewTitle;
    // The preview hook records the title and size of the preview window each time one is shown.
    TOpenPicDialog::SetPreviewHook([&](TPreviewWindow &w) {
        previewTitle = w.windowTitle();
        previewed = w.size();
    });
    // The exec hook runs instead of the dialog's own loop, and its return value is taken as the
    // dialog's result.
    TOpenPicDialog::SetExecHook([&](TOpenPicDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("打开图片"));
        EXPECT_EQ(d.nameFilters(), OpenDialogFilters());
        EXPECT_TRUE(v.OpenDialogShowing);
        EXPECT_EQ(d.PictureLabel->text(), QStringLiteral("图像:"));
        EXPECT_FALSE(d.HasPreview());

        // With a preview, the label holds the picture size after a leading space; a missing file
        // and a file that is not a picture both return the label to its caption and drop the
        // preview.
        d.SelectionChanged(second); // read by Qt's reader
        EXPECT_EQ(d.PictureLabel->text(), QStringLiteral(" (64x48)"));
        EXPECT_TRUE(d.HasPreview());
        d.SelectionChanged(gif); // a GIF always goes through the codec
        EXPECT_EQ(d.PictureLabel->text(), QStringLiteral(" (8x8)"));
        EXPECT_TRUE(d.HasPreview());
        d.SelectionChanged(dir_.File(QStringLiteral("missing.png")));
        EXPECT_EQ(d.PictureLabel->text(), QStringLiteral("图像:"));
        EXPECT_FALSE(d.HasPreview());
        d.SelectionChanged(dir_.Write(QStringLiteral("broken.jpg"), "no picture here"));
        EXPECT_EQ(d.PictureLabel->text(), QStringLiteral("图像:"));
        EXPECT_FALSE(d.HasPreview());

        // Selecting the second picture again and then selectFile with Accepted is what makes
        // MenuOpenClick open it.
        d.SelectionChanged(second);
        d.PaintBoxDblClick();
        d.selectFile(second);
        return QDialog::Accepted;
    });
    Commands().MenuOpenClick();
    ASSERT_TRUE(WaitIdle());
    // OpenDialogShowing is true while the hook runs and false once the command has finished.
    EXPECT_FALSE(v.OpenDialogShowing);
    EXPECT_EQ(v.CurrentFile(), second);
    EXPECT_FALSE(Commands().OpenPicDialog().HasPreview()); // cleared when the dialog closed
    EXPECT_EQ(previewTitle, QStringLiteral("预览"));
    // 64 + 10 of border + 10, well below three quarters of the screen.
    EXPECT_EQ(previewed, QSize(84, 68));

    // Cancelled: nothing opens.
    TOpenPicDialog::SetExecHook([&](TOpenPicDialog &d) {
        // A rejected dialog leaves the picture shown before it, even though another file was
        // selected.
        d.selectFile(first);
        return QDialog::Rejected;
    });
    Commands().MenuOpenClick();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(v.CurrentFile(), second);
}

TEST_F(Dialogs, PreviewWindowIsBoundByTheMonitor)
{
    // The preview adds 20 pixels to each side of a small picture (64 x 48 becomes 84 x 68), and a
    // large one is capped at three quarters of the screen: 1920 x 1080 gives 1440 x 810.
    EXPECT_EQ(PreviewClientSize(QSize(64, 48), QSize(1920, 1080), QSize(300, 300), QSize(290, 290)), QSize(84, 68));
    EXPECT_EQ(PreviewClientSize(QSize(4000, 3000), QSize(1920, 1080), QSize(300, 300), QSize(290, 290)), QSize(1440, 810));
}

TEST_F(Dialogs, PicturesOfBothDialogs)
{
    const QString picture = WriteHalves(dir_.File(QStringLiteral("holiday.png")), 320, 200);
    WritePicture(dir_.File(QStringLiteral("sunset.jpg")), 40, 30);
    TfmView &v = Open(picture);

    TOpenPicDialog::SetExecHook([&](TOpenPicDialog &d) {
        d.resize(760, 420);
        d.setDirectory(dir_.Path());
        d.selectFile(picture);
        // SelectionChanged is called directly so that the preview panel already holds the picture
        // when the snapshot is taken.
        d.SelectionChanged(picture);
        Snapshot(d, "open-dialog.png");
        // The preview panel sits inside the dialog, beside the file list.
        EXPECT_TRUE(d.PicturePanel->isVisible());
        // The preview panel's geometry lies inside the dialog's rectangle, and the panel is at
        // least 200 pixels wide.
        EXPECT_TRUE(d.rect().contains(d.PicturePanel->geometry()));
        EXPECT_GE(d.PicturePanel->width(), 200);
        EXPECT_TRUE(d.PaintBox->isVisible());
        return QDialog::Rejected;
    });
    Commands().MenuOpenClick();

    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        d.resize(640, 400);
        // The quality bar is moved to 4 and the label shows the text for that step; since the
        // dialog is rejected, v.Quality is still 3 afterwards.
        d.QualityBar()->setValue(4);
        Snapshot(d, "save-dialog.png");
        EXPECT_TRUE(d.QualityPanel()->isVisible());
        EXPECT_EQ(d.QualityPanel()->height(), 30);
        EXPECT_TRUE(d.rect().contains(d.QualityPanel()->geometry()));
        EXPECT_EQ(d.QualityLabel()->text(), QStringLiteral("很好"));
        return QDialog::Rejected;
    });
    Commands().MenuSaveAsClick();
    EXPECT_EQ(v.Quality, 3);
}

// The dialog's list of files in its details view shows every column's heading whole.
void ExpectColumnsWhole(QFileDialog &d, const char *which)
{
    // The details view is switched on and the dialog shown, so that the header sections get their
    // real sizes before they are measured.
    d.setViewMode(QFileDialog::Detail);
    d.show();
    QCoreApplication::processEvents();
    // Larger than Qt's own 600 x 416, and still on the screen.
    EXPECT_GT(d.width(), 700) << which;
    EXPECT_GT(d.height(), 500) << which;
    EXPECT_LE(d.width(), d.screen()->availableSize().width()) << which;
    // The details list is found by its object name "treeView"; an ASSERT inside this void helper
    // only returns from the helper, not from the test.
    auto *details = d.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    QHeaderView *header = details->header();
    const QFontMetrics metrics(header->font());
    for (int column = 0; column < header->count(); ++column) {
        const QString heading = details->model()->headerData(column, Qt::Horizontal).toString();
        // Each section must be wider than its heading's text plus 8 pixels, so that no heading is
        // cut short.
        EXPECT_GT(header->sectionSize(column), metrics.horizontalAdvance(heading) + 8) << which << " " << heading.toStdString();
    }
    d.hide();
}

TEST_F(Dialogs, OpenAndSaveDialogsShowTheirColumnsWhole)
{
    const QString picture = WritePicture(dir_.File(QStringLiteral("a_rather_long_file_name_of_a_holiday_photo.jpg")), 40, 30);
    Open(picture);
    TOpenPicDialog::SetExecHook([&](TOpenPicDialog &d) {
        ExpectColumnsWhole(d, "open");
        return QDialog::Rejected;
    });
    Commands().MenuOpenClick();
    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        ExpectColumnsWhole(d, "save");
        return QDialog::Rejected;
    });
    Commands().MenuSaveAsClick();
}

TEST_F(Dialogs, FolderPickerShowsItsTextAndReturnsTheFolder)
{
    TempFolder target;
    QWidget owner;
    bool seen = false;
    // answer schedules a check 100 ms later, which then runs inside Execute's modal loop: it finds
    // the modal widget, checks the label and the starting folder, takes a snapshot, then accepts
    // or rejects the browser.
    const auto answer = [&](bool ok) {
        // ok is captured by value because the timer fires after answer has returned; seen and
        // target are used by reference and live until the test ends.
        QTimer::singleShot(100, [&, ok] {
            QWidget *w = QApplication::activeModalWidget();
            // These ASSERTs return only from the timer lambda, so a failure here surfaces through
            // the EXPECTs that follow Execute.
            ASSERT_NE(w, nullptr);
            auto *browser = w->findChild<QFileDialog *>();
            ASSERT_NE(browser, nullptr);
            const auto labels = w->findChildren<QLabel *>();
            seen = std::any_of(labels.begin(), labels.end(),
                               [](QLabel *l) { return l->text() == QStringLiteral("选择复制到：") && l->isVisible(); });
            EXPECT_TRUE(browser->isVisible());
            EXPECT_EQ(QDir(browser->directory()).canonicalPath(), QDir(target.Path()).canonicalPath());
            Snapshot(*w, "folder-picker.png");
            QMetaObject::invokeMethod(browser, ok ? "accept" : "reject");
        });
    };
    TBrowseFolderDlg dialog;
    dialog.DialogText = QStringLiteral("选择复制到：");
    dialog.FolderName = target.Path();
    answer(true);
    // An accepted browser makes Execute return true, with FolderName set to the chosen folder
    // ending in '/'.
    ASSERT_TRUE(dialog.Execute(&owner));
    EXPECT_TRUE(seen);
    EXPECT_EQ(QDir(dialog.FolderName).canonicalPath(), QDir(target.Path()).canonicalPath());
    EXPECT_TRUE(dialog.FolderName.endsWith(QLatin1Char('/')));

    answer(false);
    // A rejected browser makes Execute return false.
    EXPECT_FALSE(dialog.Execute(&owner));
}

} // namespace
} // namespace ostra::test
