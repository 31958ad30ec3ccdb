// The plugin's entry: makes the Flash frame behind the main window's IFlashFrame.
#include "RuffleControl.h"
#include "RuffleSandbox.h"
#include "uMirelFrmFlash.h"
#include "viewer/frames/FlashPluginApi.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <unistd.h>

// Qt's own hook for the context that web engine shares (qopenglcontext_p.h).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace ostra {

namespace {

class TFlashFrameAdapter final : public IFlashFrame {
public:
    explicit TFlashFrameAdapter(const TFlashFrameArgs &args) : frame_(new TFrameFlash(args.PlayerFolder, args.Parent))
    {
        frame_->OnDblClick = args.OnExit;
        frame_->FFocusAllowed = true;
    }
    ~TFlashFrameAdapter() override { delete frame_.data(); }

    bool IsShown() const override { return frame_ && !frame_->isHidden(); }
    void OpenMovie(const QString &path, const QRect &area) override
    {
        frame_->setGeometry(area);
        frame_->OpenMovie(path, true);
    }
    void CloseMovie() override { frame_->CloseMovie(false); }
    void SetArea(const QRect &area) override
    {
        frame_->setGeometry(area);
        frame_->FocusMovie(true);
    }
    void FitToWindow() override { frame_->NViewFitScr->trigger(); }
    void ZoomIn() override { frame_->NViewZoomIn->trigger(); }
    void ZoomOut() override { frame_->nViewOut->trigger(); }

private:
    QPointer<TFrameFlash> frame_;
};

} // namespace
} // namespace ostra

extern "C" __attribute__((visibility("default"))) ostra::IFlashFrame *OstraCreateFlashFrame(const ostra::TFlashFrameArgs &args)
{
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ostra::RegisterFlashScheme();
    // The web engine needs a shared GL context; the program does not make one for pictures
    // (Qt::AA_ShareOpenGLContexts before the application), so the plugin gives it one now.
    if (!QOpenGLContext::globalShareContext()) {
        auto *shared = new QOpenGLContext(QCoreApplication::instance());
        shared->create();
        qt_gl_set_global_share_context(shared);
    }
    return new ostra::TFlashFrameAdapter(args);
}
