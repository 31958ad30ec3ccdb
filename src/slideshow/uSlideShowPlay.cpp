// The slide cycle on the window thread: tick -> load -> compose -> transition thread -> timer
// again (only when playing) -> after the interval the next tick.
#include "slideshow/uSlideShow.h"

#include "codec/uQuellMirelLibBitmap.h"
#include "common/uQuellMirelLib.h"
#include "platform/BitBlt.h"
#include "slideshow/uSlideShowLogic.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <new>

namespace ostra {

void TfmSlideShow::WaitForTransition()
{
    // Pending frame draws are queued to this thread; serving them lets the thread finish.
    while (Flags.TransitionRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (Flags.TransitionRunning) QThread::msleep(1);
    }
}

void TfmSlideShow::TimerSlideTimer(bool fromTimer)
{
    if (FBusy) return;
    TimerSlide->setInterval(Flags.SlideInterval); // a speed change takes effect here
    if (Flags.PauseRequested) {
        MenuPauseClick();
        return;
    }
    TimerSlide->stop();
    if (Flags.SlidePlayState == 0) return;
    FBusy = true;
    if (Flags.FirstSlidePending) {
        Flags.FirstSlidePending = false;
        fromTimer = false; // the first tick shows the start picture
    }
    FSlideIndex = WrapSlideIndex(FSlideIndex, FSlideList.Count(), fromTimer);
    WaitForTransition(); // the previous transition finishes first
    if (Flags.SlidePlayState == 0) {
        FBusy = false;
        close();
        return;
    }
    const int loaded = LoadSlide();
    if (loaded == 0) {
        ShowInfo(kSlideNothingPlayable);
        Flags.SlidePlayState = 0;
    } else if (loaded == 1) {
        BeginTransition();
    }
    FBusy = false;
    if (Flags.SlidePlayState == 0) close();
}

int TfmSlideShow::LoadSlide()
{
    while (FSlideList.Count() > 0) {
        QCoreApplication::processEvents();
        if (Flags.SlidePlayState == 0) return -1;
        QString name = FSlideList.At(FSlideIndex);
        if (FSlideMode == 2 && services_.Fetch) name = services_.Fetch(FSlideList, FSlideIndex);
        bool ok = false;
        if (!name.isEmpty() && services_.Decode) {
            std::lock_guard lock(FNextSlide.CanvasLock());
            ok = services_.Decode(FNextSlide, name, FScreenWidth, FScreenHeight);
        }
        if (ok && !FNextSlide.Empty()) return 1;
        // A picture that cannot be shown leaves the viewer's list too.
        FSlideList.RemoveAt(FSlideIndex);
        FSlideIndex = WrapSlideIndex(FSlideIndex, FSlideList.Count(), false);
    }
    return 0;
}

void TfmSlideShow::BeginTransition()
{
    int w = 0, h = 0;
    // FitSizeWithin: never enlarged; a picture without height is not shown and the timer stays
    // off until input moves on.
    if (!FitInsideBox(QSize(FNextSlide.Width(), FNextSlide.Height()), FScreenWidth, FScreenHeight, w, h)) return;
    const int effect = EffectState.Rng.Random(kEffectCount) + 1;
    EffectState.Choose();

    Bitmap fitted;
    if (w == FNextSlide.Width() && h == FNextSlide.Height()) fitted = std::move(FNextSlide);
    else ResampleInto(FNextSlide, fitted, w, h); // the halftone shrink
    if (!FNextSlide.SetSize(FScreenWidth, FScreenHeight) || fitted.Empty()) return; // memory refused
    FNextSlide.Fill(0, 0, 0);
    BitBlt(FNextSlide, (FScreenWidth - w) / 2, (FScreenHeight - h) / 2, w, h, fitted, 0, 0);

    WaitForTransition(); // the caller has waited already; a nested tick must not leave one running
    animate_.reset();
    LastEffect = effect;
    FramesDrawn = 0;
    Flags.TransitionStopRequest = false;
    animate_ = std::make_unique<TAnimateThread>(*this, effect);
    animate_->start();
}

void TfmSlideShow::DrawTransitionFrame(int effect, int step, int progress)
{
    Bitmap &screen = Image1->Picture;
    if (progress >= 100) BitBlt(screen, 0, 0, FNextSlide.Width(), FNextSlide.Height(), FNextSlide, 0, 0);
    else RunEffect(effect, screen, FNextSlide, step, progress, EffectState);
    Image1->repaint();
    ++FramesDrawn;
}

void TfmSlideShow::TransitionEnded()
{
    if (Flags.SlidePlayState == 2) TimerSlide->start();
    else TimerSlide->stop();
}

} // namespace ostra
