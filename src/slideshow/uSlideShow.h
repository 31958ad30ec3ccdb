// TfmSlideShow: the full-screen slideshow over the viewer's own browsing list. uSlideShow.cpp
// holds the form, its menu and input; uSlideShowPlay.cpp the slide cycle (timer tick, loading,
// composing, drawing frames); uSlideShowThread.cpp the thread that paces a transition.
#pragma once
#include "platform/Bitmap.h"
#include "platform/WindowEndpoint.h"
#include "slideshow/PSEffect.h"
#include "viewer/folderlist/BrowseList.h"

#include <QString>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTimer;

namespace ostra {

inline constexpr char kSlideShowClass[] = "OstraSlideCorvo";
inline constexpr uint32_t kSlideSuspendMessage = 0x57A;
inline constexpr uint32_t kSlideResumeMessage = 0xA07;

inline const QString kSlideNeedsPicture = QStringLiteral("幻灯片播放至少要有一个图片！");
inline const QString kSlideAlreadyRunning = QStringLiteral("已经运行了一个幻灯片，请先关闭该幻灯片后再运行！");
inline const QString kSlideNothingPlayable = QStringLiteral("没有满足条件的可播放图片！");

// What the slideshow needs from outside, replaceable by tests.
struct TSlideShowServices {
    // Decodes `file` into bmp, reduced to fit maxW x maxH (the codec's load-at-size).
    std::function<bool(Bitmap &bmp, const QString &file, int maxW, int maxH)> Decode;
    // List mode: asks the archiver host for picture `index` and waits for it.
    std::function<QString(const TBrowseList &list, int index)> Fetch;
    // The window whose screen the show covers (may be null: the primary screen).
    QWidget *Owner = nullptr;
    // Called once the form is shown and active (tests drive the show from here).
    std::function<void(class TfmSlideShow &)> OnShown;
};
TSlideShowServices DefaultSlideShowServices();

// The flags the form and its transition thread share for one show.
struct TSlideFlags {
    std::atomic<int> SlidePlayState{2}; // 0 stopped (closing), 1 paused, 2 playing
    std::atomic<int> SlideInterval{2000};
    std::atomic<int> TransitionStep{3};
    std::atomic<bool> TransitionRunning{false};
    std::atomic<bool> TransitionStopRequest{false};
    std::atomic<bool> PauseRequested{false};
    std::atomic<bool> SlideShowActive{false};
    std::atomic<bool> FirstSlidePending{true};
};

// Runs a slideshow modally over `list` from `startIndex`; mode 2 fetches pictures from the
// archiver host, 0 plays plain files. Returns when the show is closed.
void StartSlideShow(TBrowseList &list, int startIndex, int mode, const TSlideShowServices &services);

// Image1: shows the screen-sized slide, one bitmap pixel per device pixel.
class TSlideImage : public QWidget {
    Q_OBJECT
public:
    explicit TSlideImage(QWidget *parent);
    Bitmap Picture; // the on-screen slide, FScreenWidth x FScreenHeight device pixels
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

class TfmSlideShow;

// Paces one transition: each frame's drawing runs on the window thread, this thread only waits
// between frames so that each lasts at least 35 ms.
class TAnimateThread : public QThread {
    Q_OBJECT
public:
    TAnimateThread(TfmSlideShow &form, int effect);
    ~TAnimateThread() override;
    int Effect() const { return effect_; }

protected:
    void run() override;

private:
    TfmSlideShow &form_;
    int effect_;
};

class TfmSlideShow : public QWidget {
    Q_OBJECT
public:
    TfmSlideShow(TBrowseList &list, TSlideShowServices services);
    ~TfmSlideShow() override;

    // ---- components (designer names) ----
    TSlideImage *Image1 = nullptr;
    QTimer *TimerSlide = nullptr;
    QMenu *PopupMenuSlide = nullptr;
    QAction *MenuAddSpeed = nullptr;
    QAction *MenuDecSpeed = nullptr;
    QAction *MenuPause = nullptr;
    QAction *MenuPlay = nullptr;
    QAction *MenuPrev = nullptr;
    QAction *MenuNext = nullptr;
    QAction *MenuExit = nullptr;

    // ---- fields ----
    TBrowseList &FSlideList; // the viewer's own list: dropped pictures leave it too
    int FSlideIndex = 0;
    int FSlideMode = 0;
    int FScreenWidth = 0, FScreenHeight = 0; // device pixels
    Bitmap FNextSlide;
    bool FBusy = false;
    bool FWasPlaying = false;
    TSlideFlags Flags;
    TEffectState EffectState;
    int LastEffect = 0;  // the effect of the running or last transition
    int FramesDrawn = 0; // frames of the running or last transition drawn so far

    void PrepareSlideShow();
    WindowHandle Handle() const;

    // ---- handlers ----
    void FormActivate();
    void FormKeyDown(int qtKey);
    void TntFormMouseWheel(int delta);
    void Image1Click();
    void MenuAddSpeedClick(int tag);
    void MenuPauseClick();
    void MenuPlayClick();
    void MenuPrevClick(int tag);
    void MenuExitClick();
    void PopupMenuSlidePopup();
    // fromTimer: a real tick or Play (advance); false when input already moved FSlideIndex.
    void TimerSlideTimer(bool fromTimer);
    int32_t HandleWindowMessage(const EndpointMessage &m);
    void SlideSuspendMessage();
    void SlideResumeMessage();

    // ---- the slide cycle (uSlideShowPlay.cpp) ----
    int LoadSlide();
    void BeginTransition();
    // Window thread: draws frame `progress` of the running transition onto Image1.
    void DrawTransitionFrame(int effect, int step, int progress);
    // Window thread: the transition ended; the timer runs again when playing.
    void TransitionEnded();
    bool TransitionRunning() const { return Flags.TransitionRunning; }
    // Pumps events until the running transition has ended.
    void WaitForTransition();

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool event(QEvent *e) override;

private:
    void BuildMenu();
    void MoveIndex(int delta);

    TSlideShowServices services_;
    std::unique_ptr<TWindowEndpoint> endpoint_;
    std::unique_ptr<TAnimateThread> animate_;
    bool activatedOnce_ = false;
    bool inKeyDown_ = false;
};

} // namespace ostra
