/*
 * Runs the main viewer window's lifecycle. CreateComponents builds the picture area, its overlays,
 * timers and null plug-in units, CreateMenu hands the menus and input to the input unit, and
 * FormCreate wires the two background workers, the banner, the view control's callbacks and the
 * saved settings. The first activation, or the first showing when no activation arrives, opens the
 * start file, either through the archive list in list mode or by its path. Other processes reach
 * the window through the registered endpoint: hand-offs and close requests arrive as messages, and
 * a guard timer drops hand-offs that overlap. All deferred actions share one code slot that a
 * single-shot timer runs.
 */
#include "viewer/window/uView.h"
#include "viewer/folderlist/uViewShellNotify.h"
#include "shell/uOstraShellNotify.h"

#include "banner/BannerSinkAdapter.h"
#include "banner/uViewBanner.h"
#include "common/AppGlobals.h"
#include "common/BackgroundWorker.h"
#include "common/uQuellMirelLib.h"
#include "settings/rkQuickIni.h"
#include "viewer/view/ImageCC.h"
#include "viewer/view/ImageCCCursors.h"
#include "viewer/folderlist/uQuellShellCtrls.h"
#include "viewer/folderlist/uQuellShellCtrlsFileList.h"
#include "viewer/window/uViewArchive.h"
#include "viewer/window/uViewArt.h"
#include "slideshow/uSlideShowInstall.h"
#include "viewer/commands/uViewCommands.h"
#include "viewer/exif/uViewExifHost.h"
#include "viewer/window/uViewHandOff.h"
#include "viewer/input/uViewInput.h"
#include "viewer/window/uViewListFile.h"
#include "viewer/window/uViewNavigate.h"
#include "viewer/window/uViewTitle.h"
#include "viewer/window/uViewTrace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace ostra {

namespace {

// "dir/name" -> ("dir/", "name"); a name without a folder keeps an empty folder.
void SplitFolderAndName(const QString &path, QString &folder, QString &name)
{
    // lastIndexOf gives -1 when there is no slash, so slash + 1 is 0: the folder comes out empty
    // and the name is the whole path. For "a/b/c.jpg", slash is 3, giving "a/b/" and "c.jpg".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    folder = path.left(slash + 1);
    name = path.mid(slash + 1);
}

QRect PrimaryScreenRect()
{
    // primaryScreen can be null when no screen is attached. The fixed fallback rectangle still
    // gives FormCreate a size to centre the window on.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// The order matters. CreateComponents makes the widgets and menu actions that FormCreate
// dereferences, and the endpoint is registered before FormCreate so that a host request sent there
// has a sender.
TfmView::TfmView(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmView"));
    setWindowTitle(kDisplayName);
    CreateComponents();

    // The window class: other processes find this window by it (second starts, the host).
    endpoint_ = new TWindowEndpoint(this);
    // If registration fails, only a trace records it and the window is still built. Other
    // processes cannot find it by the class name.
    if (endpoint_->Register(QString::fromLatin1(kMainWindowClass),
                            [this](const EndpointMessage &m) { return HandleWindowMessage(m); }))
        SetHostRequestSender(endpoint_->Handle());
    else
        ViewTrace(QStringLiteral("endpoint-failed"));

    FormCreate();
    Commands = new TViewCommands(*this); // a child of the window
}

TfmView::~TfmView()
{
    // Cleared first, so that no host request goes out through this window's endpoint while it is
    // torn down.
    SetHostRequestSender(0);
    // The workers' threads use this window: they end before its members go.
    StopLoader();
    StopListBuilder();
    // The workers are deleted only after StopLoader and StopListBuilder have returned, so their
    // threads are no longer running window code.
    delete bgLoader;
    bgLoader = nullptr;
    delete bgShowImage;
    bgShowImage = nullptr;
    // The banner's drawing threads call back into this window; the banner waits for them.
    delete frmViewBanner;
    frmViewBanner = nullptr;
    // Helpers that filter the window's events go while it is still whole: the widgets' own
    // teardown (hiding, deactivation) sends events after this body ends.
    delete Input;
    Input = nullptr;
    delete Commands;
    Commands = nullptr;
}

// The handle is 0 when there is no endpoint object.
WindowHandle TfmView::Handle() const { return endpoint_ ? endpoint_->Handle() : 0; }

void TfmView::CreateComponents()
{
    // The dark look of the viewer: the picture area and panels on near-black.
    const QColor dark(0x1b, 0x1b, 0x1d);
    // The same palette is given to ScrollBoxView below, so the area around the picture matches the
    // window.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, dark);
    pal.setColor(QPalette::Base, dark);
    pal.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    setPalette(pal);
    setAutoFillBackground(true);

    PanelMain = new QWidget(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    auto *layout = new QVBoxLayout(PanelMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    layout->addLayout(row, 1);

    ScrollBoxView = new QWidget(PanelMain);
    ScrollBoxView->setObjectName(QStringLiteral("ScrollBoxView"));
    ScrollBoxView->setPalette(pal);
    ScrollBoxView->setAutoFillBackground(true);
    // The 1x1 minimum stops the layout from shrinking the box to nothing. ScrollBoxViewResize
    // copies this size to ImageCC1, so the view control always gets an area.
    ScrollBoxView->setMinimumSize(1, 1);
    // ScrollBoxView has no layout of its own. Its resize events reach eventFilter, which places
    // ImageCC1, the counter plate and the arrows by hand.
    ScrollBoxView->installEventFilter(this);
    row->addWidget(ScrollBoxView, 1);

    ImageCC1 = new TImageCC(ScrollBoxView);
    ImageCC1->setObjectName(QStringLiteral("ImageCC1"));
    ImageCC1->SetBackgroundColor(dark);

    ImgInfoBg = new TInfoPlate(ScrollBoxView);
    ImgInfoBg->setObjectName(QStringLiteral("ImgInfoBg"));
    // Only a first size. ScrollBoxViewResize sets the real geometry from the counter text.
    ImgInfoBg->resize(120, 30);
    ImgInfoBg->hide();
    ImgInfo = new QLabel(ScrollBoxView);
    ImgInfo->setObjectName(QStringLiteral("ImgInfo"));
    ImgInfo->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the label to the view control underneath, so clicks on the counter
    // still reach the picture.
    ImgInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImgInfo->setAttribute(Qt::WA_TranslucentBackground);
    QFont counterFont = ImgInfo->font();
    counterFont.setPixelSize(14);
    counterFont.setBold(true);
    ImgInfo->setFont(counterFont);
    ImgInfo->setStyleSheet(QStringLiteral("color: #f2f2f2; background: transparent;"));
    ImgInfo->setText(CounterText(0, 0));
    ImgInfo->hide();

    // Tag is the value the arrow's click hands to Navigate (see the loop in FormCreate): 1 for the
    // left arrow, 2 for the right.
    ImageLeft = new TArrowImage(-1, ScrollBoxView);
    ImageLeft->setObjectName(QStringLiteral("ImageLeft"));
    ImageLeft->Tag = 1;
    ImageLeft->hide();
    ImageRight = new TArrowImage(1, ScrollBoxView);
    ImageRight->setObjectName(QStringLiteral("ImageRight"));
    ImageRight->Tag = 2;
    ImageRight->hide();

    // A fixed 260-pixel side panel. The ViewExif setting decides whether it shows, and
    // SaveWindowSettings writes its visibility back.
    PanelProperty = new QWidget(PanelMain);
    PanelProperty->setObjectName(QStringLiteral("PanelProperty"));
    PanelProperty->setFixedWidth(260);
    PanelProperty->hide();
    row->addWidget(PanelProperty);
    setCentralWidget(PanelMain);

    TimerReceiveMsg = new QTimer(this);
    TimerReceiveMsg->setObjectName(QStringLiteral("TimerReceiveMsg"));
    // This timer repeats, so TimerReceiveMsgTimer stops it itself. It runs once per hand-off and
    // then clears the guard.
    TimerReceiveMsg->setInterval(kHandOffGuardMs);
    connect(TimerReceiveMsg, &QTimer::timeout, this, &TfmView::TimerReceiveMsgTimer);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kDeferredActionMs);
    // Single-shot. ScheduleDeferredAction restarts it, so a second request within the interval
    // replaces the pending code and postpones the run.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfmView::Timer1Timer);

    // Restarted on each counter showing; the first timeout hides the plate and the label.
    TimerPicInfo = new QTimer(this);
    TimerPicInfo->setObjectName(QStringLiteral("TimerPicInfo"));
    TimerPicInfo->setInterval(kCounterOverlayMs);
    connect(TimerPicInfo, &QTimer::timeout, this, &TfmView::TimerPicInfoTimer);

    // Every plug-in starts as a null unit, so flash_, player_, exif_ and tips_ are never empty.
    // The Set* methods swap them only for non-null replacements.
    flash_ = std::make_unique<TNullFlashFrame>();
    player_ = std::make_unique<TNullFramePlayer>();
    exif_ = std::make_unique<TNullExifPanel>();
    tips_ = std::make_unique<TNullTipsWindow>();
    watch_ = std::make_unique<TShellFolderWatch>(
        [this](int k, const QString &p, const QString &n) { FolderChanged(k, p, n); },
        [this] { // reports were lost: the folder is listed again around the picture on show
            // The re-listing is skipped in list mode, where the list comes from the list file, and
            // when no picture is current.
            if (!Startup().ConfigPath.isEmpty() || CurrentFile().isEmpty()) return;
            PendingPath = CurrentFile();
            StartListBuilder(lbmFile, true);
        },
        ShellNotify());

    // CreateMenu must run before FormCreate, which sets shortcuts on the menu actions. The EXIF
    // panel and slideshow come after the menus.
    CreateMenu();
    InstallExifPanel(*this); // after the menus: the panel takes their EXIF items
    InstallSlideShow(*this);
}

void TfmView::CreateMenu()
{
    // The menus, their shortcuts and the window's key, wheel and mouse input.
    Input = new TViewInput(*this);
}

void TfmView::FormCreate()
{
    // 1. Shortcuts of the scroll-navigation items.
    NScrPrevImage->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    NScrNextImage->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));

    // 2. The two workers.
    bgLoader = new TBackgroundWorker(this);
    // The workers call back into the window through these lambdas. This is why the destructor
    // stops them before deleting anything they use.
    bgLoader->OnWork = [this](TBackgroundWorker *w) { BackgroundWorkerWork(w); };
    bgLoader->OnWorkFeedback = [this](TBackgroundWorker *, int32_t, int32_t value) {
        BackgroundWorkerWorkFeedback(value);
    };
    bgLoader->OnWorkComplete = [this](TBackgroundWorker *, bool cancelled) {
        BackgroundWorkerWorkComplete(cancelled);
    };
    bgShowImage = new TBackgroundWorker(this);
    bgShowImage->OnWork = [this](TBackgroundWorker *w) { bgShowImageWork(w); };
    bgShowImage->OnWorkFeedback = [this](TBackgroundWorker *, int32_t, int32_t) { bgShowImageWorkFeedback(); };
    bgShowImage->OnWorkComplete = [this](TBackgroundWorker *, bool) { bgShowImageWorkComplete(); };

    // 4. The cursors crPrev, crNext and crHandMove are drawn by the view control's cursor unit.

    // 5. The banner at the bottom of the main panel.
    frmViewBanner = new TfrmViewBanner(this, PanelMain);
    // The main layout's first row takes the stretch, so the banner added here sits below the
    // picture row.
    PanelMain->layout()->addWidget(frmViewBanner);
    bannerSink_ = std::make_unique<TBannerSinkAdapter>(*frmViewBanner);

    // 6. The view control's events.
    ImageCC1->ReLoadPic = [this](TImageCC *) { ImageCC1ReLoadPic(); };
    ImageCC1->OnGetCursor = [this](int area) { return ImageCC1GetCursor(area); };
    ImageCC1->OnMouseLeave = [this](TImageCC *) { ImageCC1MouseLeave(); };
    ImageCC1->OnViewStyleChanged = [this](TImageCC *) { ViewStyleChanged(); };
    ImageCC1->OnResize = [this](TImageCC *) { UpdateTitleAndCounter(); };
    ImageCC1->OnClick = [this](TImageCC *) { ImageCC1Click(); };
    ImageCC1->OnMouseUp = [this](TImageCC *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        lastMouseUp_ = QPoint(x, y);
    };
    ImageCC1->OnMouseMove = [this](TImageCC *, Qt::MouseButton, Qt::KeyboardModifiers mods, int x, int y) {
        // While any button or modifier is held, for example during a drag-scroll, the arrows are
        // hidden instead of being tracked.
        if (QGuiApplication::mouseButtons() != Qt::NoButton || mods != Qt::NoModifier) HideArrows();
        else ImageCC1MouseMove(x, y);
    };
    // Dragging the picture scrolls it rather than selecting.
    ImageCC1->MoveStyle = ccmsScroll;
    Input->TakeViewEvents();
    // Both arrows share these handlers. Leaving an arrow hides the arrows only when the cursor is
    // no longer over the view control, so moving from an arrow back onto the picture keeps them.
    for (TArrowImage *arrow : {ImageLeft, ImageRight}) {
        arrow->OnClick = [this](TArrowImage *a) { Navigate(a->Tag); };
        arrow->OnMouseLeave = [this](TArrowImage *) {
            if (!ImageCC1->rect().contains(ImageCC1->mapFromGlobal(QCursor::pos()))) HideArrows();
        };
    }
    // Called once so that the menus match the view control's initial style before any picture
    // loads.
    ViewStyleChanged();

    // 8. The browsing list starts empty; the folder list shows files, hidden ones too.
    list_.Clear();
    shellList_ = std::make_unique<TMyQuellShellList>();
    // The folder list lists files but not subfolders, hidden files included.
    shellList_->SetObjectTypes(otNonFolders | otHidden);

    // 9. Settings, in this order, from one object.
    {
        // One ini object reads all the values in order; it is released when the block ends.
        TrkQuickIni ini(GetSettingsFileName(), true);
        WheelAct = ini.ReadInteger("Common", "WheelAct", 0);
        DblAct = ini.ReadInteger("Common", "DblAct", 1);
        NCycView->setChecked(ini.ReadBool("Browser", "Cycview", true));
        NKeepScale->setChecked(ini.ReadBool("Browser", "KeepScale", false));
        PanelProperty->setVisible(ini.ReadBool("Mirel", "ViewExif", false));
        Maxed = ini.ReadBool("Mirel", "Maxed", false);
        SavedWidth = ini.ReadInteger("Mirel", "Width", kDesignClientWidth);
        SavedHeight = ini.ReadInteger("Mirel", "Height", kDesignClientHeight);
        const QRect screen = PrimaryScreenRect();
        // The defaults centre the saved size on the primary screen. On a 1920x1080 screen with
        // 931x570, left is (1920-931)/2 = 494 and top is (1080-570)/2 = 255.
        SavedLeft = ini.ReadInteger("Mirel", "Left", (screen.width() - SavedWidth) / 2);
        SavedTop = ini.ReadInteger("Mirel", "Top", (screen.height() - SavedHeight) / 2);
        // A maximised window is not moved. The saved bounds stay for changeEvent to restore later.
        if (!Maxed) {
            move(SavedLeft, SavedTop);
            resize(SavedWidth, SavedHeight);
        }
        Quality = ini.ReadInteger("Mirel", "Quality", 3);
        TopOnActivate = ini.ReadBool("Mirel", "bTop", false);
    }

    // 10. Not in full screen to begin with.
    FullScreen = false;

    // 11. A host that started us on a single picture learns our window.
    StartupState &st = Startup();
    // The host is told only when the window was started from the archiver on a single picture: no
    // list file, and a known host window.
    if (st.FromArchiver == 1 && st.ConfigPath.isEmpty() && st.HostWindow != 0) {
        const int r = SendHostRequest(kHostRequestFetch, 0, st.StartFileName);
        ViewTrace(QStringLiteral("host-request 1 0 %1 -> %2").arg(st.StartFileName).arg(r));
    }

    // 12.
    if (Maxed)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        ScrollBoxViewResize();
    ViewTrace(QStringLiteral("created %1").arg(Handle()));
}

bool TfmView::event(QEvent *event)
{
    // activated_ makes FormActivate run only once; later activations just pass through to the base
    // class.
    if (event->type() == QEvent::WindowActivate && !activated_) FormActivate();
    return QMainWindow::event(event);
}

void TfmView::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Without a window manager a window may never be activated; the first showing then stands
    // in for the first activation.
    if (!activated_)
        QTimer::singleShot(0, this, [this] {
            // Checked again, because a real activation may have run FormActivate between the
            // scheduling and this call.
            if (!activated_) FormActivate();
        });
}

void TfmView::FormActivate()
{
    // Set first, so that neither the event path nor the timer path runs the start-up twice.
    activated_ = true;
    // 1. Dropped files are accepted from now on.
    setAcceptDrops(true);
    // 2.
    if (TopOnActivate) {
        // Checking MenuTop keeps the menu item in step with the flag that SetAlwaysOnTop applies.
        MenuTop->setChecked(true);
        SetAlwaysOnTop(true);
    }
    StartupState &st = Startup();
    // 3.
    if (st.StartFileName.isEmpty()) {
        // With no start file, the open dialog is deferred through Timer1 instead of being opened
        // inside the activation.
        ShowEmptyState();
        return;
    }
    // 4. List mode: the start file is named relative to the archive folder.
    if (!st.ConfigPath.isEmpty()) {
        QString folder, name;
        SplitFolderAndName(st.StartFileName, folder, name);
        st.ArchiveFolder = folder;
        st.StartFileName = name;
        ReadListFile();
        // An empty list, whether from a missing or an invalid list file, falls through to opening
        // by path.
        if (!list_.IsEmpty()) {
            OpenByName(st.StartFileName);
            return;
        }
        // Without a valid list, list mode is not used: the picture opens by its full path.
        st.ConfigPath.clear();
        // The full path is rebuilt from the split parts, as "dir/" + "name".
        st.StartFileName = folder + name;
    }
    // 5. Names are never shortened here, so there is no short path to expand.
    // 6.
    OpenPath(st.StartFileName, false);
}

void TfmView::ReadListFile()
{
    StartupState &st = Startup();
    // The file is read before the workers are stopped. The stop comes before list_ changes,
    // because both workers read it.
    const TListFile list = ostra::ReadListFile(st.ConfigPath);
    // The workers read the list: they stop before it changes.
    StopListBuilder();
    StopLoader();
    list_.Assign(list.Files, list.FileIndex);
    st.HostWindow = list.HostWindow;
    ViewTrace(QStringLiteral("list %1 %2 %3").arg(list.Files.size()).arg(list.FileIndex).arg(list.HostWindow));
    // The tips appear only for a list file that parsed as valid.
    if (list.Valid) tips_->ShowTipsOnce(list.Files);
}

int32_t TfmView::HandleWindowMessage(const EndpointMessage &m)
{
    // Every message returns 0 except copy-data.
    if (m.Msg == WM_COPYDATA) return WMCopyData(m);
    if (m.Msg == WM_OSTRA_CLOSE) {
        ViewTrace(QStringLiteral("close-message"));
        // Queued, so the close and its save prompt run after this handler has returned to the
        // sender.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return 0;
    }
    return 0;
}

int32_t TfmView::WMCopyData(const EndpointMessage &m)
{
    // 1 acknowledges the message. Only a refused hand-off sets 0.
    int32_t result = 1;
    // A hand-off within 800 ms of the previous one is acknowledged and dropped.
    if (receiveBusy_) {
        ViewTrace(QStringLiteral("handoff-dropped"));
        return result;
    }
    // Set before any work. Only TimerReceiveMsgTimer clears it, one guard interval after this
    // message.
    receiveBusy_ = true;
    try {
        StartupState &st = Startup();
        if (m.DataKind == kCopyDataHostClose) {
            // The close is obeyed only from the host this window was started by: the message's
            // WParam must equal the stored host window.
            if (st.FromArchiver == 1 && st.HostWindow != 0 && m.WParam == st.HostWindow) {
                ViewTrace(QStringLiteral("host-close"));
                // Closing runs the save prompt; answer the host first.
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            }
        } else if (m.DataKind == kCopyDataHandOff) {
            const auto record = DecodeHandOffRecord(m.Data);
            // Refused while the picture has unsaved changes, while a file dialog is open, or when
            // the record could not be decoded.
            if (PictureModified || OpenDialogShowing || SaveDialogShowing || !record) {
                ViewTrace(QStringLiteral("handoff-refused"));
                result = 0;
            } else {
                // A record with an empty file name opens nothing but still brings the window to
                // the front.
                if (!record->FileName.isEmpty()) {
                    st.FromArchiver = record->FromArchiver;
                    if (!record->ConfigPath.isEmpty()) {
                        st.ConfigPath = record->ConfigPath;
                        st.HostGone = false;
                        QString folder, name;
                        SplitFolderAndName(record->FileName, folder, name);
                        st.ArchiveFolder = folder;
                        st.StartFileName = name;
                        ReadListFile();
                        // When the list turns out empty, nothing is opened in list mode.
                        if (!list_.IsEmpty()) OpenByName(name);
                    } else {
                        st.HostWindow = record->HostWindow;
                        OpenPath(record->FileName, true);
                        // After a direct open, a host-started single picture reports the opened
                        // file to its host.
                        if (st.FromArchiver == 1 && st.ConfigPath.isEmpty() && st.HostWindow != 0) {
                            const int r = SendHostRequest(kHostRequestOpened, 0, record->FileName);
                            ViewTrace(QStringLiteral("host-request 2 0 %1 -> %2").arg(record->FileName).arg(r));
                        }
                    }
                }
                BringToFront();
            }
        }
    } catch (...) {
        // An exception during handling is still acknowledged to the sender, and the guard below is
        // started all the same.
        result = 1;
    }
    // The guard always runs out, also after a refusal, so later hand-offs get through.
    TimerReceiveMsg->start();
    return result;
}

void TfmView::TimerReceiveMsgTimer()
{
    // Stopped here because the timer repeats. Clearing the flag ends the guard.
    TimerReceiveMsg->stop();
    receiveBusy_ = false;
}

void TfmView::BringToFront()
{
    // The desktop decides about focus; ask for it the way a restore and a click would.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (QWindow *w = windowHandle()) w->requestActivate();
}

void TfmView::closeEvent(QCloseEvent *event)
{
    // Cancel in the save prompt keeps the window open and the close event ignored.
    if (AskSaveChanges() == kIdCancel) {
        event->ignore();
        return;
    }
    AppClosing = true;
    hide();
    watch_->SetActive(false);
    tips_->CloseTips();
    StopLoader();
    ViewTrace(QStringLiteral("closed"));
    event->accept();
    // Ending the event loop here hands over to the code after the loop, which per the header saves
    // the window settings and frees resources.
    QCoreApplication::quit();
}

void TfmView::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto *e = static_cast<QWindowStateChangeEvent *>(event);
    // Restoring from maximised puts the window back at the bounds it had before.
    if ((e->oldState() & Qt::WindowMaximized) && windowState() == Qt::WindowNoState && !FullScreen) {
        QTimer::singleShot(0, this, [this] {
            // The restore runs queued, so the state is checked again; a maximise that came in
            // between wins.
            if (windowState() != Qt::WindowNoState) return;
            move(SavedLeft, SavedTop);
            resize(SavedWidth, SavedHeight);
            // Code 7 falls into the default case of Timer1Timer and does nothing. Scheduling it
            // still replaces any action that was pending.
            ScheduleDeferredAction(7);
        });
    }
}

void TfmView::SaveWindowSettings()
{
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteBool("Mirel", "ViewExif", !PanelProperty->isHidden());
    // Minimised and full-screen count as maxed too. The bounds are written only from the normal
    // state, so the stored bounds are always the last normal ones.
    const bool maxed = (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) != 0;
    ini.WriteBool("Mirel", "Maxed", maxed);
    if (!maxed) {
        ini.WriteInteger("Mirel", "Width", width());
        ini.WriteInteger("Mirel", "Height", height());
        ini.WriteInteger("Mirel", "Left", x());
        ini.WriteInteger("Mirel", "Top", y());
    }
    ini.WriteInteger("Mirel", "Quality", Quality);
}

void TfmView::ReleaseResources()
{
    // Runs after the message loop. Only the list builder is stopped here, before the workers and
    // lists are freed.
    StopListBuilder();
    delete bgLoader;
    bgLoader = nullptr;
    delete bgShowImage;
    bgShowImage = nullptr;
    shellList_.reset();
    list_.Clear();
}

void TfmView::MenuTopClick()
{
    SetAlwaysOnTop(MenuTop->isChecked());
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteBool("Mirel", "bTop", MenuTop->isChecked());
}

void TfmView::SetAlwaysOnTop(bool on)
{
    // Changing the window flag hides the window and can move it, so the bounds are taken first and
    // put back.
    const QRect bounds = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(bounds);
    show(); // changing the flag hides the window
}

void TfmView::ShowEmptyState()
{
    ViewTrace(QStringLiteral("empty"));
    ScheduleDeferredAction(daOpenDialog);
}

void TfmView::ScheduleDeferredAction(int code)
{
    // There is one slot: a second call before the timer fires overwrites the first code.
    deferredAction_ = code;
    Timer1->start();
}

void TfmView::Timer1Timer()
{
    Timer1->stop();
    // The slot is cleared before dispatch, so the action it runs may schedule another one.
    const int code = deferredAction_;
    deferredAction_ = 0;
    switch (code) {
    case daKeyAction:
        if (OnDeferredKey) OnDeferredKey();
        break;
    case daOpenDialog:
        ViewTrace(QStringLiteral("open-dialog"));
        if (Input->Handlers.MenuOpenClick) Input->Handlers.MenuOpenClick();
        break;
    case daWebPage:
        if (Input->Handlers.Ostra1Click) Input->Handlers.Ostra1Click();
        break;
    case daLeaveListMode:
        LeaveListMode();
        break;
    case daConnectClick:
        // Attaches the view control's click and mouse-up handlers again, the same as FormCreate's.
        ImageCC1->OnClick = [this](TImageCC *) { ImageCC1Click(); };
    ImageCC1->OnMouseUp = [this](TImageCC *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        lastMouseUp_ = QPoint(x, y);
    };
        break;
    default: // 7, after a restore: nothing further
        break;
    }
}

void TfmView::TimerPicInfoTimer()
{
    TimerPicInfo->stop();
    ImgInfoBg->hide();
    ImgInfo->hide();
}

void TfmView::ShowCounterOverlay()
{
    // The label text may have changed, so the plate width is worked out again before showing.
    ScrollBoxViewResize(); // the text may have grown
    ImgInfoBg->show();
    ImgInfoBg->raise();
    ImgInfo->show();
    ImgInfo->raise();
    // Restarting the timer makes the overlay stay for a full interval after its latest showing.
    TimerPicInfo->start();
}

void TfmView::ScrollBoxViewResize()
{
    const QSize box = ScrollBoxView->size();
    ImageCC1->setGeometry(0, 0, box.width(), box.height());

    const int textWidth = ImgInfo->fontMetrics().horizontalAdvance(ImgInfo->text());
    // The plate is at least 110 pixels wide, otherwise the text width plus 36. A 100-pixel text
    // gives 136x30; a 60-pixel text gives 110x30.
    const QSize overlay(std::max(110, textWidth + 36), 30);
    // In full screen with the banner showing, the banner's height is passed to CounterOverlayRect
    // as a reserve; otherwise 0.
    const int reserve = FullScreen && frmViewBanner && frmViewBanner->isVisible() ? frmViewBanner->height() : 0;
    const QRect plate = CounterOverlayRect(box, overlay, reserve);
    ImgInfoBg->setGeometry(plate);
    ImgInfo->setGeometry(CounterLabelRect(plate, 20));
    ImageLeft->setGeometry(LeftArrowRect(box));
    ImageRight->setGeometry(RightArrowRect(box));

    // The flash frame is fitted only while it is shown. A hidden frame keeps its old area until it
    // shows.
    if (flash_->IsShown()) {
        flash_->SetArea(ScrollBoxView->rect());
        flash_->FitToWindow();
    }
    tips_->Reposition();
}

bool TfmView::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the scroll box are handled here. Every event still goes on to the base
    // filter.
    if (watched == ScrollBoxView && event->type() == QEvent::Resize) ScrollBoxViewResize();
    return QMainWindow::eventFilter(watched, event);
}

bool TfmView::Busy() const
{
    // Null workers count as idle, which is the case after ReleaseResources has deleted them.
    return (bgLoader && bgLoader->IsWorking()) || (bgShowImage && bgShowImage->IsWorking());
}

void TfmView::SetFlashFrame(std::unique_ptr<IFlashFrame> frame)
{
    // A null argument is ignored, so the unit in place, at first the null unit, stays.
    if (frame) flash_ = std::move(frame);
}

void TfmView::SetFramePlayer(std::unique_ptr<IFramePlayer> player)
{
    if (player) player_ = std::move(player);
}

void TfmView::SetExifPanel(std::unique_ptr<IExifPanel> panel)
{
    if (panel) exif_ = std::move(panel);
}

void TfmView::SetTipsWindow(std::unique_ptr<ITipsWindow> tips)
{
    if (tips) tips_ = std::move(tips);
}

void TfmView::SetFolderWatch(std::unique_ptr<IFolderWatch> watch)
{
    if (!watch) return;
    StopListBuilder(); // the builder's thread uses the watch
    watch_ = std::move(watch);
}

} // namespace ostra
