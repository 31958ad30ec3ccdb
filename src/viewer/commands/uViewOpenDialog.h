// OpenPicDialog: the "打开图片" dialog with a preview of the selected picture beside the file
// list. Qt's own (non-native) file dialog, so that the preview panel can live inside it.
#pragma once
#include "platform/Bitmap.h"

#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QSize>
#include <functional>

class QFrame;
class QLabel;

namespace ostra {

class TImageCC;

// The preview of a file: the form library's picture loader (here Qt's image reader) unless the
// file is a GIF or that loader cannot read it, then the codec's decode reduced to maxW x maxH.
// stored: the picture's stored size. False when neither can read it.
bool LoadPreviewPicture(const QString &file, int maxW, int maxH, Bitmap &picture, QSize &stored);

// The client size of the "预览" window for a picture: per side the smaller of three quarters of
// the monitor and (picture + the window's client - the panel's client + 10).
QSize PreviewClientSize(QSize picture, QSize monitor, QSize windowClient, QSize panelClient);

// The modal "预览" window: the picture stretched proportionally and centred.
class TPreviewWindow : public QDialog {
public:
    TPreviewWindow(const QImage &picture, QWidget *parent);
    QWidget *Panel() const { return panel_; }

private:
    QWidget *panel_ = nullptr;
};

class TOpenPicDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TOpenPicDialog(QWidget *parent = nullptr);

    // Shows the dialog with an empty preview; the preview is cleared when it closes.
    int Run();

    // The selection changed: shows the file's preview when the name differs from the last one.
    void SelectionChanged(const QString &file);
    // Double-click on the preview.
    void PaintBoxDblClick();

    QFrame *PicturePanel = nullptr;
    QLabel *PictureLabel = nullptr;
    QFrame *PaintPanel = nullptr;
    TImageCC *PaintBox = nullptr;

    // The picture on preview (empty when none) and its stored size.
    const Bitmap &Preview() const;
    bool HasPreview() const;

    using TExecHook = std::function<int(TOpenPicDialog &)>;
    static TExecHook SetExecHook(TExecHook hook);
    // Tests answer the "预览" window here instead of it being run.
    using TPreviewHook = std::function<void(TPreviewWindow &)>;
    static TPreviewHook SetPreviewHook(TPreviewHook hook);

private:
    void ClearPreview();

    QLabel *emptyText_ = nullptr;
    QString lastName_;
    QSize stored_;
};

} // namespace ostra
