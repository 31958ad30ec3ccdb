// The main window's Flash frame: loads the Flash plugin library on the first movie and hands
// every call to the frame it makes. Without the plugin or the player's files a movie shows a
// message instead. Window thread only.
#pragma once
#include "viewer/frames/FlashPluginApi.h"

#include <QPointer>
#include <memory>

class QLabel;

namespace ostra {

class TfmView;

class TFlashFrameLoader final : public IFlashFrame {
public:
    // programFolder: where the plugin and the player's folder are looked for.
    TFlashFrameLoader(QWidget *area, QString programFolder, std::function<void()> onExit);
    ~TFlashFrameLoader() override;

    bool IsShown() const override;
    void OpenMovie(const QString &path, const QRect &area) override;
    void CloseMovie() override;
    void SetArea(const QRect &area) override;
    void FitToWindow() override;
    void ZoomIn() override;
    void ZoomOut() override;

    // Why the player could not start (empty while it could or before the first movie).
    QString LoadError() const { return error_; }
    IFlashFrame *Frame() const { return frame_.get(); }

private:
    bool EnsureFrame();
    void ShowMessage(const QRect &area);

    QWidget *area_;
    QString folder_;
    std::function<void()> onExit_;
    bool tried_ = false;
    void *library_ = nullptr;
    std::unique_ptr<IFlashFrame> frame_;
    QString error_;
    QPointer<QLabel> message_;
    bool messageShown_ = false;
};

void InstallFlashFrame(TfmView &view);

} // namespace ostra
