/*
 * Builds an open-file dialog with a preview panel beside the file list, and a separate modal
 * window that shows the previewed picture larger. Each change of the current path loads a preview
 * through LoadPreviewPicture into the TImageCC box, or shows a placeholder label when nothing
 * loads. Run clears the preview before and after showing the dialog, so no picture carries over
 * from one use to the next. Two static hooks, held in function-local statics, can replace the
 * dialog's exec and the preview window's exec.
 */
#include "viewer/commands/uViewOpenDialog.h"
#include "OstraFormats.h"
#include "viewer/commands/uViewDialogSize.h"

#include "codec/uOstraLoadImageDll.h"
#include "common/uQuellMirelLib.h"
#include "viewer/view/ImageCC.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace ostra {

namespace {


// Created on first call and empty until SetExecHook stores one; Run then calls it in place of
// exec.
TOpenPicDialog::TExecHook &ExecHook()
{
    static TOpenPicDialog::TExecHook hook;
    return hook;
}

TOpenPicDialog::TPreviewHook &PreviewHook()
{
    static TOpenPicDialog::TPreviewHook hook;
    return hook;
}

// Paints its picture stretched proportionally and centred.
class TProportionalPicture : public QWidget {
public:
    TProportionalPicture(const QImage &picture, QWidget *parent) : QWidget(parent), picture_(picture) {}

protected:
    // Example: a 400 x 200 picture in a 300 x 300 widget scales to 300 x 150 and is drawn from (0,
    // 75).
    void paintEvent(QPaintEvent *) override
    {
        if (picture_.isNull() || width() <= 0 || height() <= 0) return;
        const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture_);
    }

private:
    QImage picture_;
};

} // namespace

bool LoadPreviewPicture(const QString &file, int maxW, int maxH, Bitmap &picture, QSize &stored)
{
    // GIFs skip Qt's reader and go straight to the codec; any other file reaches the codec only
    // when Qt's reader returns no usable image.
    if (GetImageFormat(file) != imfGif) {
        QImageReader reader(file);
        // Auto-transform is off, so the stored size reported below is the size as stored in the
        // file, not after an orientation tag rotates it.
        reader.setAutoTransform(false);
        const QImage image = reader.read();
        if (!image.isNull() && image.width() > 0 && image.height() > 0) {
            picture = Bitmap::FromQImage(image);
            // An image Qt decoded but that converts to an empty Bitmap fails outright, without
            // trying the codec.
            if (picture.Empty()) return false;
            stored = image.size();
            return true;
        }
    }
    int frameIndex = 0, frameCount = 1, width = 0, height = 0;
    // Bounds are clamped to at least 1, so a box not yet laid out (0 x 0) still gets a decode; the
    // codec reports the stored size through width and height.
    if (!OstraLoadImgFileByWH(picture, file, std::max(maxW, 1), std::max(maxH, 1), frameIndex, frameCount, width,
                              height) ||
        picture.Empty())
        return false;
    stored = QSize(width, height);
    return true;
}

QSize PreviewClientSize(QSize picture, QSize monitor, QSize windowClient, QSize panelClient)
{
    // Example: a 1000 x 800 picture, a 1920 x 1080 monitor, window client 300 x 300 and panel 290
    // x 290 give min(1440, 1020) = 1020 wide and min(810, 820) = 810 high.
    const int w = std::min(monitor.width() * 3 / 4, picture.width() + windowClient.width() - panelClient.width() + 10);
    const int h =
        std::min(monitor.height() * 3 / 4, picture.height() + windowClient.height() - panelClient.height() + 10);
    return QSize(w, h);
}

TPreviewWindow::TPreviewWindow(const QImage &picture, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("预览"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    panel_ = new TProportionalPicture(picture, this);
    layout->addWidget(panel_);

    // A picture of zero width keeps the window's default size. Otherwise the window is first set
    // to 300 x 300 and laid out, and the panel's client is taken as that size less the 5-pixel
    // margin on each side.
    if (picture.width() > 0) {
        resize(300, 300);
        layout->activate();
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Without a primary screen the size is computed for a 1024 x 768 monitor.
        const QSize monitor = screen ? screen->availableGeometry().size() : QSize(1024, 768);
        const QSize panelClient(width() - 10, height() - 10);
        resize(PreviewClientSize(picture.size(), monitor, size(), panelClient));
    }
    // Centring comes after the final resize, so it uses the window's real size.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TOpenPicDialog::TExecHook TOpenPicDialog::SetExecHook(TExecHook hook)
{
    // Returns the hook it replaces so a caller can put it back afterwards.
    TExecHook previous = std::move(ExecHook());
    ExecHook() = std::move(hook);
    return previous;
}

TOpenPicDialog::TPreviewHook TOpenPicDialog::SetPreviewHook(TPreviewHook hook)
{
    TPreviewHook previous = std::move(PreviewHook());
    PreviewHook() = std::move(hook);
    return previous;
}

TOpenPicDialog::TOpenPicDialog(QWidget *parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("OpenPicDialog"));
    // Non-native so that layout() is Qt's widget layout, into which the preview frame is added
    // below.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::HideNameFilterDetails, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setWindowTitle(QStringLiteral("打开图片"));

    PicturePanel = new QFrame(this);
    PicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    PicturePanel->setMinimumSize(200, 169);
    auto *panelLayout = new QVBoxLayout(PicturePanel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    panelLayout->setSpacing(4);
    PictureLabel = new QLabel(PicturePanel);
    PictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    panelLayout->addWidget(PictureLabel);

    PaintPanel = new QFrame(PicturePanel);
    PaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    PaintPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panelLayout->addWidget(PaintPanel, 1);
    auto *paintLayout = new QGridLayout(PaintPanel);
    paintLayout->setContentsMargins(2, 2, 2, 2);
    // The placeholder text and the picture box share grid cell (0, 0); ClearPreview and
    // SelectionChanged show exactly one of them.
    emptyText_ = new QLabel(QStringLiteral("(无)"), PaintPanel);
    emptyText_->setAlignment(Qt::AlignCenter);
    paintLayout->addWidget(emptyText_, 0, 0);
    PaintBox = new TImageCC(PaintPanel);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    PaintBox->SetBackgroundColor(palette().color(QPalette::Window));
    PaintBox->SetViewStyle(ccvsBest);
    PaintBox->OnDblClick = [this](TImageCC *) { PaintBoxDblClick(); };
    paintLayout->addWidget(PaintBox, 0, 0);

    // Beside the file list: a new column of the dialog's grid, in the list's row.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(PicturePanel, 1, grid->columnCount(), 1, 1);
    else if (layout())
        layout()->addWidget(PicturePanel);

    // currentChanged carries the highlighted path, which may be a folder; SelectionChanged clears
    // the preview for anything that is not a file.
    connect(this, &QFileDialog::currentChanged, this, &TOpenPicDialog::SelectionChanged);
    // Starts with the placeholder shown and the box hidden and empty.
    ClearPreview();
    FitPictureDialog(*this);
}

const Bitmap &TOpenPicDialog::Preview() const { return PaintBox->PictureBitmap(); }

bool TOpenPicDialog::HasPreview() const { return !PaintBox->PictureBitmap().Empty(); }

void TOpenPicDialog::ClearPreview()
{
    PaintBox->ClearPicture();
    PaintBox->hide();
    emptyText_->show();
    PictureLabel->setText(QStringLiteral("图像:"));
    stored_ = QSize();
}

void TOpenPicDialog::SelectionChanged(const QString &file)
{
    // Repeated signals for the same path do nothing; Run empties lastName_ so the first selection
    // of a new run always loads.
    if (file == lastName_) return;
    lastName_ = file;
    const QFileInfo info(file);
    if (!info.isFile()) {
        ClearPreview();
        return;
    }
    // BeginUpdate here is always matched by the EndUpdate below, whether or not the load succeeds.
    PaintBox->BeginUpdate();
    Bitmap picture;
    QSize stored;
    // The box's current size bounds only the codec path; Qt's reader returns the full image.
    const bool ok = LoadPreviewPicture(file, PaintBox->CtrlWidth(), PaintBox->CtrlHeight(), picture, stored);
    if (ok) {
        PaintBox->SetPicture(picture);
        stored_ = stored;
        PictureLabel->setText(QString::asprintf(" (%dx%d)", stored.width(), stored.height()));
        emptyText_->hide();
        PaintBox->show();
    }
    PaintBox->EndUpdate();
    // A failed load is cleared only after EndUpdate, so the update bracket is closed before
    // ClearPreview touches the box.
    if (!ok) ClearPreview();
}

void TOpenPicDialog::PaintBoxDblClick()
{
    if (!HasPreview()) return;
    // copy() gives the window its own pixels, separate from the Bitmap in the box.
    TPreviewWindow window(PaintBox->PictureBitmap().AsQImage().copy(), this);
    if (PreviewHook()) PreviewHook()(window);
    else window.exec();
}

int TOpenPicDialog::Run()
{
    lastName_.clear();
    ClearPreview();
    // With a hook installed the dialog is never shown, and the hook's return value stands in for
    // exec's result.
    const int result = ExecHook() ? ExecHook()(*this) : exec();
    lastName_.clear();
    ClearPreview();
    return result;
}

} // namespace ostra
