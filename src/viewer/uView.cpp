/*
 * Builds the main window and runs its life outside the picture pipeline. The constructor creates
 * the widgets, timers and navigation menu, registers the window endpoint so other processes can
 * send it messages, and then reads the settings. The first activation, or the first showing when
 * no activation arrives, opens the start file either through a list file or directly. Messages
 * from other processes come in through HandleWindowMessage: a copy-data hand-off opens a new file
 * under an 800 ms guard, and the host close and the close message queue a close. The open and
 * navigate entry points only record the current file, the title and a trace.
 */
#include "viewer/uView.h"

#include "common/AppGlobals.h"
#include "common/BackgroundWorker.h"
#include "common/uQuellMirelLib.h"
#include "settings/rkQuickIni.h"
#include "viewer/uViewArchive.h"
#include "viewer/uViewHandOff.h"
#include "viewer/uViewListFile.h"
#include "viewer/uViewTrace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace ostra {

namespace {

// The base of the window title; OpenPath and OpenByName append it after the file name.
const QString kDisplayName = QStringLiteral("Ostra看图");

// "dir/name" -> ("dir/", "name"); a name without a folder keeps an empty folder.
void SplitFolderAndName(const QString &path, QString &folder, QString &name)
{
    // lastIndexOf gives -1 when there is no slash, so the folder is left(0), which is empty, and
    // the name is the whole path. For "a/b/c.jpg" the slash is at 3, giving "a/b/" and "c.jpg".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    folder = path.left(slash + 1);
    name = path.mid(slash + 1);
}

QRect PrimaryScreenRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The fallback size when there is no primary screen, so the centring in FormCreate still has
    // numbers to work from.
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TfmView::TfmView(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmView"));
    setWindowTitle(kDisplayName);
    // The components must exist before FormCreate, which reads the settings into them.
    CreateComponents();

    // The window class: other processes find this window by it (second starts, the host).
    endpoint_ = new TWindowEndpoint(this);
    // On success, host requests are sent from this endpoint's handle; on failure only a trace is
    // written.
    if (endpoint_->Register(QString::fromLatin1(kMainWindowClass),
                            [this](const EndpointMessage &m) { return HandleWindowMessage(m); }))
        SetHostRequestSender(endpoint_->Handle());
    else
        ViewTrace(QStringLiteral("endpoint-failed"));

    // Runs after the endpoint exists, so its host request and its "created" trace can use the
    // handle.
    FormCreate();
}

TfmView::~TfmView()
{
    // Clears the sender so that no later host request goes out from this window's handle.
    SetHostRequestSender(0);
}

WindowHandle TfmView::Handle() const { return endpoint_ ? endpoint_->Handle() : 0; }

void TfmView::CreateComponents()
{
    // The dark look of the viewer: the picture area and panels on near-black.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    pal.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    pal.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    setPalette(pal);
    setAutoFillBackground(true);

    PanelMain = new QWidget(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    auto *layout = new QVBoxLayout(PanelMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ScrollBoxView = new QScrollArea(PanelMain);
    ScrollBoxView->setObjectName(QStringLiteral("ScrollBoxView"));
    ScrollBoxView->setFrameShape(QFrame::NoFrame);
    ScrollBoxView->setPalette(pal);
    // Stretch 1 gives the scroll area all the spare height of PanelMain.
    layout->addWidget(ScrollBoxView, 1);
    PanelProperty = new QWidget(PanelMain);
    PanelProperty->setObjectName(QStringLiteral("PanelProperty"));
    // Stays hidden until FormCreate applies the ViewExif setting.
    PanelProperty->hide();
    setCentralWidget(PanelMain);

    TimerReceiveMsg = new QTimer(this);
    TimerReceiveMsg->setObjectName(QStringLiteral("TimerReceiveMsg"));
    // A repeating timer, which is why TimerReceiveMsgTimer stops it on its first timeout.
    TimerReceiveMsg->setInterval(kHandOffGuardMs);
    connect(TimerReceiveMsg, &QTimer::timeout, this, &TfmView::TimerReceiveMsgTimer);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each ScheduleDeferredAction restarts this single-shot timer, so calls that come within 80 ms
    // of each other give one timeout, with the last code kept.
    Timer1->setInterval(80);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfmView::Timer1Timer);

    PopupMenuView = new QMenu(this);
    PopupMenuView->setObjectName(QStringLiteral("PopupMenuView"));
    const auto addItem = [this](QAction *&item, const char *name, const QString &text) {
        item = new QAction(text, this);
        item->setObjectName(QString::fromLatin1(name));
        PopupMenuView->addAction(item);
        addAction(item); // shortcuts work while the menu is closed
    };
    addItem(NScrPrevImage, "NScrPrevImage", QStringLiteral("上一张"));
    addItem(NScrNextImage, "NScrNextImage", QStringLiteral("下一张"));
    addItem(NCycView, "NCycView", QStringLiteral("循环浏览"));
    addItem(NKeepScale, "NKeepScale", QStringLiteral("保持缩放比例"));
    addItem(MenuTop, "MenuTop", QStringLiteral("总在最前"));
    NCycView->setCheckable(true);
    NKeepScale->setCheckable(true);
    MenuTop->setCheckable(true);
    // The tags match the direction each item passes to Navigate: 1 for previous, 2 for next.
    NScrPrevImage->setProperty("tag", 1);
    NScrNextImage->setProperty("tag", 2);
    connect(NScrPrevImage, &QAction::triggered, this, [this] { Navigate(1); });
    connect(NScrNextImage, &QAction::triggered, this, [this] { Navigate(2); });
    connect(MenuTop, &QAction::triggered, this, [this] { MenuTopClick(); });
    // Right clicks then emit customContextMenuRequested with widget coordinates, which mapToGlobal
    // turns into the screen point popup needs.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenuView->popup(mapToGlobal(p)); });
}

void TfmView::FormCreate()
{
    // 1. Shortcuts of the scroll-navigation items.
    NScrPrevImage->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    NScrNextImage->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));

    // 2. The two workers; the loading work connects their events.
    bgLoader = new TBackgroundWorker(this);
    bgShowImage = new TBackgroundWorker(this);

    // 8. The browsing list starts empty.
    FileList().clear();

    // 9. Settings, in this order, from one object.
    {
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
        // The default centres the window on the primary screen. For example, on 1920x1080 with the
        // design size 931x570, Left is (1920-931)/2 = 494 and Top is (1080-570)/2 = 255.
        SavedLeft = ini.ReadInteger("Mirel", "Left", (screen.width() - SavedWidth) / 2);
        SavedTop = ini.ReadInteger("Mirel", "Top", (screen.height() - SavedHeight) / 2);
        // A maximised start skips the saved bounds here; step 12 maximises instead, and
        // changeEvent applies the Saved values on a later restore.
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
    // Only for an archiver start on a single picture (no list file) with a known host window; the
    // host's answer is only traced.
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
    // activated_ is set inside FormActivate, so only the first activation runs it.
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
            if (!activated_) FormActivate();
        });
}

void TfmView::FormActivate()
{
    // Set first, so a later activation event or the deferred showing call cannot run this a second
    // time.
    activated_ = true;
    // 1. Dropped files are accepted from now on.
    setAcceptDrops(true);
    // 2.
    if (TopOnActivate) {
        MenuTop->setChecked(true);
        SetAlwaysOnTop(true);
    }
    StartupState &st = Startup();
    // 3.
    if (st.StartFileName.isEmpty()) {
        ShowEmptyState();
        return;
    }
    // 4. List mode: the start file is named relative to the archive folder.
    if (!st.ConfigPath.isEmpty()) {
        QString folder, name;
        // The start file is split into ArchiveFolder and a bare name; OpenByName later joins the
        // two back into currentFile_.
        SplitFolderAndName(st.StartFileName, folder, name);
        st.ArchiveFolder = folder;
        st.StartFileName = name;
        ReadListFile();
        // With an empty list, control falls through to step 6, which opens the bare name because
        // StartFileName was rewritten above.
        if (!FileList().isEmpty()) {
            OpenByName(st.StartFileName);
            return;
        }
    }
    // 5. Names are never shortened here, so there is no short path to expand.
    // 6.
    OpenPath(st.StartFileName, false);
}

void TfmView::ReadListFile()
{
    StartupState &st = Startup();
    // The qualified name calls the free list-file reader, not this member.
    const TListFile list = ostra::ReadListFile(st.ConfigPath);
    FileList() = list.Files;
    FileIndex() = list.FileIndex;
    // The host window from the list file replaces any value that was set before.
    st.HostWindow = list.HostWindow;
    ViewTrace(QStringLiteral("list %1 %2 %3").arg(list.Files.size()).arg(list.FileIndex).arg(list.HostWindow));
    // The one-time hint about stepping through an archive is offered by the tips work.
}

int32_t TfmView::HandleWindowMessage(const EndpointMessage &m)
{
    // Any other message is answered with 0.
    if (m.Msg == WM_COPYDATA) return WMCopyData(m);
    if (m.Msg == WM_OSTRA_CLOSE) {
        ViewTrace(QStringLiteral("close-message"));
        // Queued, so the reply reaches the sender before closeEvent and its save prompt run.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return 0;
    }
    return 0;
}

int32_t TfmView::WMCopyData(const EndpointMessage &m)
{
    // 1 acknowledges the message; only a refusal answers 0.
    int32_t result = 1;
    // A hand-off within 800 ms of the previous one is acknowledged and dropped.
    if (receiveBusy_) {
        ViewTrace(QStringLiteral("handoff-dropped"));
        return result;
    }
    receiveBusy_ = true;
    try {
        StartupState &st = Startup();
        if (m.DataKind == kCopyDataHostClose) {
            // Honoured only for an archiver start, and only when WParam names the same host window
            // that started this one.
            if (st.FromArchiver == 1 && st.HostWindow != 0 && m.WParam == st.HostWindow) {
                ViewTrace(QStringLiteral("host-close"));
                // Closing runs the save prompt; answer the host first.
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            }
        } else if (m.DataKind == kCopyDataHandOff) {
            const auto record = DecodeHandOffRecord(m.Data);
            // Refused while there are unsaved changes, while a file dialog is open, or when the
            // record fails to decode.
            if (PictureModified || OpenDialogShowing || SaveDialogShowing || !record) {
                ViewTrace(QStringLiteral("handoff-refused"));
                result = 0;
            } else {
                // With an empty file name nothing is opened, but the window is still brought to
                // the front.
                if (!record->FileName.isEmpty()) {
                    st.FromArchiver = record->FromArchiver;
                    // A list-mode hand-off replaces ConfigPath and takes the host window from the
                    // list file; if the list is empty, nothing is opened.
                    if (!record->ConfigPath.isEmpty()) {
                        st.ConfigPath = record->ConfigPath;
                        st.HostGone = false;
                        QString folder, name;
                        SplitFolderAndName(record->FileName, folder, name);
                        st.ArchiveFolder = folder;
                        st.StartFileName = name;
                        ReadListFile();
                        if (!FileList().isEmpty()) OpenByName(name);
                    } else {
                        st.HostWindow = record->HostWindow;
                        OpenPath(record->FileName, true);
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
        // Any exception still acknowledges with 1, and the guard below still starts.
        result = 1;
    }
    // The guard always runs out, also after a refusal, so later hand-offs get through.
    TimerReceiveMsg->start();
    return result;
}

void TfmView::TimerReceiveMsgTimer()
{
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
    // Cancel keeps the window open; closing stops here.
    if (AskSaveChanges() == kIdCancel) {
        event->ignore();
        return;
    }
    AppClosing = true;
    hide();
    // The shell notifications and the tips window are stopped by their own units.
    if (bgLoader && bgLoader->IsWorking()) {
        // DecodeAbort is set before the cancel request, and WaitFor is called before the close is
        // accepted.
        DecodeAbort = true;
        bgLoader->CancelWorkerAsync();
        bgLoader->WaitFor(false);
    }
    ViewTrace(QStringLiteral("closed"));
    event->accept();
    // Ends the event loop; the header leaves saving the settings and releasing resources to the
    // code after the loop.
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
            if (windowState() != Qt::WindowNoState) return;
            move(SavedLeft, SavedTop);
            resize(SavedWidth, SavedHeight);
            ScheduleDeferredAction(7);
        });
    }
}

void TfmView::SaveWindowSettings()
{
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteBool("Mirel", "ViewExif", !PanelProperty->isHidden());
    // Maximised, minimised and full screen all count as Maxed. A window closed while minimised is
    // therefore stored as Maxed and opens maximised next time, with the bounds of the last normal
    // save.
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
    delete bgLoader;
    bgLoader = nullptr;
    delete bgShowImage;
    bgShowImage = nullptr;
    FileList().clear();
}

void TfmView::MenuTopClick()
{
    // Saved on every click, so the next start turns MenuTop on at its first activation through
    // bTop.
    SetAlwaysOnTop(MenuTop->isChecked());
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteBool("Mirel", "bTop", MenuTop->isChecked());
}

void TfmView::SetAlwaysOnTop(bool on)
{
    // Changing the flag on a visible widget hides it and can move it, so the bounds are saved, put
    // back, and the window is shown again.
    const QRect bounds = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(bounds);
    show(); // changing the flag hides the window
}

// ---- picture pipeline entry points: minimal until the loading work fills them ----

void TfmView::OpenPath(const QString &path, bool bringToFront)
{
    ViewTrace(QStringLiteral("open-path %1").arg(path));
    currentFile_ = path;
    // The title uses only the file's name: "/p/a.jpg" gives "a.jpg - " followed by the display
    // name.
    setWindowTitle(path.isEmpty() ? kDisplayName : QFileInfo(path).fileName() + QStringLiteral(" - ") + kDisplayName);
    if (bringToFront) BringToFront();
}

void TfmView::OpenByName(const QString &name)
{
    ViewTrace(QStringLiteral("open-name %1").arg(name));
    // An exact match; an unknown name leaves FileIndex unchanged, but currentFile_ and the title
    // are still set.
    const qsizetype i = FileList().indexOf(name);
    if (i >= 0) FileIndex() = static_cast<int32_t>(i);
    currentFile_ = Startup().ArchiveFolder + name;
    setWindowTitle(name + QStringLiteral(" - ") + kDisplayName);
}

void TfmView::ShowEmptyState() { ViewTrace(QStringLiteral("empty")); }

// Nothing can be modified before the picture commands exist; the prompt arrives with them.
int TfmView::AskSaveChanges() { return kIdNo; }

void TfmView::Navigate(int direction) { ViewTrace(QStringLiteral("navigate %1").arg(direction)); }

void TfmView::ScheduleDeferredAction(int code)
{
    // A newer code overwrites any pending one before Timer1 restarts.
    deferredAction_ = code;
    Timer1->start();
}

void TfmView::Timer1Timer() { Timer1->stop(); }

void TfmView::ScrollBoxViewResize() {}

} // namespace ostra
