/*
 * A white panel that plays a movie through a TRuffleControl sitting above a 25-pixel strip. The
 * strip holds four buttons and a position slider, and the buttons share a popup menu for zoom and
 * quality. OpenMovie creates the control on first use, loads a new path and starts a 300 ms timer
 * that copies the control's frame number into the slider. Moving the slider sends the frame back
 * to the control. Stop deletes the control, so the next play builds a new one.
 * trackHandlerAttached_ is cleared around every change the code makes to the slider, so only the
 * user's moves reach TrackBar1Change.
 */
#include "uMirelFrmFlash.h"

#include "FlashArt.h"
#include "RuffleControl.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ostra {

namespace {
constexpr int kProgressHeight = 25;
constexpr int kControlPanelWidth = 90;

// Builds a flat 20x20 button with a 16-pixel glyph icon. NoFocus keeps keyboard focus on the movie
// when the button is clicked.
QToolButton *SpeedButton(QWidget *parent, const char *name, const QString &hint, int glyph)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(20, 20);
    b->setIcon(FlashButtonIcon(glyph));
    b->setIconSize(QSize(16, 16));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

TFrameFlash::TFrameFlash(QString playerFolder, QWidget *parent) : QWidget(parent), playerFolder_(std::move(playerFolder))
{
    setObjectName(QStringLiteral("FrameFlash"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(273, 257);

    PanelProgress = new QWidget(this);
    PanelProgress->setObjectName(QStringLiteral("PanelProgress"));
    PanelProgress->setAutoFillBackground(true);
    QPalette pp = PanelProgress->palette();
    pp.setColor(QPalette::Window, QColor(0xec, 0xec, 0xd8)); // 14216428 as a Windows colour
    PanelProgress->setPalette(pp);
    auto *row = new QHBoxLayout(PanelProgress);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    PanelFlashControl = new QWidget(PanelProgress);
    PanelFlashControl->setObjectName(QStringLiteral("PanelFlashControl"));
    PanelFlashControl->setFixedWidth(kControlPanelWidth);
    auto *buttons = new QHBoxLayout(PanelFlashControl);
    buttons->setContentsMargins(3, 2, 3, 2);
    buttons->setSpacing(1);
    BtnFlashMenu = SpeedButton(PanelFlashControl, "BtnFlashMenu", QStringLiteral("Flash菜单"), fgMenu);
    BtnPlayFlash = SpeedButton(PanelFlashControl, "BtnPlayFlash", QStringLiteral("播放"), fgPlay);
    BtnPauseFlash = SpeedButton(PanelFlashControl, "BtnPauseFlash", QStringLiteral("暂停"), fgPause);
    BtnStopFlash = SpeedButton(PanelFlashControl, "BtnStopFlash", QStringLiteral("停止"), fgStop);
    for (QToolButton *b : {BtnFlashMenu, BtnPlayFlash, BtnPauseFlash, BtnStopFlash}) buttons->addWidget(b);
    buttons->addStretch();
    row->addWidget(PanelFlashControl);
    TrackBar1 = new QSlider(Qt::Horizontal, PanelProgress);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setTickPosition(QSlider::NoTicks);
    // The range stays 0..0 until the frame count is known.
    TrackBar1->setRange(0, 0);
    TrackBar1->setFocusPolicy(Qt::NoFocus);
    row->addWidget(TrackBar1, 1);

    connect(BtnFlashMenu, &QToolButton::clicked, this, &TFrameFlash::BtnFlashMenuClick);
    connect(BtnPlayFlash, &QToolButton::clicked, this, &TFrameFlash::BtnPlayFlashClick);
    connect(BtnPauseFlash, &QToolButton::clicked, this, &TFrameFlash::BtnPauseFlashClick);
    connect(BtnStopFlash, &QToolButton::clicked, this, &TFrameFlash::BtnStopFlashClick);
    connect(TrackBar1, &QSlider::valueChanged, this, [this] {
        if (trackHandlerAttached_) TrackBar1Change();
    });

    PopFlash = new QMenu(this);
    PopFlash->setObjectName(QStringLiteral("PopFlash"));
    connect(PopFlash->addAction(QStringLiteral("播放")), &QAction::triggered, this, &TFrameFlash::BtnPlayFlashClick);
    connect(PopFlash->addAction(QStringLiteral("暂停")), &QAction::triggered, this, &TFrameFlash::BtnPauseFlashClick);
    connect(PopFlash->addAction(QStringLiteral("停止")), &QAction::triggered, this, &TFrameFlash::BtnStopFlashClick);
    PopFlash->addSeparator();
    QMenu *zoom = PopFlash->addMenu(QStringLiteral("缩放方式"));
    // The four zoom items carry tags 0 to 3, which NViewZoomInClick turns into zoom steps or the
    // stretch toggle.
    const auto zoomItem = [&](const char *name, const QString &text, int tag) {
        QAction *a = zoom->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, a, tag] {
            // A checkable item has toggled itself already; the handler does the toggling.
            if (a->isCheckable()) a->setChecked(!a->isChecked());
            NViewZoomInClick(tag);
        });
        return a;
    };
    NViewZoomIn = zoomItem("NViewZoomIn", QStringLiteral("放大"), 0);
    nViewOut = zoomItem("nViewOut", QStringLiteral("缩小"), 1);
    NViewFitScr = zoomItem("NViewFitScr", QStringLiteral("适应窗口"), 2);
    NViewStretch = zoomItem("NViewStretch", QStringLiteral("拉伸显示"), 3);
    // Only the stretch item keeps a check mark; the zoom steps are plain commands.
    NViewStretch->setCheckable(true);
    QMenu *quality = PopFlash->addMenu(QStringLiteral("播放质量"));
    auto *radio = new QActionGroup(this);
    const auto qualityItem = [&](const char *name, const QString &text, int tag) {
        QAction *a = quality->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        radio->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { NQualityBestClick(tag); });
        return a;
    };
    NQualityBest = qualityItem("NQualityBest", QStringLiteral("高"), 0);
    NQualityGood = qualityItem("NQualityGood", QStringLiteral("中"), 1);
    NNQualityNormal = qualityItem("NNQualityNormal", QStringLiteral("低"), 2);
    // High quality starts checked; OpenMovie later syncs it with the control's quality.
    NQualityBest->setChecked(true);
    PopFlash->addSeparator();
    NExit = PopFlash->addAction(QStringLiteral("退出"));
    NExit->setObjectName(QStringLiteral("NExit"));
    // Exit does the same as a double-click on the movie.
    connect(NExit, &QAction::triggered, this, [this] {
        if (OnDblClick) OnDblClick();
    });

    FProgressTimer = new QTimer(this);
    FProgressTimer->setObjectName(QStringLiteral("FProgressTimer"));
    FProgressTimer->setInterval(300);
    connect(FProgressTimer, &QTimer::timeout, this, &TFrameFlash::UpdateProgress);
    LayoutControl();
    hide();
}

TFrameFlash::~TFrameFlash()
{
    // The timer is stopped before the control is released so no tick runs during teardown.
    FProgressTimer->stop();
    ReleaseControl();
}

void TFrameFlash::LayoutControl()
{
    // The strip takes 25 pixels, or the whole height when the widget is smaller, and the control
    // gets the rest. For example, a height of 257 puts the strip at y 232 and gives the control
    // 232 pixels.
    const int h = std::min(kProgressHeight, height());
    PanelProgress->setGeometry(0, height() - h, width(), h);
    if (FFlashControl) FFlashControl->setGeometry(0, 0, width(), height() - h);
}

void TFrameFlash::resizeEvent(QResizeEvent *)
{
    LayoutControl();
    FocusMovie(false); // FrameResize
}

// Deleting the object resets the QPointer to null, and every handler tests that before using the
// control.
void TFrameFlash::ReleaseControl() { delete FFlashControl.data(); }

void TFrameFlash::OpenMovie(const QString &path, bool show)
{
    FMoviePath = path;
    // The control is created only once per open; a stop releases it, so the next OpenMovie makes a
    // new one.
    if (!FFlashControl) {
        FFlashControl = new TRuffleControl(playerFolder_, this);
        FFlashControl->SetMenu(false);
        FFlashControl->OnDblClick = [this] {
            if (OnDblClick) OnDblClick();
        };
        // The player learns the frame count after the movie's header arrived.
        connect(FFlashControl, &TRuffleControl::TotalFramesKnown, this, [this](int total) {
            trackHandlerAttached_ = false;
            TrackBar1->setMaximum(std::max(0, total - 1));
            trackHandlerAttached_ = true;
        });
        LayoutControl();
        FFlashControl->show();
    }
    // Only a different path reloads the movie and resets the slider; the same path simply plays
    // on.
    if (FFlashControl->Movie() != path) {
        FFlashControl->SetMovie(path);
        trackHandlerAttached_ = false;
        // The frame count may still be 0 here, which gives a maximum of 0. TotalFramesKnown
        // corrects it once the header has arrived.
        TrackBar1->setMaximum(std::max(0, FFlashControl->TotalFrames() - 1));
        TrackBar1->setValue(0);
        trackHandlerAttached_ = true;
    }
    FFlashControl->Play();
    // Syncs the menu checks with the control. Scale mode 2 means stretch. Quality 1, 2 and any
    // other value map to 高, 中 and 低, the reverse of NQualityBestClick.
    NViewStretch->setChecked(FFlashControl->ScaleMode() == 2);
    const int q = FFlashControl->Quality();
    (q == 1 ? NQualityBest : q == 2 ? NQualityGood : NNQualityNormal)->setChecked(true);
    setVisible(show);
    if (show) raise();
    FProgressTimer->start();
}

void TFrameFlash::CloseMovie(bool show)
{
    // Closing is a full stop, so the control is deleted and the slider is reset.
    BtnStopFlashClick();
    setVisible(show);
}

void TFrameFlash::FocusMovie(bool focusFrame)
{
    // FFocusAllowed starts false, and until a caller sets it no focus is moved at all.
    if (!FFocusAllowed) return;
    if (focusFrame) setFocus();
    if (FFlashControl) FFlashControl->setFocus();
}

void TFrameFlash::UpdateProgress()
{
    if (!FFlashControl) return;
    trackHandlerAttached_ = false;
    TrackBar1->setValue(FFlashControl->FrameNum());
    TrackBar1->repaint();
    trackHandlerAttached_ = true;
}

void TFrameFlash::TrackBar1Change()
{
    if (!FFlashControl) return;
    // The timer is paused so a tick cannot overwrite the slider while the new frame is applied.
    // Play is called again only when the control reports that it is playing.
    FProgressTimer->stop();
    FFlashControl->SetFrameNum(TrackBar1->value());
    if (FFlashControl->Playing()) FFlashControl->Play();
    FProgressTimer->start();
}

void TFrameFlash::BtnPlayFlashClick()
{
    // Reopens the stored path, which recreates the control if Stop released it.
    if (FMoviePath.isEmpty()) return;
    OpenMovie(FMoviePath, true);
    FocusMovie(true);
}

void TFrameFlash::BtnPauseFlashClick()
{
    if (!FFlashControl) return;
    // Pausing keeps the control and the slider position.
    FFlashControl->Stop();
    FProgressTimer->stop();
}

void TFrameFlash::BtnStopFlashClick()
{
    BtnPauseFlashClick();
    ReleaseControl();
    trackHandlerAttached_ = false;
    TrackBar1->setValue(0);
    trackHandlerAttached_ = true;
}

void TFrameFlash::BtnFlashMenuClick()
{
    // The menu opens just below the button, with their left edges lined up.
    PopFlash->popup(BtnFlashMenu->mapToGlobal(QPoint(0, BtnFlashMenu->height())));
}

void TFrameFlash::NViewZoomInClick(int tag)
{
    if (!FFlashControl) return;
    // Tags 0 to 2 first leave stretch mode, then pass 80, 125 or 0 to Zoom. Tag 3 toggles stretch,
    // which is scale mode 2.
    if (tag <= 2) {
        if (NViewStretch->isChecked()) {
            NViewStretch->setChecked(false);
            FFlashControl->SetScaleMode(0);
        }
        FFlashControl->Zoom(tag == 0 ? 80 : tag == 1 ? 125 : 0);
        return;
    }
    NViewStretch->setChecked(!NViewStretch->isChecked());
    FFlashControl->SetScaleMode(NViewStretch->isChecked() ? 2 : 0);
}

void TFrameFlash::NQualityBestClick(int tag)
{
    if (!FFlashControl) return;
    // Menu tags 0, 1 and 2 map to control quality 1, 2 and 0. OpenMovie reads the values back with
    // this same mapping.
    QAction *item = tag == 0 ? NQualityBest : tag == 1 ? NQualityGood : NNQualityNormal;
    item->setChecked(true);
    FFlashControl->SetQuality(tag == 0 ? 1 : tag == 1 ? 2 : 0);
}

} // namespace ostra
