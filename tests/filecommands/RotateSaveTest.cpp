// Rotate and flip, save and save as on a real window.
#include "CommandsFixture.h"
#include "viewer/commands/uViewCommandsRules.h"

#include <QComboBox>
#include <QImageReader>
#include <QLineEdit>
#include <QSlider>

namespace ostra::test {
namespace {

// What the user does in the save dialog.
void ChooseType(TSaveDialog1 &d, int index)
{
    // Types are counted from 1, as in FilterIndex and SaveTypeForName, and combo rows from 0.
    // activated is emitted by hand because setCurrentIndex alone never emits it, so code that
    // listens for the user's pick would not run. ASSERT here returns only from this helper, not
    // from the test.
    auto *combo = d.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(index - 1);
    emit combo->activated(index - 1);
}

void TypeName(TSaveDialog1 &d, const QString &text)
{
    auto *edit = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
}

// Red, green and blue of a pixel of the picture on show.
QColor Pixel(const Bitmap &b, int x, int y)
{
    // Rows hold 3 bytes per pixel in blue, green, red order, so p[2] is red and p[0] is blue.
    const uint8_t *p = b.ScanLine(y) + x * 3;
    return QColor(p[2], p[1], p[0]);
}

bool Reddish(const QColor &c) { return c.red() > 200 && c.blue() < 60; }

// Reads only the header size. The result is an invalid QSize when the file cannot be read.
QSize StoredSize(const QString &file) { return QImageReader(file).size(); }

using RotateSave = CommandsTest;

TEST_F(RotateSave, TurnsAndFlipsThePictureAndMarksAFormatThatCannotTurnLosslessly)
{
    // Left half red, right half blue.
    const QString file = WriteHalves(dir_.File(QStringLiteral("halves.png")), 4, 2);
    // Kept to prove the file on disk is untouched after all the turns.
    const QByteArray before = ReadAll(file);
    TfmView &v = Open(file);
    struct Case {
        int tag;
        QSize size;
        bool topLeftRed;
    };
    // Each tag is applied to a freshly reloaded 4 × 2 picture. Tags 1 and 3 swap the sides to 2 ×
    // 4, while tags 2, 4 and 5 keep 4 × 2. The top-left pixel stays red after tags 3 and 5 and
    // becomes blue after tags 1, 2 and 4.
    const Case cases[] = {{1, {2, 4}, false}, {2, {4, 2}, false}, {3, {2, 4}, true}, {4, {4, 2}, false}, {5, {4, 2}, true}};
    for (const Case &c : cases) {
        // The reload keeps the turns from adding up. The check that the mark is clear shows the
        // reload also dropped the previous case's mark.
        v.ReloadCurrent();
        ASSERT_TRUE(WaitIdle());
        ASSERT_FALSE(PictureModified);
        Commands().NRotate270Click(c.tag);
        EXPECT_EQ(QSize(Shown().Width(), Shown().Height()), c.size) << c.tag;
        // The shown bitmap, the view's source size and the image control must agree after the
        // turn.
        EXPECT_EQ(QSize(v.SourceWidth, v.SourceHeight), c.size) << c.tag;
        EXPECT_EQ(v.ImageCC1->SrcImgWidth(), c.size.width()) << c.tag;
        EXPECT_EQ(Reddish(Pixel(Shown(), 0, 0)), c.topLeftRed) << c.tag;
        EXPECT_TRUE(PictureModified) << c.tag;
    }
    EXPECT_EQ(ReadAll(file), before); // only a save writes a PNG
}

TEST_F(RotateSave, JpegTurnsOnDiskWithoutBeingMarked)
{
    const QString file = WritePicture(dir_.File(QStringLiteral("photo.jpg")), 32, 16);
    // The file is dated 30 days back so that a rewrite on disk shows up as a much later time.
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    ASSERT_TRUE(SetModifiedLocal(file, old));
    TfmView &v = Open(file);
    Commands().NRotate270Click(3);
    EXPECT_FALSE(PictureModified);
    EXPECT_GT(ModifiedLocal(file), old.addDays(29)); // the turned file is a changed file
    // Tag 3 turns the stored 32 × 16 file into 16 × 32.
    EXPECT_EQ(StoredSize(file), QSize(16, 32));
    EXPECT_EQ(QSize(Shown().Width(), Shown().Height()), QSize(16, 32));
    EXPECT_EQ(v.SourceWidth, 16);

    // In list mode neither the file nor the mark changes.
    Startup().ConfigPath = dir_.File(QStringLiteral("list.txt"));
    // Tag 1 now turns the shown 16 × 32 back to 32 × 16 in memory only, while the file stays 16 ×
    // 32.
    Commands().NRotate270Click(1);
    EXPECT_FALSE(PictureModified);
    EXPECT_EQ(StoredSize(file), QSize(16, 32));
    EXPECT_EQ(QSize(Shown().Width(), Shown().Height()), QSize(32, 16));
}

TEST_F(RotateSave, ReducedJpegThatCannotTurnOnDiskIsTurnedAtFullSize)
{
    // Larger than the screen, so it is shown reduced; the immutable attribute keeps the file from
    // being replaced by its turned copy.
    const QString file = WritePicture(dir_.File(QStringLiteral("big.jpg")), 2400, 1200);
    // The lock must stay in scope while the turn runs, so the attempt to replace the file fails.
    TImmutable locked(file);
    if (!locked.Ok()) GTEST_SKIP() << "the file system has no immutable attribute";
    TfmView &v = Open(file);
    ASSERT_TRUE(v.Reduced);
    ASSERT_LT(Shown().Width(), 2400);

    // The turn falls back to memory at full size: Reduced clears and 2400 × 1200 becomes 1200 ×
    // 2400 rather than a turned copy of the smaller shown bitmap.
    Commands().NRotate270Click(1);
    EXPECT_TRUE(PictureModified);
    EXPECT_FALSE(v.Reduced);
    EXPECT_EQ(QSize(Shown().Width(), Shown().Height()), QSize(1200, 2400));
    EXPECT_EQ(QSize(v.SourceWidth, v.SourceHeight), QSize(1200, 2400));

    // Saving elsewhere keeps both the turn and every pixel.
    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        // The hook stands in for the dialog's modal run, so the test drives it directly. Type 7 is
        // PNG, which is lossless, so the stored size checks the turn.
        ChooseType(d, 7);
        TypeName(d, QStringLiteral("turned.png"));
        return QDialog::Accepted;
    });
    Commands().MenuSaveAsClick();
    EXPECT_EQ(StoredSize(dir_.File(QStringLiteral("turned.png"))), QSize(1200, 2400));
    EXPECT_FALSE(PictureModified);
}

TEST_F(RotateSave, SaveAsDialogProposesAndTheChosenTypeDecidesTheExtension)
{
    const QString file = WritePicture(dir_.File(QStringLiteral("photo.png")), 40, 30);
    TfmView &v = Open(file);
    ASSERT_EQ(v.Quality, 3);

    // First save: the name without its extension, the PNG type, the quality of the setting.
    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("将图片另存为"));
        EXPECT_EQ(d.nameFilters(), SaveDialogFilters());
        // 7 is the PNG type, matching photo.png.
        EXPECT_EQ(d.FilterIndex(), 7);
        EXPECT_EQ(d.EnteredFileName(), dir_.File(QStringLiteral("photo")));
        EXPECT_NE(d.QualityPanel(), nullptr);
        EXPECT_EQ(d.QualityBar()->value(), 3);
        EXPECT_EQ(d.QualityLabel()->text(), QStringLiteral("好"));
        d.QualityBar()->setValue(4);
        EXPECT_EQ(d.QualityLabel()->text(), QStringLiteral("很好"));
        // Type 2 is JPEG, and .png does not belong to it, so the name typed below is saved as
        // photo.jpg.
        ChooseType(d, 2);
        TypeName(d, QStringLiteral("photo.png")); // typed over: the JPEG type still wins
        return QDialog::Accepted;
    });
    Commands().MenuSaveAsClick();
    const QString jpg = dir_.File(QStringLiteral("photo.jpg"));
    EXPECT_EQ(QImageReader(jpg).format(), QByteArray("jpeg"));
    // The slider position the user left becomes the setting once the save completes.
    EXPECT_EQ(v.Quality, 4);
    EXPECT_EQ(Commands().SaveDialog1().QualityPanel(), nullptr); // removed after closing

    // Second save: the dialog keeps its folder and proposes the full name; an extension of the
    // type stays as typed.
    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        // The second run proposes the full path of the opened file and stays in the same folder.
        EXPECT_EQ(d.EnteredFileName(), file);
        ChooseType(d, 2);
        // .JPEG belongs to type 2, so the name is kept with its case.
        TypeName(d, QStringLiteral("photo.JPEG"));
        return QDialog::Accepted;
    });
    Commands().MenuSaveAsClick();
    EXPECT_EQ(QImageReader(dir_.File(QStringLiteral("photo.JPEG"))).format(), QByteArray("jpeg"));

    // An existing target is replaced only after the user agrees.
    const QByteArray kept = ReadAll(jpg);
    // Cancelling the overwrite question makes SaveAs return kIdCancel. The slider set to 0 in this
    // run must not reach the setting.
    boxes_.Answer = IdCancel;
    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        ChooseType(d, 2);
        TypeName(d, QStringLiteral("photo.jpg"));
        d.QualityBar()->setValue(0);
        return QDialog::Accepted;
    });
    EXPECT_EQ(Commands().SaveAs(file), kIdCancel);
    EXPECT_EQ(boxes_.Texts.value(0), kAskOverwriteExisting);
    EXPECT_EQ(ReadAll(jpg), kept);
    EXPECT_EQ(v.Quality, 4); // the quality is taken only once the save goes ahead

    // Cancelled dialog: nothing is written, the setting keeps its value.
    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        // The dialog keeps the slider at 1 for its next run, while the setting stays at 4.
        d.QualityBar()->setValue(1);
        return QDialog::Rejected;
    });
    EXPECT_EQ(Commands().SaveAs(file), kIdCancel);
    EXPECT_EQ(v.Quality, 4);
    EXPECT_EQ(Commands().SaveDialog1().Quality, 1);
}

// Mean absolute difference of the red, green and blue averages of 4 x 4 blocks of two pictures of
// one size: what the eye sees, so that a dithered palette counts as closer than flat areas.
double MeanError(const QImage &a, const QImage &b)
{
    // Both pictures are converted to RGB32 so pixels are read the same way. A size mismatch or a
    // picture that failed to load scores 1e9, so it can never beat a picture that was read back.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull()) return 1e9;
    double sum = 0;
    int blocks = 0;
    // Only whole 4 × 4 blocks count: a 64 × 48 picture gives 16 × 12 = 192 blocks. The channel
    // differences are summed with their signs, so dither errors of opposite sign cancel within a
    // block.
    for (int by = 0; by + 4 <= x.height(); by += 4)
        for (int bx = 0; bx + 4 <= x.width(); bx += 4, ++blocks) {
            int d[3] = {};
            for (int row = by; row < by + 4; ++row)
                for (int col = bx; col < bx + 4; ++col) {
                    const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
                    d[0] += qRed(p) - qRed(q);
                    d[1] += qGreen(p) - qGreen(q);
                    d[2] += qBlue(p) - qBlue(q);
                }
            // 48 is 16 pixels × 3 channels. If every red is 3 higher and nothing else differs,
            // d[0] = 48 and the block adds 1.0.
            sum += (std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2])) / 48.0;
        }
    return sum / blocks;
}

TEST_F(RotateSave, BestQualitySavesAtLeastAsWellAsEveryOtherPosition)
{
    // Many colours and fine detail, so that lossy levels and palettes show.
    QImage source(64, 48, QImage::Format_RGB32);
    // Mixing x and y into every channel makes neighbouring pixels differ. The & 255 keeps each
    // value within 0–255.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb((x * 4 + y) & 255, (y * 5 + (x % 3) * 40) & 255, ((x ^ y) * 7) & 255));
    const QString file = dir_.File(QStringLiteral("source.png"));
    ASSERT_TRUE(source.save(file));
    TfmView &v = Open(file);
    for (const char *ext : {"jpg", "tif", "png", "gif", "bmp"}) {
        double errors[kSaveQualityLevels];
        for (int position = 0; position < kSaveQualityLevels; ++position) {
            // Names such as q0.jpg through q(levels − 1).bmp, one file per position and format.
            const QString name = QStringLiteral("q%1.%2").arg(position).arg(QLatin1String(ext));
            // The hook runs inside MenuSaveAsClick in the same iteration, so its references to
            // position and name are still live.
            TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
                d.QualityBar()->setValue(position);
                // The type is taken from the extension, so the dialog's type matches the name
                // typed.
                ChooseType(d, SaveTypeForName(name));
                TypeName(d, name);
                return QDialog::Accepted;
            });
            Commands().MenuSaveAsClick();
            EXPECT_EQ(v.Quality, position);
            errors[position] = MeanError(QImage(dir_.File(name)), source);
        }
        // A top position that was not read back would pass every comparison below, so it stops the
        // test first.
        ASSERT_LT(errors[kSaveQualityLevels - 1], 1e9) << ext << " not read back";
        for (int position = 0; position < kSaveQualityLevels - 1; ++position)
            EXPECT_LE(errors[kSaveQualityLevels - 1], errors[position]) << ext << " position " << position;
    }
}

TEST_F(RotateSave, TypeChangeInTheDialogChangesTheExtension)
{
    WritePicture(dir_.File(QStringLiteral("x.png")), 8, 8);
    Open(dir_.File(QStringLiteral("x.png")));
    // The dialog is used without running it, to test the type-change handler alone.
    TSaveDialog1 &d = Commands().SaveDialog1();
    d.SetEnteredFileName(dir_.File(QStringLiteral("holiday.jpeg")));
    ChooseType(d, 7);
    // A type change replaces even a fitting extension: .jpeg becomes .png, and the default suffix
    // follows.
    EXPECT_EQ(d.EnteredFileName(), dir_.File(QStringLiteral("holiday.png")));
    EXPECT_EQ(d.defaultSuffix(), QStringLiteral("png"));
    ChooseType(d, 10);
    EXPECT_EQ(d.EnteredFileName(), dir_.File(QStringLiteral("holiday.ppm")));
}

TEST_F(RotateSave, SameTypeOfAMultiFramePictureCopiesTheFile)
{
    const QString file = WriteTiffPages(dir_.File(QStringLiteral("pages.tif")), 3, 6, 4);
    // Three pages of 6 × 4 were written, so the view must report three frames.
    TfmView &v = Open(file);
    ASSERT_EQ(v.FrameCount, 3);
    const auto saveAs = [&](int type, const QString &name) {
        // Runs within MenuSaveAsClick, while type and name are still live.
        TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
            ChooseType(d, type);
            TypeName(d, name);
            return QDialog::Accepted;
        });
        Commands().MenuSaveAsClick();
        return dir_.File(name);
    };
    // Re-encoding would keep one page only.
    EXPECT_EQ(ReadAll(saveAs(4, QStringLiteral("copy.tif"))), ReadAll(file));
    // Saving as the same type (4, TIFF) copied the file byte for byte above, keeping all three
    // pages. Another type re-encodes the single page on show.
    const QString png = saveAs(7, QStringLiteral("page.png"));
    EXPECT_EQ(StoredSize(png), QSize(6, 4));
    EXPECT_TRUE(boxes_.Texts.isEmpty()) << boxes_.Texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(RotateSave, SavingAPhotoOverItselfKeepsItsDateOneStepOff)
{
    struct Case {
        int second;
        int expected;
    };
    // The shift is two seconds: 40 becomes 38 and 20 becomes 22.
    for (const Case c : {Case{40, 38}, Case{20, 22}}) {
        const QString file = WriteJpegWithExif(dir_.File(QStringLiteral("exif%1.jpg").arg(c.second)), 32, 24);
        ASSERT_TRUE(OstraIsHaveJpegExif(file));
        const QDateTime at(QDate(2023, 5, 6), QTime(10, 0, c.second), Qt::LocalTime);
        ASSERT_TRUE(SetModifiedLocal(file, at));
        Open(file);
        // Set by hand so that Save has something to write.
        PictureModified = true;
        boxes_.Texts.clear();
        Commands().MenuSaveClick();
        // Only the question about overwriting the original appears, and its default answer lets
        // the save go ahead.
        EXPECT_EQ(boxes_.Texts, QStringList{kAskOverwriteOriginal});
        EXPECT_FALSE(PictureModified);
        // For second 40 this expects at minus 2 seconds. For second 20 it expects at plus 2.
        EXPECT_EQ(ModifiedLocal(file), at.addSecs(c.expected - c.second)) << c.second;
        EXPECT_TRUE(OstraIsHaveJpegExif(file)); // the EXIF block survives the save
    }

    // Without EXIF the file simply gets the time of the save.
    const QString plain = WritePicture(dir_.File(QStringLiteral("plain.jpg")), 32, 24);
    // Without EXIF the time is not shifted, so after the save it lies more than a day past this
    // old value.
    const QDateTime old(QDate(2023, 5, 6), QTime(10, 0, 40), Qt::LocalTime);
    ASSERT_TRUE(SetModifiedLocal(plain, old));
    Open(plain);
    PictureModified = true;
    Commands().MenuSaveClick();
    EXPECT_GT(ModifiedLocal(plain), old.addDays(1));
}

TEST_F(RotateSave, FailedSaveLeavesTheOriginalAndTheChanges)
{
    const QString file = WritePicture(dir_.File(QStringLiteral("locked.jpg")), 32, 24);
    const QByteArray before = ReadAll(file);
    TImmutable locked(file);
    if (!locked.Ok()) GTEST_SKIP() << "the file system has no immutable attribute";
    Open(file);
    PictureModified = true;
    Commands().MenuSaveClick();
    // The overwrite question comes first, then the failure message.
    ASSERT_EQ(boxes_.Texts.size(), 2);
    // The failure text is the message, a blank line made of two CRLFs, and then the path.
    EXPECT_TRUE(boxes_.Texts.at(1).startsWith(kMsgSaveFailed + QStringLiteral("\r\n\r\n") + file))
        << boxes_.Texts.at(1).toStdString();
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_TRUE(PictureModified);

    // Declining the confirmation writes nothing either.
    boxes_.Texts.clear();
    // Declining the overwrite question stops before any write, so no failure message follows.
    boxes_.Answer = IdCancel;
    Commands().MenuSaveClick();
    EXPECT_EQ(boxes_.Texts, QStringList{kAskOverwriteOriginal});
    EXPECT_TRUE(PictureModified);
}

TEST_F(RotateSave, SaveChangesPromptSavesThroughSaveAs)
{
    const QString file = WritePicture(dir_.File(QStringLiteral("a.png")), 20, 10);
    TfmView &v = Open(file);
    // Yes to the save-changes prompt and OK to every other box, which includes an overwrite
    // question.
    boxes_.AnswerFor = [](TMsgKind kind, const QString &) { return kind == TMsgKind::mkYesNoCancel ? IdYes : IdOk; };
    PictureModified = true;
    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        TypeName(d, QStringLiteral("saved.png"));
        return QDialog::Accepted;
    });
    EXPECT_EQ(v.AskSaveChanges(), kIdYes);
    // After a save through Save As, the view shows the new file.
    EXPECT_EQ(v.CurrentFile(), dir_.File(QStringLiteral("saved.png")));
    EXPECT_FALSE(PictureModified);
    EXPECT_EQ(StoredSize(dir_.File(QStringLiteral("saved.png"))), QSize(20, 10));

    // A save that fails does not let the caller drop the changed picture.
    const QString target = WritePicture(dir_.File(QStringLiteral("target.png")), 4, 4);
    // target.png exists, so the overwrite question is answered OK and the write itself fails on
    // the locked file.
    TImmutable locked(target);
    if (!locked.Ok()) GTEST_SKIP() << "the file system has no immutable attribute";
    PictureModified = true;
    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        TypeName(d, QStringLiteral("target.png"));
        return QDialog::Accepted;
    });
    // kIdCancel tells the caller not to drop the changed picture. The mark stays set and the
    // target keeps its 4 × 4 content.
    EXPECT_EQ(v.AskSaveChanges(), kIdCancel);
    EXPECT_TRUE(PictureModified);
    EXPECT_EQ(StoredSize(target), QSize(4, 4));
    EXPECT_TRUE(boxes_.Texts.last().startsWith(kMsgSaveAsFailed)) << boxes_.Texts.last().toStdString();
}

TEST_F(RotateSave, AnimatedGifIsSavedAsItsFirstFrameAndNotTurned)
{
    const QString file = WriteTwoFrameGif(dir_.File(QStringLiteral("anim.gif")));
    TfmView &v = Open(file);
    ASSERT_NE(v.ImageCC1->Movie(), nullptr);
    ASSERT_EQ(v.FrameCount, 2);
    // An animation is not turned, so the picture is not marked as changed.
    Commands().NRotate270Click(1);
    EXPECT_FALSE(PictureModified);

    TSaveDialog1::SetExecHook([&](TSaveDialog1 &d) {
        // 3 is the GIF type, matching anim.gif.
        EXPECT_EQ(d.FilterIndex(), 3);
        ChooseType(d, 7);
        TypeName(d, QStringLiteral("first.png"));
        return QDialog::Accepted;
    });
    Commands().MenuSaveAsClick();
    const QImage first(dir_.File(QStringLiteral("first.png")));
    ASSERT_EQ(first.size(), QSize(8, 8));
    // Frame 0 uses only palette index 0, which is red, so a reddish pixel shows the first frame
    // was saved. Frame 1 would be blue.
    EXPECT_TRUE(Reddish(first.pixelColor(7, 7)));
}

TEST_F(RotateSave, EmptyViewCannotBeSaved)
{
    const QString file = WritePicture(dir_.File(QStringLiteral("a.png")), 8, 8);
    TfmView &v = Open(file);
    // With no picture, Save As stops at the message. No hook is set because the dialog never runs.
    v.ImageCC1->ClearPicture();
    Commands().MenuSaveAsClick();
    EXPECT_EQ(boxes_.Texts, QStringList{kMsgSaveEmpty});
}

} // namespace
} // namespace ostra::test
