// TFrameFlash: plays ".swf" movies in place of the view control, with play, pause, stop, a
// position track bar and a popup menu for zoom and quality. The player control exists only
// while a movie is open. Window thread only.
#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;

namespace ostra {

class TRuffleControl;

class TFrameFlash final : public QWidget {
    Q_OBJECT
public:
    TFrameFlash(QString playerFolder, QWidget *parent);
    ~TFrameFlash() override;

    void OpenMovie(const QString &path, bool show);
    void CloseMovie(bool show);
    void FocusMovie(bool focusFrame);

    void BtnFlashMenuClick();
    void BtnPlayFlashClick();
    void BtnPauseFlashClick();
    void BtnStopFlashClick();
    void TrackBar1Change();
    void NViewZoomInClick(int tag);
    void NQualityBestClick(int tag);
    void UpdateProgress();

    std::function<void()> OnDblClick; // the window's double-click action; also "退出"

    QWidget *PanelProgress = nullptr;
    QWidget *PanelFlashControl = nullptr;
    QToolButton *BtnFlashMenu = nullptr;
    QToolButton *BtnPlayFlash = nullptr;
    QToolButton *BtnPauseFlash = nullptr;
    QToolButton *BtnStopFlash = nullptr;
    QSlider *TrackBar1 = nullptr;
    QMenu *PopFlash = nullptr;
    QAction *NViewZoomIn = nullptr;
    QAction *nViewOut = nullptr;
    QAction *NViewFitScr = nullptr;
    QAction *NViewStretch = nullptr;
    QAction *NQualityBest = nullptr;
    QAction *NQualityGood = nullptr;
    QAction *NNQualityNormal = nullptr;
    QAction *NExit = nullptr;
    QTimer *FProgressTimer = nullptr;
    bool FFocusAllowed = false;

    QString MoviePath() const { return FMoviePath; }
    TRuffleControl *FlashControl() const { return FFlashControl; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ReleaseControl();
    void LayoutControl();

    QString playerFolder_;
    QString FMoviePath;
    QPointer<TRuffleControl> FFlashControl;
    bool trackHandlerAttached_ = true;
};

} // namespace ostra
