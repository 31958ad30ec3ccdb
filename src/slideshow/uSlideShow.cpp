// The slideshow form: creation, its menu, keys, clicks, wheel, the suspend and resume messages
// from other programs, and closing.
#include "slideshow/uSlideShow.h"

#include "codec/uOstraLoadImageDll.h"
#include "common/uQuellMirelLib.h"
#include "slideshow/uSlideShowLogic.h"
#include "viewer/window/uViewArchive.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

namespace ostra {

namespace {

// The one show of this process; other processes find it by its window class.
TfmSlideShow *g_activeShow = nullptr;

} // namespace

// Decode asks the loader for frame 0 of 1 and drops the width and height it reports. Fetch passes
// both of FetchArchiveFile's flags as true.
TSlideShowServices DefaultSlideShowServices()
{
    TSlideShowServices s;
    s.Decode = [](Bitmap &bmp, const QString &file, int maxW, int maxH) {
        int frameIndex = 0, frameCount = 1, width = 0, height = 0;
        return OstraLoadImgFileByWH(bmp, file, maxW, maxH, frameIndex, frameCount, width, height);
    };
    s.Fetch = [](const TBrowseList &list, int index) { return FetchArchiveFile(list, index, true, true); };
    return s;
}

// ---- Image1 ----

TSlideImage::TSlideImage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    // With this attribute Qt does not clear the widget before painting, so paintEvent must cover
    // every pixel. That is why it fills black when there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSlideImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (Picture.Empty()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // One bitmap pixel per device pixel: the slide was composed at the screen's device size.
    QImage img = Picture.AsQImage();
    // The bitmap holds device pixels. With the ratio set, a 1920-pixel-wide bitmap at ratio 1.25
    // spans the widget's 1536 logical pixels.
    img.setDevicePixelRatio(devicePixelRatioF());
    p.drawImage(QPointF(0, 0), img);
}

void TSlideImage::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a left release inside the widget counts, so pressing and dragging off does not advance.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick();
}

// ---- the form ----

TfmSlideShow::TfmSlideShow(TBrowseList &list, TSlideShowServices services)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FSlideList(list), services_(std::move(services))
{
    setObjectName(QStringLiteral("fmSlideShow"));
    setWindowTitle(QStringLiteral("OstraSlide"));
    // StartSlideShow owns the form through a unique_ptr. Closing therefore only hides it, and the
    // destructor runs when StartSlideShow returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(673, 504);

    Image1 = new TSlideImage(this);
    Image1->OnClick = [this] { Image1Click(); };

    TimerSlide = new QTimer(this);
    TimerSlide->setObjectName(QStringLiteral("TimerSlide"));
    // The first tick comes 50 ms after FormActivate starts the timer. Every tick then resets the
    // interval to Flags.SlideInterval.
    TimerSlide->setInterval(50);
    connect(TimerSlide, &QTimer::timeout, this, [this] { TimerSlideTimer(true); });
    BuildMenu();

    endpoint_ = std::make_unique<TWindowEndpoint>(this);
    // The class name lets StartSlideShow find a running show, also from another process, and lets
    // other programs send the suspend and resume messages.
    endpoint_->Register(QString::fromLatin1(kSlideShowClass),
                        [this](const EndpointMessage &m) { return HandleWindowMessage(m); });
    g_activeShow = this;
}

TfmSlideShow::~TfmSlideShow()
{
    // Asks any running transition to stop and serves its queued frame draws until it ends. It then
    // joins the thread before unregistering the endpoint.
    Flags.TransitionStopRequest = true;
    WaitForTransition();
    if (animate_) animate_->wait();
    if (endpoint_) endpoint_->Unregister();
    if (g_activeShow == this) g_activeShow = nullptr;
}

WindowHandle TfmSlideShow::Handle() const { return endpoint_ ? endpoint_->Handle() : 0; }

void TfmSlideShow::BuildMenu()
{
    PopupMenuSlide = new QMenu(this);
    PopupMenuSlide->setObjectName(QStringLiteral("PopupMenuSlide"));
    connect(PopupMenuSlide, &QMenu::aboutToShow, this, [this] { PopupMenuSlidePopup(); });
    // Tag goes into the action's data. Items with a key are also added to the form itself, so
    // their shortcuts work while the menu is closed.
    auto item = [this](const char *name, const QString &caption, int tag, const QKeySequence &key) {
        QAction *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setData(tag);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a); // the shortcut works while the menu is closed
        }
        PopupMenuSlide->addAction(a);
        return a;
    };
    MenuAddSpeed = item("MenuAddSpeed", QStringLiteral("加快"), 0, {});
    MenuDecSpeed = item("MenuDecSpeed", QStringLiteral("减慢"), 1, {});
    PopupMenuSlide->addSeparator();
    MenuPause = item("MenuPause", QStringLiteral("暂停"), 0, QKeySequence(Qt::CTRL | Qt::Key_T));
    MenuPlay = item("MenuPlay", QStringLiteral("播放"), 0, QKeySequence(Qt::CTRL | Qt::Key_P));
    // The show starts out playing, so only Pause is enabled; MenuPauseClick and MenuPlayClick swap
    // the two.
    MenuPlay->setEnabled(false);
    // The Up and Down shortcuts go through MenuPrevClick, which drops them while FBusy, and then
    // into FormKeyDown as the key itself.
    MenuPrev = item("MenuPrev", QStringLiteral("上一张"), 0, QKeySequence(Qt::Key_Up));
    MenuNext = item("MenuNext", QStringLiteral("下一张"), 1, QKeySequence(Qt::Key_Down));
    PopupMenuSlide->addSeparator();
    MenuExit = item("MenuExit", QStringLiteral("返回"), 0, QKeySequence(Qt::Key_Escape));
    connect(MenuAddSpeed, &QAction::triggered, this, [this] { MenuAddSpeedClick(0); });
    connect(MenuDecSpeed, &QAction::triggered, this, [this] { MenuAddSpeedClick(1); });
    connect(MenuPause, &QAction::triggered, this, [this] { MenuPauseClick(); });
    connect(MenuPlay, &QAction::triggered, this, [this] { MenuPlayClick(); });
    connect(MenuPrev, &QAction::triggered, this, [this] { MenuPrevClick(0); });
    connect(MenuNext, &QAction::triggered, this, [this] { MenuPrevClick(1); });
    connect(MenuExit, &QAction::triggered, this, [this] { MenuExitClick(); });
}

void TfmSlideShow::PrepareSlideShow()
{
    EffectState.Rng.Randomize();
    const QScreen *screen = services_.Owner && services_.Owner->screen() ? services_.Owner->screen()
                                                                          : QGuiApplication::primaryScreen();
    // With no screen at all, the show assumes 1920 x 1080 at ratio 1.
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const double dpr = screen ? screen->devicePixelRatio() : 1.0;
    // The size is in device pixels, rounded: a 1536 x 864 screen at ratio 1.25 gives 1920 x 1080,
    // the size every slide is composed at.
    FScreenWidth = static_cast<int>(geometry.width() * dpr + 0.5);
    FScreenHeight = static_cast<int>(geometry.height() * dpr + 0.5);
    setGeometry(geometry);
    Image1->setGeometry(rect());
    FWasPlaying = false;
    Flags.SlideInterval = kSlideIntervalDefault;
    // This resets the index to 0, so StartSlideShow sets the start index and mode only after
    // calling PrepareSlideShow.
    FSlideIndex = 0;
    Image1->Picture.SetSize(FScreenWidth, FScreenHeight);
    Image1->Picture.Fill(0, 0, 0);
    FNextSlide.Clear();
}

bool TfmSlideShow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) FormActivate();
    // Without a window manager a window may never be activated; the first showing then stands
    // in for the first activation.
    if (e->type() == QEvent::Show) QTimer::singleShot(0, this, [this] { FormActivate(); });
    if (e->type() == QEvent::Resize && Image1) Image1->setGeometry(rect());
    return QWidget::event(e);
}

void TfmSlideShow::FormActivate()
{
    if (activatedOnce_) return; // first activation only
    activatedOnce_ = true;
    // Both the activation and the deferred Show call arrive here. The first tick shows the start
    // picture without advancing, because FirstSlidePending is still set.
    Flags.SlidePlayState = 2;
    Flags.SlideShowActive = true;
    TimerSlide->start();
    if (services_.OnShown) QTimer::singleShot(0, this, [this] { services_.OnShown(*this); });
}

// ---- input ----

void TfmSlideShow::keyPressEvent(QKeyEvent *e)
{
    FormKeyDown(e->key());
}

void TfmSlideShow::FormKeyDown(int qtKey)
{
    // Keys that arrive while one is handled (a slide loads meanwhile) are dropped.
    if (!Flags.SlideShowActive || inKeyDown_) return;
    inKeyDown_ = true;
    const int count = FSlideList.Count();
    switch (SlideKeyAction(qtKey)) {
    case skPrev: --FSlideIndex; break;
    case skNext: ++FSlideIndex; break;
    case skFirst: FSlideIndex = 0; break;
    // The index may leave its range here; for example, Up at 0 gives -1. TimerSlideTimer wraps it
    // with WrapSlideIndex without advancing.
    case skLast: FSlideIndex = count - 1; break;
    case skPause: MenuPauseClick(); break;
    case skExit: MenuExitClick(); break;
    case skNone: break;
    }
    // Only movement keys show the new index at once. While FBusy, TimerSlideTimer returns
    // immediately, and the moved index is used by a later tick.
    if (SlideKeyShowsAtOnce(qtKey)) TimerSlideTimer(false);
    inKeyDown_ = false;
}

void TfmSlideShow::MoveIndex(int delta)
{
    FSlideIndex += delta;
    TimerSlideTimer(false);
}

void TfmSlideShow::wheelEvent(QWheelEvent *e)
{
    TntFormMouseWheel(e->angleDelta().y());
    e->ignore(); // not marked handled
}

void TfmSlideShow::TntFormMouseWheel(int delta)
{
    if (FBusy || delta == 0) return;
    MoveIndex(delta > 0 ? -1 : 1); // away from the user: the previous picture
}

void TfmSlideShow::Image1Click()
{
    if (FBusy) return;
    MoveIndex(1);
}

void TfmSlideShow::contextMenuEvent(QContextMenuEvent *e)
{
    // exec blocks until the menu closes. aboutToShow first refreshes which speed items are
    // enabled.
    PopupMenuSlide->exec(e->globalPos());
}

void TfmSlideShow::PopupMenuSlidePopup()
{
    MenuAddSpeed->setEnabled(CanSpeedUp(Flags.SlideInterval));
    MenuDecSpeed->setEnabled(CanSlowDown(Flags.SlideInterval));
}

void TfmSlideShow::MenuAddSpeedClick(int tag)
{
    // The new interval reaches the timer at the next tick, when TimerSlideTimer copies it over.
    Flags.SlideInterval = ChangeSlideInterval(Flags.SlideInterval, tag);
}

void TfmSlideShow::MenuPauseClick()
{
    // Returns when already paused, so repeated calls from TimerSlideTimer while PauseRequested
    // stays set do nothing more.
    if (!MenuPause->isEnabled()) return;
    TimerSlide->stop();
    // State 1 makes TransitionEnded keep the timer stopped.
    Flags.SlidePlayState = 1;
    Flags.PauseRequested = true;
    MenuPause->setEnabled(false);
    MenuPlay->setEnabled(true);
}

void TfmSlideShow::MenuPlayClick()
{
    Flags.SlidePlayState = 2;
    Flags.PauseRequested = false;
    MenuPause->setEnabled(true);
    MenuPlay->setEnabled(false);
    TimerSlideTimer(true); // resumes by advancing at once
}

void TfmSlideShow::MenuPrevClick(int tag)
{
    if (FBusy) return;
    FormKeyDown(tag != 0 ? Qt::Key_Down : Qt::Key_Up);
}

void TfmSlideShow::MenuExitClick()
{
    if (!Flags.SlideShowActive) return;
    // State 0 also makes a running TimerSlideTimer or LoadSlide stop and close the form.
    Flags.SlidePlayState = 0;
    if (FBusy) return; // the timer routine closes the form when it finishes
    close();
}

void TfmSlideShow::closeEvent(QCloseEvent *e)
{
    // Closing is refused during a tick or before activation. In the busy case, the tick closes the
    // form itself once it sees state 0.
    if (FBusy || !Flags.SlideShowActive) {
        e->ignore();
        return;
    }
    Flags.TransitionStopRequest = true;
    TimerSlide->stop();
    WaitForTransition(); // no frame may run after the form and FNextSlide are gone
    e->accept();
    // Closed ends the modal loop in StartSlideShow.
    emit Closed();
}

// ---- messages from other programs ----

int32_t TfmSlideShow::HandleWindowMessage(const EndpointMessage &m)
{
    // Returns 1 for the two slideshow messages and 0 for any other message.
    if (m.Msg == kSlideSuspendMessage) SlideSuspendMessage();
    else if (m.Msg == kSlideResumeMessage) SlideResumeMessage();
    else return 0;
    return 1;
}

void TfmSlideShow::SlideSuspendMessage()
{
    // Pause is enabled exactly while playing, so this records whether to resume later. A show the
    // user paused before the suspend stays paused on resume.
    FWasPlaying = MenuPause->isEnabled();
    Flags.PauseRequested = true; // takes effect at the next tick
}

void TfmSlideShow::SlideResumeMessage()
{
    if (FWasPlaying && MenuPlay->isEnabled()) MenuPlayClick();
}

// ---- starting ----

void StartSlideShow(TBrowseList &list, int startIndex, int mode, const TSlideShowServices &services)
{
    if (list.Count() == 0) {
        ShowInfo(kSlideNeedsPicture);
        return;
    }
    // One show at a time: g_activeShow covers this process, and the window class search covers
    // other processes.
    if (g_activeShow || FindWindowByClass(QString::fromLatin1(kSlideShowClass)) != 0) {
        ShowInfo(kSlideAlreadyRunning);
        return;
    }
    auto form = std::make_unique<TfmSlideShow>(list, services);
    // PrepareSlideShow resets the index, so the caller's start index and mode are set after it.
    form->PrepareSlideShow();
    form->FSlideMode = mode;
    form->FSlideIndex = startIndex;
    form->Flags.TransitionStep = kTransitionStepDefault;
    form->FBusy = false;

    // Modal: the viewer waits until the show is closed.
    QEventLoop loop;
    QObject::connect(form.get(), &TfmSlideShow::Closed, &loop, &QEventLoop::quit);
    form->setWindowModality(Qt::ApplicationModal);
    form->showFullScreen();
    form->activateWindow();
    // Runs until Closed. The form is then hidden, and it is destroyed as form goes out of scope;
    // the destructor waits for any transition and unregisters the endpoint.
    loop.exec();
    form->hide();
}

} // namespace ostra
