// Save over the file, save as, and re-encoding the picture on show into a file.
#include "viewer/commands/uViewCommands.h"
#include "platform/FileName.h"
#include "OstraFormats.h"

#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"
#include "common/uQuellFileLib.h"
#include "common/uQuellMirelLib.h"
#include "platform/FileOperation.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"
#include "viewer/commands/uViewCommandsRules.h"
#include "viewer/commands/uViewSaveDialog.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace ostra {

namespace {

bool Exists(const QString &path)
{
    struct stat st {};
    return ::stat(NameToBytes(path).constData(), &st) == 0;
}

std::optional<struct timespec> ModifiedTime(const QString &path)
{
    struct stat st {};
    if (::stat(NameToBytes(path).constData(), &st) != 0) return std::nullopt;
    return st.st_mtim;
}

void SetModifiedTime(const QString &path, const struct timespec &modified)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    times[1] = modified;
    ::utimensat(AT_FDCWD, NameToBytes(path).constData(), times, 0);
}

QString FailureText(const QString &message, const QString &target)
{
    QString text = message + QStringLiteral("\r\n\r\n") + target;
    const QString why = OstraLastError();
    if (!why.isEmpty()) text += QStringLiteral("\r\n\r\n") + why;
    return text;
}

} // namespace

TSaveDialog1 &TViewCommands::SaveDialog1()
{
    if (!saveDialog_) saveDialog_ = new TSaveDialog1(&view_);
    return *saveDialog_;
}

void TViewCommands::MenuSaveClick()
{
    if (!PictureModified || Loading()) return;
    const QString file = view_.CurrentFile();
    if (!CanSaveFormat(file)) {
        SaveAs(file);
        return;
    }
    if (AskOkCancel(kAskOverwriteOriginal) != IdOk) return;
    if (SavePictureTo(file)) lastSaved_ = file;
    if (view_.frmViewBanner) view_.frmViewBanner->DrawCurrentSlot();
}

void TViewCommands::MenuSaveAsClick()
{
    if (Loading()) return;
    const TImageCC *cc = view_.ImageCC1;
    if (view_.FrameCount != 0 && cc->isVisible() && cc->PictureWidth() > 0) {
        SaveAs(view_.CurrentFile());
        return;
    }
    // Only where the user could ask for it: the item shows with the view control.
    const QAction *item = view_.findChild<QAction *>(QStringLiteral("MenuSaveAs"));
    const bool itemVisible = item ? item->isVisible() : !cc->isHidden();
    if (itemVisible) ShowInfo(kMsgSaveEmpty);
}

int TViewCommands::SaveAs(const QString &proposed)
{
    TSaveDialog1 &dialog = SaveDialog1();
    // 1.
    dialog.QualityOption = true;
    dialog.Quality = view_.Quality;
    // 2.
    dialog.SetFilterIndex(kDefaultSaveType);
    if (!proposed.isEmpty()) {
        QString name;
        if (!dialog.FileName.isEmpty()) {
            const QString folder = dialog.FileName.left(dialog.FileName.lastIndexOf(QLatin1Char('/')) + 1);
            name = folder + proposed.mid(proposed.lastIndexOf(QLatin1Char('/')) + 1);
        } else {
            name = WithoutExtension(proposed);
        }
        // The type first: choosing it may change the extension of the name in the dialog.
        dialog.SetFilterIndex(SaveTypeForName(proposed));
        dialog.SetEnteredFileName(name);
    }
    // 3.
    view_.SaveDialogShowing = true;
    const int result = dialog.Run();
    view_.SaveDialogShowing = false;
    if (result != QDialog::Accepted || dialog.FileName.isEmpty()) return kIdCancel;
    const QString target = ApplySaveTypeExtension(dialog.FileName, dialog.FilterIndex());
    // 4.
    if (Exists(target) && AskOkCancel(kAskOverwriteExisting) != IdOk) return kIdCancel;
    // 5.
    view_.Quality = dialog.Quality;
    // 6.
    const QString current = view_.CurrentFile();
    const bool sameExtension = FileExtension(target).compare(FileExtension(current), Qt::CaseInsensitive) == 0;
    const bool writable = CanSaveFormat(target);
    if (!sameExtension || (view_.FrameCount <= 1 && writable)) {
        if (!writable) {
            ShowInfo(kMsgFormatNotSaved);
            return kIdYes;
        }
        // A picture shown reduced is saved at its full size. Changes never stay on a reduced
        // picture (the rotations decode it fully first), so nothing is lost by decoding again.
        if (view_.Reduced && !AnimationShown()) {
            view_.ImageCC1->BeginUpdate();
            DecodeFullPicture();
            view_.ImageCC1->EndUpdate();
        }
        if (SavePictureTo(target)) lastSaved_ = target;
        return kIdYes;
    }
    // 7. The same type and several frames (or a type that cannot be written): the file itself.
    const bool copied = fileop::SameFile(current, target) || CopyOrMoveFile(current, target, false, true);
    if (copied) {
        PictureModified = false;
        lastSaved_ = target;
    } else {
        ShowInfo(kMsgSaveAsFailed);
    }
    return kIdYes;
}

QString TViewCommands::SaveAsForPrompt(const QString &proposed)
{
    lastSaved_.clear();
    if (SaveAs(proposed) != kIdYes) return {};
    // A save that failed leaves the changed picture in place: the caller must not drop it.
    if (lastSaved_.isEmpty() || PictureModified) return {};
    return lastSaved_;
}

bool TViewCommands::AnimationFirstFrame(Bitmap &frame) const
{
    const QMovie *movie = view_.ImageCC1->Movie();
    const QString file = movie && !movie->fileName().isEmpty() ? movie->fileName() : view_.CurrentFile();
    QImageReader reader(file);
    const QImage first = reader.read();
    if (first.isNull()) return false;
    const int w = view_.SourceWidth > 0 ? view_.SourceWidth : first.width();
    const int h = view_.SourceHeight > 0 ? view_.SourceHeight : first.height();
    QImage canvas(w, h, QImage::Format_RGB888);
    canvas.fill(Qt::white); // transparent parts of the frame
    {
        QPainter p(&canvas);
        p.drawImage(0, 0, first);
    }
    frame = Bitmap::FromQImage(canvas);
    return !frame.Empty();
}

bool TViewCommands::SavePictureTo(const QString &target)
{
    const QString current = view_.CurrentFile();
    // 1.
    const std::optional<int> quality = SaveQualityValue(target, view_.Quality);
    if (!quality) {
        ShowInfo(kMsgFormatNotSaved);
        return false;
    }
    // 2. A photo saved over itself keeps its date, one file-date step off so that programs
    //    comparing dates see that it changed.
    std::optional<struct timespec> keepDate;
    if (!current.isEmpty() && fileop::SameFile(target, current) && GetImageFormat(target) == imfJpeg &&
        OstraIsHaveJpegExif(target)) {
        if (const auto modified = ModifiedTime(target)) keepDate = ShiftedExifFileTime(*modified);
    }
    // 3.
    bool ok;
    if (AnimationShown()) {
        Bitmap first;
        ok = AnimationFirstFrame(first) && OstraSaveImgFile(first, target, *quality, current);
    } else {
        ok = OstraSaveImgFile(view_.ImageCC1->PictureBitmap(), target, *quality, current);
    }
    if (!ok) {
        // The codec writes beside the target and renames: a failure leaves the old file.
        ShowInfo(FailureText(fileop::SameFile(target, current) ? kMsgSaveFailed : kMsgSaveAsFailed, target));
        return false;
    }
    // 4.
    if (keepDate) SetModifiedTime(target, *keepDate);
    PictureModified = false;
    return true;
}

} // namespace ostra
