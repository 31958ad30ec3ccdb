// TfmView: the main window. uView.cpp holds its creation, layout, first activation, closing, the
// window settings and the window messages that other processes send it; uViewLoad.cpp the
// picture pipeline (list builder, loader, decode step, completion); uViewNavigate.cpp
// navigation, clicks, arrow keys and arrows; uViewZoom.cpp the zoom commands; uViewTitle.cpp
// the texts; uViewDrop.cpp dropped files;
// uViewBannerHost.cpp what the banner asks of the window; uViewPrompt.cpp the save-changes
// prompt.
#pragma once
#include "banner/BannerHost.h"
#include "OstraFormats.h"
#include "platform/WindowEndpoint.h"
#include "viewer/view/ImageCCGeometry.h"
#include "viewer/folderlist/BrowseList.h"
#include "viewer/folderlist/uViewListBuild.h"
#include "viewer/window/uViewLoadJob.h"
#include "viewer/window/uViewParts.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QWidget;

namespace ostra {

class TBackgroundWorker;
class TImageCC;
class TArrowImage;
class TInfoPlate;
class TfrmViewBanner;
class TViewCommands;
class TBannerSinkAdapter;
class TMyQuellShellList;
class TViewInput;
class TViewMenus;
class IFolderWatch;

// The class name the window registers; a second start looks for it.
inline constexpr char kMainWindowClass[] = "OstraMirelCorvoYS.UnicodeClass";
inline constexpr int kDesignClientWidth = 931;
inline constexpr int kDesignClientHeight = 570;
inline constexpr int kHandOffGuardMs = 800;
inline constexpr int kDeferredActionMs = 80;
inline constexpr int kCounterOverlayMs = 4000;

// Answers of the save-changes prompt (message-box button codes).
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdCancel = 2;

inline const QString kSaveChangesQuestion = QStringLiteral("该图像已经修改，请确定是否保存或取消当前操作？");


class TfmView : public QMainWindow, public IBannerHost {
    Q_OBJECT
public:
    explicit TfmView(QWidget *parent = nullptr);
    ~TfmView() override;

    // The window's endpoint handle (0 when it could not register one).
    WindowHandle Handle() const;

    // After the message loop: the window settings, in their fixed order, then the lists and
    // workers are freed.
    void SaveWindowSettings();
    void ReleaseResources();

    // Window messages from other processes (WM_COPYDATA, the close message).
    int32_t HandleWindowMessage(const EndpointMessage &m);
    int32_t WMCopyData(const EndpointMessage &m);
    bool HandOffGuarded() const { return receiveBusy_; }

    // The browsing list: the pictures stepped through and the position in them. The slideshow
    // and the folder watch work on this one list.
    TBrowseList &BrowseList() { return list_; }
    const TBrowseList &BrowseList() const { return list_; }

    // Reads the list file ConfigPath into the browsing list and HostWindow.
    void ReadListFile();
    void BringToFront();

    // ---- opening ----
    // A picture path opens the file; any other path opens the folder before its last "/".
    void OpenPath(const QString &path, bool bringToFront);
    void OpenFile(const QString &path, bool bringToFront);
    void OpenFolder(const QString &folder);
    // List mode: the start picture by its name in the archive list.
    void OpenByName(const QString &name);
    void ShowEmptyState();
    void ReloadCurrent();
    // Stops the loader, moves the position to `index` and loads the picture there.
    void ShowEntry(int index);
    void RemoveEntry(int index);
    // The current file was deleted by another program: drop it and show the next one.
    void CurrentFileGone();
    // No entry is left: no picture, no name, " 0 / 0 ", an empty strip.
    void ShowEmptyList();
    // A change report of the watched folder (kind: 0 created, 1 deleted, 2 updated, 3 renamed).
    void FolderChanged(int kind, const QString &path, const QString &newPath);
    void LeaveListMode();

    // kIdYes, kIdNo or kIdCancel; callers stop on kIdCancel.
    int AskSaveChanges();
    // FILE COMMANDS: the save-as operation the prompt's Yes runs, with `proposed` as the
    // proposed name. Returns the saved name, or empty when the save was cancelled or failed.
    // Until the file commands provide it through SaveAsHandler nothing is saved.
    QString SaveAsForPrompt(const QString &proposed);
    std::function<QString(const QString &proposed)> SaveAsHandler;
    // The file commands (uViewCommands): menus, keys and the banner call their handlers.
    TViewCommands *Commands = nullptr;

    // ---- navigation and view commands ----
    // tBtnFirstImageClick with the sender's tag; true when a load was started.
    bool Navigate(int direction);
    void ImageCC1Click();
    void MenuUpClick(int tag); // arrow keys: scroll a large picture or navigate
    void NFitScreenClick(int tag); // zoom commands by menu tag 7..13
    void ApplyViewStyleToReduced();
    void ScheduleDeferredAction(int code);
    void ScrollBoxViewResize();
    void UpdateTitleAndCounter();
    void ShowCounterOverlay();

    // The key action remembered for deferred action 2. The other units' commands (the open
    // dialog of deferred action 3, the web page of 6, the file commands, the slideshow) are
    // the input unit's command handlers: Input->Handlers.
    std::function<void()> OnDeferredKey;

    // ---- state ----
    QString CurrentFile() const { return currentFile_; }
    int FrameIndex = 0;
    int FrameCount = 1;
    int SourceWidth = 0;
    int SourceHeight = 0;
    bool Reduced = false;
    QString PendingPath;
    int ArrowAfterLoad = 0;
    QString FileDateText;
    QString FileSizeText;
    int DeferredAction() const { return deferredAction_; }
    bool Activated() const { return activated_; }
    // True while a load or a list build runs (tests and benchmarks wait on it).
    bool Busy() const;

    // Set while the open or save dialog is showing: hand-offs are refused meanwhile.
    bool OpenDialogShowing = false;
    bool SaveDialogShowing = false;

    // The units that plug into the window; null ones until set.
    void SetFlashFrame(std::unique_ptr<IFlashFrame> frame);
    void SetFramePlayer(std::unique_ptr<IFramePlayer> player);
    void SetExifPanel(std::unique_ptr<IExifPanel> panel);
    void SetTipsWindow(std::unique_ptr<ITipsWindow> tips);
    void SetFolderWatch(std::unique_ptr<IFolderWatch> watch);
    IFolderWatch &FolderWatch() { return *watch_; }
    IFlashFrame &FlashFrame() { return *flash_; }
    IFramePlayer &FramePlayer() { return *player_; }

    // ---- components (designer names) ----
    QWidget *PanelMain = nullptr;
    QWidget *ScrollBoxView = nullptr;
    TImageCC *ImageCC1 = nullptr;
    TInfoPlate *ImgInfoBg = nullptr;
    QLabel *ImgInfo = nullptr;
    QLabel *LoadFailure = nullptr; // over ImageCC1: why the picture asked for cannot be shown
    TArrowImage *ImageLeft = nullptr;
    TArrowImage *ImageRight = nullptr;
    QWidget *PanelProperty = nullptr;
    TfrmViewBanner *frmViewBanner = nullptr;
    QTimer *TimerReceiveMsg = nullptr; // the 800 ms hand-off guard
    QTimer *Timer1 = nullptr;          // deferred actions, 80 ms one-shot
    QTimer *TimerPicInfo = nullptr;    // hides the counter overlay after 4000 ms
    QMenu *PopupMenuView = nullptr; // the picture's menu bsSkinPopupMenu1, built by the input unit
    QAction *MenuFirstPage = nullptr;
    QAction *MenuPreImage = nullptr;
    QAction *MenuNextImage = nullptr;
    QAction *MenuLastPage = nullptr;
    QAction *NScrPrevImage = nullptr;
    QAction *NScrNextImage = nullptr;
    QAction *MenuFitScreen = nullptr;
    QAction *MenuZoomIn = nullptr;
    QAction *MenuZoomOut = nullptr;
    QAction *MenuOrigin = nullptr;
    QAction *MenuFitMax = nullptr;
    QAction *MenuFitW = nullptr;
    QAction *MenuFitH = nullptr;
    QAction *MenuUp = nullptr;
    QAction *MenuDown = nullptr;
    QAction *MenuLeft = nullptr;
    QAction *MenuRight = nullptr;
    QAction *NCycView = nullptr;
    QAction *NKeepScale = nullptr;
    QAction *MenuTop = nullptr;
    TBackgroundWorker *bgLoader = nullptr;
    TBackgroundWorker *bgShowImage = nullptr; // the list builder

    // ---- settings read at creation ----
    int WheelAct = 0;
    int DblAct = 1;
    int Quality = 3;
    bool Maxed = false;
    int SavedLeft = 0, SavedTop = 0, SavedWidth = kDesignClientWidth, SavedHeight = kDesignClientHeight;
    bool TopOnActivate = false; // "bTop": MenuTop is switched on at first activation
    bool FullScreen = false;

    // ---- keys, wheel, mouse, menus and window modes (uViewInput*.cpp, uViewMenus*.cpp) ----
    TViewInput *Input = nullptr;
    friend class TViewInput;
    friend class TViewMenus;

    // ---- IBannerHost ----
    void BannerRun(const TViewCommand &command) override;
    void BannerPopupMenu(const QPoint &screenPos) override;
    void BannerCloseTips() override;
    bool BannerViewHidden() override;
    const Bitmap *BannerViewPicture() override;
    QString BannerFetchArchiveFile(int index) override;
    const TBrowseList &BannerList() override { return list_; }

signals:
    // A load completed and its picture is on screen (also when it could not be read).
    void PictureShown(const QString &file);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateComponents();
    void CreateMenu();
    void FormCreate();
    void FormActivate();
    void TimerReceiveMsgTimer();
    void Timer1Timer();
    void TimerPicInfoTimer();
    void MenuTopClick();
    void SetAlwaysOnTop(bool on);

    // pipeline
    void StartListBuilder(TListBuildMode mode, bool rebuild = false);
    void StopListBuilder();
    void bgShowImageWork(TBackgroundWorker *sender);
    void bgShowImageWorkFeedback();
    void bgShowImageWorkComplete();
    void StartLoader(const QString &explicitPath);
    void StopLoader();
    void PrepareDecode();
    void SettleAbortedLoad();
    void BackgroundWorkerWork(TBackgroundWorker *sender);
    void DecodeStep(TBackgroundWorker *sender, TLoadJob &job, const QString &file);
    void BackgroundWorkerWorkFeedback(int value);
    void BackgroundWorkerWorkComplete(bool cancelled);
    void ShowLoadedPicture(TLoadJob &job);
    void ImageCC1ReLoadPic();
    bool DecodeFull();
    void PlaceArrowUnderCursor();
    int ListCount() const;
    void ShowListPosition();

    // view and input
    void ImageCC1MouseMove(int x, int y);
    void ImageCC1MouseLeave();
    void HideArrows();
    void ViewStyleChanged();
    int ImageCC1GetCursor(int area) const;

    TWindowEndpoint *endpoint_ = nullptr;
    bool receiveBusy_ = false;
    bool activated_ = false;
    int deferredAction_ = 0;
    QString currentFile_;

    std::unique_ptr<IFlashFrame> flash_;
    std::unique_ptr<IFramePlayer> player_;
    std::unique_ptr<IExifPanel> exif_;
    std::unique_ptr<ITipsWindow> tips_;
    std::unique_ptr<IFolderWatch> watch_;
    std::unique_ptr<TMyQuellShellList> shellList_;
    std::unique_ptr<TBannerSinkAdapter> bannerSink_;

    // The list builder's job: its input is taken on the window thread, its result read there
    // after the feedback (the worker writes nothing after reporting).
    TListBuildMode buildMode_ = lbmFile;
    TListBuildInput buildInput_;
    TListBuildResult buildResult_;
    std::atomic<bool> building_{false}; // the work's re-entry guard
    TBrowseList list_;
    std::unique_ptr<TLoadJob> job_; // the loader's run; replaced only while the loader is idle
    bool reloading_ = false;
    // The view waits for the load under way (one update level of the view control).
    bool decodeLocked_ = false;
    QPoint lastMouseUp_; // where the button went up on the view control (its click position)
    // Opening a file not in the list decodes it while its folder is still being listed: the
    // file decoded early, until the list is there.
    QString earlyFile_;
    bool earlyShown_ = false; // the early decode completed while the list was still building
};

} // namespace ostra
