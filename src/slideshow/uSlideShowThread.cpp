// TAnimateThread: paces one transition; every frame is drawn on the window thread (a blocking
// call), and this thread sleeps the rest of the frame's 35 ms.
#include "slideshow/uSlideShow.h"

#include "slideshow/uSlideShowLogic.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace ostra {

TAnimateThread::TAnimateThread(TfmSlideShow &form, int effect) : form_(form), effect_(effect)
{
    form_.Flags.TransitionRunning = true;
}

TAnimateThread::~TAnimateThread()
{
    wait(); // run() cleared TransitionRunning as its last step
}

void TAnimateThread::run()
{
    TSlideFlags &flags = form_.Flags;
    const int step = TransitionFrameStep(effect_, flags.TransitionStep);
    int progress = 0;
    QElapsedTimer clock;
    while (!isInterruptionRequested() && !flags.TransitionStopRequest && progress < 100 && step > 0) {
        clock.start();
        progress = std::min(100, progress + step);
        QMetaObject::invokeMethod(
            &form_, [this, step, progress] { form_.DrawTransitionFrame(effect_, step, progress); },
            Qt::BlockingQueuedConnection);
        const qint64 rest = kMinFrameMs - clock.elapsed();
        if (rest > 0) msleep(static_cast<unsigned long>(rest));
    }
    QMetaObject::invokeMethod(&form_, [this] { form_.TransitionEnded(); }, Qt::BlockingQueuedConnection);
    flags.TransitionRunning = false;
}

} // namespace ostra
