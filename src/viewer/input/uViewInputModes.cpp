// The window's modes (full screen) and the options that keep the user's habits in the settings
// file.
#include "banner/uViewBanner.h"
#include "common/uQuellMirelLib.h"
#include "settings/rkQuickIni.h"
#include "shell/uFileAssociation.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"
#include "viewer/input/uViewInput.h"
#include "viewer/window/uViewNavigate.h"

#include <QAction>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>

namespace ostra {

QRect TViewInput::ScreenRect() const
{
    const QScreen *screen = view_.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void TViewInput::MenuFullScreenClick()
{
    if (view_.FullScreen) LeaveFullScreen();
    else EnterFullScreen();
}

void TViewInput::EnterFullScreen()
{
    TImageCC *cc = view_.ImageCC1;
    // 1. The click that switched must not also navigate: deferred action 11 gives it back.
    cc->OnClick = nullptr;
    view_.tips_->CloseTips();
    // 2.
    view_.FullScreen = true;
    cc->BeginUpdate();
    view_.PanelProperty->hide();
    // 3. Stay on top, no border; a window that is not maximised covers the screen.
    const bool maxed = view_.isMaximized();
    if (!maxed) {
        view_.SavedLeft = view_.x();
        view_.SavedTop = view_.y();
        view_.SavedWidth = view_.width();
        view_.SavedHeight = view_.height();
    }
    const bool shown = view_.isVisible();
    view_.setWindowFlags(view_.windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (!maxed) view_.setGeometry(ScreenRect());
    if (shown) view_.show(); // new window flags hide the window
    // 4. The banner leaves the layout; the pointer at the bottom brings it over the picture.
    if (TfrmViewBanner *banner = view_.frmViewBanner) {
        banner->hide();
        if (auto *layout = qobject_cast<QBoxLayout *>(view_.PanelMain->layout())) layout->removeWidget(banner);
    }
    // 5.
    if (cc->ViewStyle() != ccvsFitScreen) cc->SetViewStyle(ccvsBest);
    cc->EndUpdate(false);
    view_.BringToFront();
    view_.ScheduleDeferredAction(daConnectClick);
}

void TViewInput::LeaveFullScreen()
{
    TImageCC *cc = view_.ImageCC1;
    // 1.
    view_.tips_->CloseTips();
    if (TfrmViewBanner *banner = view_.frmViewBanner) {
        if (auto *layout = qobject_cast<QBoxLayout *>(view_.PanelMain->layout())) {
            layout->removeWidget(banner);
            layout->addWidget(banner); // at the bottom again
        }
    }
    cc->BeginUpdate();
    if (view_.frmViewBanner) view_.frmViewBanner->show();
    // 2. A normal sizeable window again. Always on top stays as its menu item says.
    const bool maxed = view_.isMaximized();
    const bool shown = view_.isVisible();
    Qt::WindowFlags flags = view_.windowFlags() & ~Qt::FramelessWindowHint;
    flags.setFlag(Qt::WindowStaysOnTopHint, view_.MenuTop && view_.MenuTop->isChecked());
    view_.setWindowFlags(flags);
    if (!maxed) {
        view_.move(view_.SavedLeft, view_.SavedTop);
        view_.resize(view_.SavedWidth, view_.SavedHeight);
    }
    if (shown) view_.show();
    // 3.
    view_.ApplyViewStyleToReduced();
    cc->EndUpdate(false);
    view_.UpdateTitleAndCounter();
    // 4. The EXIF panel stays hidden.
    view_.FullScreen = false;
    view_.BringToFront();
    view_.ScrollBoxViewResize();
}

// ---- options --------------------------------------------------------------------------------

void TViewInput::NCycViewClick()
{
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteBool("Browser", "Cycview", view_.NCycView->isChecked());
}

void TViewInput::NKeepScaleClick()
{
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteBool("Browser", "KeepScale", view_.NKeepScale->isChecked());
}

void TViewInput::NAcdSeeClick(int tag)
{
    view_.WheelAct = tag;
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteInteger("Common", "WheelAct", tag);
}

void TViewInput::N50Click(int tag)
{
    view_.DblAct = tag;
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteInteger("Common", "DblAct", tag);
}

void TViewInput::NClick0Click(int tag)
{
    switch (tag) {
    case 1: view_.ImageCC1->MoveStyle = ccmsZoomInView; break;
    case 2: view_.ImageCC1->MoveStyle = ccmsScroll; break;
    default: view_.ImageCC1->MoveStyle = ccmsZoomInViewCtrl; break;
    }
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteInteger("Common", "ClickAct", tag);
}

void TViewInput::N6Click(int tag)
{
    QString why;
    if (!SetFileAssociations(tag, &why)) ShowError(why);
}

} // namespace ostra
