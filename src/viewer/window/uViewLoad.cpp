// The main window's picture pipeline: opening, the list builder, the loader, the decode step and
// the loader's completion. The workers' threads only decide and decode; every change to a
// control happens on the window thread, before a run starts or when it reports back.
#include "viewer/window/uView.h"
#include "OstraFormats.h"
#include "platform/FileName.h"

#include "banner/BannerSinkAdapter.h"
#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"
#include "common/BackgroundWorker.h"
#include "common/uQuellMirelLib.h"
#include "platform/FileName.h"
#include "viewer/view/ImageCC.h"
#include "viewer/folderlist/uQuellShellCtrls.h"
#include "viewer/folderlist/BrowseList.h"
#include "viewer/folderlist/uQuellShellCtrlsFileList.h"
#include "viewer/window/uViewArchive.h"
#include "viewer/window/uViewArt.h"
#include "viewer/window/uViewLoadFailure.h"
#include "viewer/commands/uViewCommands.h"
#include "viewer/window/uViewNavigate.h"
#include "viewer/window/uViewTitle.h"
#include "viewer/window/uViewTrace.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <algorithm>
#include <sys/stat.h>

namespace ostra {

namespace {

bool FileExists(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(NameToBytes(path).constData(), &st) == 0;
}

bool IsRegularFile(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(NameToBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(NameToBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path of the command line or a hand-off, as the folder list spells its entries. A trailing
// "/" says "this folder" and is kept through the cleaning.
QString FullPath(const QString &path)
{
    if (path.isEmpty()) return path;
    QString full = QDir::cleanPath(QDir::isRelativePath(path) ? QDir::current().absoluteFilePath(path) : path);
    if (path.endsWith(QLatin1Char('/')) && !full.endsWith(QLatin1Char('/'))) full += QLatin1Char('/');
    return full;
}

bool FitsScreen(TImageCCViewStyle style) { return style == ccvsBest || style == ccvsFitScreen; }

} // namespace

int TfmView::ListCount() const { return list_.Count(); }

// ---- opening ------------------------------------------------------------------------------

void TfmView::OpenPath(const QString &path, bool bringToFront)
{
    ViewTrace(QStringLiteral("open-path %1").arg(path));
    const QString full = FullPath(path);
    if (full.isEmpty()) return;
    if (IsImageFile(full) && !full.endsWith(QLatin1Char('/')) && !IsFolder(full)) {
        if (flash_->IsShown()) flash_->CloseMovie();
        OpenFile(full, bringToFront);
        return;
    }
    // Not a picture: the folder before the last "/", so a folder path without a trailing "/"
    // opens its parent, and one with it the folder itself.
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    OpenFolder(slash > 0 ? full.left(slash) : QStringLiteral("/"));
}

void TfmView::OpenFile(const QString &path, bool bringToFront)
{
    if (path.isEmpty()) return;
    if (!isHidden() && AskSaveChanges() == kIdCancel) return;
    // Both workers stop before the list is touched.
    StopListBuilder();
    const int found = list_.IndexOf(path);
    if (found >= 0 && Startup().ConfigPath.isEmpty()) {
        ShowEntry(found);
    } else {
        // Not in the list: the folder is read afresh. The old list stays until the new one is
        // there, and comes back when the file is not found in its folder.
        StopLoader();
        Startup().ConfigPath.clear();
        PendingPath = path;
        // The file is decoded while its folder is listed; the position follows with the list.
        // A file of the browser's cache is shown alone at once, so it takes the normal road.
        const QString cache = GetInternetCacheParent();
        const bool alone = !cache.isEmpty() && path.startsWith(cache);
        // A missing file takes that road too: its failed decode tells the user why nothing shows.
        if (!alone && (IsRegularFile(path) || !FileExists(path))) {
            earlyFile_ = path;
            earlyShown_ = false;
            StartLoader(path);
        }
        StartListBuilder(lbmFile, true);
    }
    if (bringToFront) BringToFront();
}

void TfmView::OpenFolder(const QString &folder)
{
    ViewTrace(QStringLiteral("open-folder %1").arg(folder));
    StopListBuilder();
    Startup().ConfigPath.clear();
    PendingPath = folder;
    StartListBuilder(lbmFolder);
}

void TfmView::OpenByName(const QString &name)
{
    ViewTrace(QStringLiteral("open-name %1").arg(name));
    StopListBuilder();
    StopLoader();
    PendingPath = name;
    StartListBuilder(lbmFile);
}

void TfmView::ShowEntry(int index)
{
    // The loader reads and settles the position: it stops before the position changes.
    StopLoader();
    list_.SetIndex(index);
    ReloadCurrent();
}

void TfmView::RemoveEntry(int index)
{
    StopLoader();
    // The position stays: the next entry moves up into it.
    const bool removed = list_.Edit([index](TBrowseList::TState &s) {
        if (index < 0 || index >= s.Entries.size()) return false;
        s.Entries.removeAt(index);
        return true;
    });
    if (removed && list_.IsEmpty()) frmViewBanner->ResetDrawnIndex();
}

void TfmView::CurrentFileGone()
{
    RemoveEntry(list_.Index());
    if (ListCount() == 0) {
        ShowEmptyList();
        return;
    }
    // The next picture has moved up into the position (past the end the loader wraps to 0).
    frmViewBanner->ResetDrawnIndex();
    ReloadCurrent();
}

void TfmView::ShowEmptyList()
{
    SettleAbortedLoad();
    ImageCC1->ClearPicture();
    LoadFailure->hide();
    currentFile_.clear();
    if (frmViewBanner) frmViewBanner->ClearSlots();
    UpdateTitleAndCounter();
}

void TfmView::FolderChanged(int kind, const QString &path, const QString &newPath)
{
    // The current file goes through the delete command, which counts it as deleted already and
    // shows the entry that moved into its place (the last one when it was the last).
    ApplyFolderChange(list_, kind, path, newPath, *bannerSink_, [this] {
        if (Commands) Commands->MenuFileDelDirectClick(false, 0);
        else CurrentFileGone();
    });
    // The picture on show keeps its place under a new name; the counter follows the list.
    if (kind == fckRenamed && path == currentFile_ && list_.IndexOf(newPath) >= 0) currentFile_ = newPath;
    if (list_.Current() == currentFile_) UpdateTitleAndCounter();
}

void TfmView::LeaveListMode()
{
    StopListBuilder();
    StopLoader();
    StartupState &st = Startup();
    // The archive's names become the paths of the pictures the host has unpacked; the others
    // leave the list.
    QStringList entries = list_.Entries();
    int index = list_.Index();
    const QString notAvailable = NotAvailablePath();
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        const QString path = FetchArchiveEntry(entries.at(i), i, false, false);
        if (path == notAvailable) {
            entries.removeAt(i);
            if (index >= i) --index;
        } else {
            entries[i] = path;
        }
    }
    list_.Assign(std::move(entries), std::max(index, 0));
    st.HostGone = false;
    st.ConfigPath.clear();
    ViewTrace(QStringLiteral("list-mode-left %1").arg(ListCount()));
    if (ListCount() > 0) {
        frmViewBanner->ResetDrawnIndex();
        ReloadCurrent();
    } else {
        SettleAbortedLoad();
    }
}

// ---- the list builder ---------------------------------------------------------------------

void TfmView::StartListBuilder(TListBuildMode mode, bool rebuild)
{
    StopListBuilder();
    buildMode_ = mode;
    buildInput_ = TListBuildInput{};
    buildInput_.Mode = mode;
    buildInput_.PendingPath = PendingPath;
    buildInput_.Rebuild = rebuild;
    buildInput_.List = list_.Entries();
    buildInput_.Index = list_.Index();
    buildInput_.ListMode = !Startup().ConfigPath.isEmpty();
    buildInput_.InternetCache = GetInternetCacheParent();
    buildInput_.CurrentFile = currentFile_;
    buildResult_ = TListBuildResult{};
    bgShowImage->RunWorkerAsync();
}

void TfmView::StopListBuilder()
{
    if (!bgShowImage || !bgShowImage->IsWorking()) return;
    bgShowImage->CancelWorkerAsync();
    // Once the window closes, a listing stuck on a dead mount gets three seconds, then the
    // process ends.
    bgShowImage->WaitFor(AppClosing);
}

void TfmView::bgShowImageWork(TBackgroundWorker *sender)
{
    if (building_.exchange(true)) return;
    struct Guard {
        std::atomic<bool> &flag;
        ~Guard() { flag = false; }
    } guard{building_};

    // Reports of the folder are held back while its list is made again.
    TBrowseList::TRebuild rebuilding(list_);
    watch_->SetActive(false);
    const TFolderLister lister = [this](const QString &folder) {
        return BuildFileList(folder, *shellList_, *watch_);
    };
    const TCancelQuery cancelled = [sender] { return sender->CancellationPending(); };

    TListBuildResult r;
    try {
        r = RunListBuild(buildInput_, lister, cancelled);
    } catch (...) {
        if (buildInput_.Mode == lbmFolder) throw; // the worker reports it as cancelled
        return; // a failed file-mode build changes nothing
    }
    if (r.Cancelled) {
        sender->AcknowledgeCancellation();
        return;
    }
    list_.Assign(std::move(r.List), r.Index);
    r.List.clear();
    if (!r.Report) return;
    buildResult_ = std::move(r);
    // Nothing of this job is written after the report: the window thread reads it freely.
    sender->ReportFeedback(0, 0);
}

void TfmView::bgShowImageWorkFeedback()
{
    const TListBuildResult &r = buildResult_;
    if (r.ResetBannerIndex) frmViewBanner->ResetDrawnIndex();
    if (r.DeleteEnabled >= 0) frmViewBanner->SetDeleteEnabled(r.DeleteEnabled == 1);
    Startup().StartFileName = r.StartFileName;

    if (!earlyFile_.isEmpty()) {
        const QString listed = list_.At(list_.Index());
        const bool same = listed == earlyFile_;
        const bool shown = earlyShown_;
        earlyFile_.clear();
        earlyShown_ = false;
        if (same) {
            // The picture is decoded already, or its completion will show the position.
            if (shown) ShowListPosition();
            return;
        }
        if (bgLoader->IsWorking()) StopLoader();
    }
    ReloadCurrent();
}

void TfmView::bgShowImageWorkComplete()
{
    // The list was made without the picture decoded early (it was not listed): the position
    // stays empty.
    if (bgShowImage->IsWorking()) return;
    SettleAbortedLoad();
    if (earlyFile_.isEmpty()) return;
    earlyFile_.clear();
    if (earlyShown_) {
        earlyShown_ = false;
        UpdateTitleAndCounter();
    }
}

void TfmView::ShowListPosition()
{
    UpdateTitleAndCounter();
    ShowCounterOverlay();
    frmViewBanner->BannerShowIndex(list_.Index());
}

// ---- the loader ---------------------------------------------------------------------------

void TfmView::ReloadCurrent()
{
    if (reloading_) return;
    reloading_ = true;
    earlyFile_.clear();
    earlyShown_ = false;
    StopLoader();
    // The overlay shows the new position while the picture loads.
    const int count = list_.Count();
    ImgInfo->setText(CounterText(WrapIndex(list_.Index(), count), count));
    ShowCounterOverlay();
    StartLoader(QString());
    reloading_ = false;
}

void TfmView::StopLoader()
{
    if (!bgLoader || !bgLoader->IsWorking()) return;
    if (job_) job_->Abort = true;
    bgLoader->CancelWorkerAsync();
    bgLoader->WaitFor(AppClosing);
}

void TfmView::PrepareDecode()
{
    // The previous picture stays on screen until the load completes.
    if (!decodeLocked_) {
        ImageCC1->BeginUpdate();
        decodeLocked_ = true;
    }
    if (!NKeepScale->isChecked() && !FitsScreen(ImageCC1->ViewStyle())) ImageCC1->SetViewStyle(ccvsBest);
    ImageCC1->SetOffsX(0);
    ImageCC1->SetOffsY(0);
}

void TfmView::SettleAbortedLoad()
{
    // An aborted load that no other load follows: the view shows again what it showed (the
    // aborted decode wrote only into its own bitmap).
    if (!decodeLocked_ || (bgLoader && bgLoader->IsWorking())) return;
    decodeLocked_ = false;
    ImageCC1->EndUpdate(true);
    UpdateTitleAndCounter();
}

void TfmView::StartLoader(const QString &explicitPath)
{
    StopLoader();
    PrepareDecode();
    job_ = std::make_unique<TLoadJob>();
    job_->ExplicitPath = explicitPath;
    job_->ListMode = !Startup().ConfigPath.isEmpty();
    job_->FitScreen = FitsScreen(ImageCC1->ViewStyle());
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1080);
    job_->ScreenW = size.width();
    job_->ScreenH = size.height();
    bgLoader->RunWorkerAsync();
}

void TfmView::BackgroundWorkerWork(TBackgroundWorker *sender)
{
    TLoadJob &job = *job_;
    const TDecodeAbortScope abortScope(job.Abort);
    QString file;
    if (!job.ExplicitPath.isEmpty()) {
        file = job.ExplicitPath;
    } else {
        int index = list_.ClampIndex();
        if (index < 0) return;
        if (job.ListMode) {
            // The host unpacks the picture; this waits for it (up to 30 seconds).
            file = FetchArchiveFile(list_, index, true, true);
            if (file.isEmpty()) return;
            if (Startup().HostGone) {
                job.LeaveListMode = true;
                return;
            }
        } else {
            // Files deleted behind the window's back leave the list when they are reached.
            for (file = list_.At(index); !FileExists(file); file = list_.At(index)) {
                if (file.isEmpty()) return; // the list changed under the load
                job.ResetBannerIndex = true;
                index = list_.Edit([&file](TBrowseList::TState &s) {
                    const qsizetype at = s.Entries.indexOf(file);
                    if (at >= 0) s.Entries.removeAt(at);
                    s.Index = std::min(s.Index, static_cast<int>(s.Entries.size()) - 1);
                    return s.Index;
                });
                if (index < 0) return;
            }
        }
    }
    if (sender->CancellationPending()) {
        sender->AcknowledgeCancellation();
        return;
    }
    DecodeStep(sender, job, file);
}

void TfmView::DecodeStep(TBackgroundWorker *sender, TLoadJob &job, const QString &file)
{
    if (job.ExplicitPath.isEmpty()) list_.LimitIndex();
    job.Ran = true;
    job.File = file;
    job.FrameIndex = 0;
    job.FrameCount = 1;
    if (file.isEmpty()) return;
    job.Format = GetImageFormat(file);
    if (job.Format == imfFlash) {
        sender->ReportFeedback(0, 0); // the window thread plays it
        return;
    }
    sender->ReportFeedback(0, 1); // the window thread stops a movie

    // The decode goes into the job's own bitmap; the view keeps its picture meanwhile.
    Bitmap &bmp = job.Picture;
    int frameIndex = 0, frameCount = 1, width = 0, height = 0;
    if (job.FitScreen) {
        job.Decoded = OstraLoadImgFileByWH(bmp, file, job.ScreenW, job.ScreenH, frameIndex, frameCount, width, height);
        job.Reduced = job.Decoded && bmp.Width() != width;
    } else {
        job.Decoded = OstraLoadImgFile(bmp, file, frameIndex, frameCount, width, height);
        job.Reduced = false;
    }
    job.FrameIndex = frameIndex;
    job.FrameCount = std::max(frameCount, 1);
    job.SourceW = width;
    job.SourceH = height;
    // The library keeps its reason per thread: asked here, on the thread that decoded.
    if (!job.Decoded && !job.Abort) job.Failure = LoadFailureReason(file, OstraLastError());
    if (sender->CancellationPending()) sender->AcknowledgeCancellation();
}

void TfmView::BackgroundWorkerWorkFeedback(int value)
{
    if (value == 0) {
        // A Flash movie plays in place of the view control.
        QString folder = GetProgramFolder();
        if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1) folder.chop(1);
        QDir::setCurrent(folder);
        currentFile_ = job_->File;
        flash_->OpenMovie(currentFile_, ScrollBoxView->rect());
        LoadFailure->hide();
        ImageCC1->ClearPicture();
        ImageCC1->hide();
        flash_->FitToWindow();
        player_->SetPlayerVisible(false);
    } else if (value == 1) {
        if (flash_->IsShown()) flash_->CloseMovie();
    }
}

void TfmView::ShowLoadedPicture(TLoadJob &job)
{
    if (!job.File.isEmpty()) currentFile_ = job.File;
    FrameIndex = job.FrameIndex;
    FrameCount = job.FrameCount;
    const bool flash = job.Format == imfFlash;
    if (!flash) {
        SourceWidth = job.SourceW;
        SourceHeight = job.SourceH;
        Reduced = job.Reduced;
    }
    const bool failed = !job.File.isEmpty() && !flash && !job.Decoded;
    // In place of a picture that cannot be read: why, over the empty view.
    if (failed) {
        ImageCC1->ClearPicture();
        ImageCC1->show();
        Reduced = false;
        LoadFailure->setText(LoadFailureText(job.File, job.Failure.isEmpty() ? LoadFailureReason(job.File, {}) : job.Failure));
    } else {
        if (!job.File.isEmpty() && !flash) ReadFileDateSize(job.File, FileDateText, FileSizeText);
        if (!flash) {
            if (job.Decoded) ImageCC1->TakePicture(std::move(job.Picture));
            ImageCC1->show();
            if (FrameCount > 1 && job.Format == imfGif) {
                // Several frames: the animation plays in the view by itself.
                auto movie = std::make_unique<QMovie>(job.File);
                if (movie->isValid() && movie->jumpToFrame(0)) {
                    const QSize size = movie->currentImage().size();
                    SourceWidth = size.width();
                    SourceHeight = size.height();
                    ImageCC1->SetMovie(std::move(movie));
                    Reduced = false; // the graphic on show is the full-size animation
                }
            }
        }
    }
    LoadFailure->setVisible(failed);
    ImageCC1->SetSrcImgWidth(SourceWidth);
    ApplyViewStyleToReduced();
    player_->SetPlayerVisible(FrameCount >= 2 && job.Format != imfGif);
    if (BannerRedrawPending) frmViewBanner->DrawCurrentSlot();
}

void TfmView::BackgroundWorkerWorkComplete(bool cancelled)
{
    if (AppClosing || !job_) return;
    TLoadJob &job = *job_;
    if (!cancelled) {
        if (job.ResetBannerIndex) frmViewBanner->ResetDrawnIndex();
        if (job.Ran) ShowLoadedPicture(job);
        ImageCC1->EndUpdate(true);
        decodeLocked_ = false;
        const bool early = !job.ExplicitPath.isEmpty();
        // A picture decoded early waits for its folder's list before it shows a position.
        const bool listReady = !early || earlyFile_.isEmpty();
        if (listReady) {
            UpdateTitleAndCounter();
            if (early) ShowCounterOverlay();
        } else {
            setWindowTitle(WindowCaption(currentFile_));
            earlyShown_ = true;
        }
        PictureModified = false;
        exif_->RefreshExif(currentFile_, FileDateText, FileSizeText);
        ViewTrace(QStringLiteral("loaded %1 %2").arg(currentFile_, ImgInfo->text().trimmed()));
        if (job.LeaveListMode) ScheduleDeferredAction(daLeaveListMode);
        emit PictureShown(currentFile_);
        if (listReady && !job.LeaveListMode) frmViewBanner->BannerShowIndex(list_.Index());
    }
    if (ArrowAfterLoad != 0) PlaceArrowUnderCursor();
    ArrowAfterLoad = 0;
}

// ---- the full picture behind a reduced one -----------------------------------------------

bool TfmView::DecodeFull()
{
    if (currentFile_.isEmpty()) return false;
    // Decoded aside: a failure leaves the reduced picture on show.
    Bitmap full;
    int frameIndex = FrameIndex, frameCount = FrameCount, width = 0, height = 0;
    if (!OstraLoadImgFile(full, currentFile_, frameIndex, frameCount, width, height)) return false;
    {
        Bitmap &bmp = ImageCC1->PictureBitmap();
        std::lock_guard lock(bmp.CanvasLock());
        bmp = std::move(full);
    }
    Reduced = false;
    SourceWidth = width;
    SourceHeight = height;
    ImageCC1->SetSrcImgWidth(width);
    return true;
}

void TfmView::ImageCC1ReLoadPic()
{
    // A load under way decodes into the same bitmap; its completion decides.
    if (Reduced && !bgLoader->IsWorking()) DecodeFull();
}

void TfmView::ApplyViewStyleToReduced()
{
    if (flash_->IsShown()) {
        flash_->FitToWindow();
        return;
    }
    const TImageCCViewStyle style = ImageCC1->ViewStyle();
    if (!Reduced || FitsScreen(style) || bgLoader->IsWorking()) return;
    const bool jpegPicSize = style == ccvsPicSize && GetImageFormat(currentFile_) == imfJpeg;
    if (jpegPicSize) ImageCC1->SetZoom(1.0);
    const double zoom = ImageCC1->Zoom();
    ImageCC1->EndUpdate(false);
    ImageCC1->BeginUpdate();
    if (jpegPicSize) ImageCC1->SetViewStyle(ccvsPicSize);
    DecodeFull();
    if (ImageCC1->ViewStyle() == ccvsFree) ImageCC1->SetZoom(zoom);
    ImageCC1->EndUpdate(false);
}

// ---- title, counter, arrows ---------------------------------------------------------------

void TfmView::UpdateTitleAndCounter()
{
    setWindowTitle(WindowCaption(currentFile_));
    ImgInfo->setText(CounterText(list_.Index(), list_.Count()));
}

void TfmView::PlaceArrowUnderCursor()
{
    const QPoint p = ImageCC1->mapFromGlobal(QCursor::pos());
    if (!ImageCC1->rect().contains(p)) return;
    const int area = ImageCC1->HitTest(p.x(), p.y());
    if (area == ccHitNext || area == ccHitPrev) return;
    TArrowImage *arrow = ArrowAfterLoad == 1 ? ImageLeft : ImageRight;
    QCursor::setPos(arrow->mapToGlobal(arrow->rect().center()));
    arrow->show();
    arrow->raise();
}

} // namespace ostra
