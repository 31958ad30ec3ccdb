/*
 * Filters the window's, the scroll box's and the picture's events, turns keys, wheel notches,
 * clicks and double-clicks into TViewCommand values, and dispatches them in Run to window methods
 * or the optional Handlers callbacks. A key that would navigate away from a modified picture is
 * held until its release and then scheduled as a deferred action; the window later calls
 * OnDeferredKey, which runs it. Wheel commands pass a time gate read through Clock. A double-click
 * is decided by DblClickOutcome, and the picture's mouse callbacks are detached while the
 * resulting command runs.
 */
#include "viewer/input/uViewInput.h"

#include "banner/uViewBanner.h"
#include "common/AppGlobals.h"
#include "viewer/view/ImageCC.h"
#include "viewer/view/ImageCCCursors.h"
#include "viewer/window/uView.h"
#include "viewer/window/uViewArt.h"
#include "viewer/exif/uViewExifPanel.h"
#include "viewer/input/uViewMenus.h"
#include "viewer/window/uViewNavigate.h"

#include <QAction>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace ostra {

namespace {

int64_t SteadyMs()
{
    // A function-local static timer that starts on the first call. Later calls return the
    // milliseconds elapsed since then, on a monotonic clock.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

TViewInput::TViewInput(TfmView &view) : QObject(&view), view_(view)
{
    setObjectName(QStringLiteral("ViewInput"));
    // The wheel gate reads time only through Clock.
    Clock = SteadyMs;
    menus_ = new TViewMenus(view, *this);

    // One filter watches three widgets. eventFilter tells them apart by `watched`.
    view.installEventFilter(this);
    view.ScrollBoxView->installEventFilter(this);
    view.ImageCC1->installEventFilter(this);
    // The picture takes the focus when clicked, so the shortcuts of its context menu apply.
    view.ImageCC1->setFocusPolicy(Qt::ClickFocus);
    view.ImageCC1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view.ImageCC1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { menus_->PopupPicture(view_.ImageCC1->mapToGlobal(p)); });
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { menus_->PopupAll(view_.mapToGlobal(p)); });

    // Runs with the key and shift state that FormKeyUp stored just before scheduling the action.
    view.OnDeferredKey = [this] { RunKeyAction(DeferredKey, DeferredShift); };
}

void TViewInput::TakeViewEvents()
{
    // The picture's press, move, release and double-click callbacks are set only here, not in the
    // constructor.
    AttachViewHandlers();
    view_.ImageCC1->OnDblClick = [this](TImageCC *) { Image1DblClick(dsView); };
}

TViewInput::~TViewInput() = default;

void TViewInput::AttachViewHandlers()
{
    TImageCC *view = view_.ImageCC1;
    view->OnMouseDown = [this](TImageCC *, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        LblMoveImageMouseDown(button, x, y);
    };
    view->OnMouseMove = [this](TImageCC *, Qt::MouseButton, Qt::KeyboardModifiers mods, int x, int y) {
        // The view's move callback carries a single button, so the button set captured in
        // eventFilter just before is used instead.
        LblMoveImageMouseMove(moveButtons_, mods, x, y);
    };
    view->OnMouseUp = [this](TImageCC *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        LblMoveImageMouseUp(x, y);
    };
}

// ---- commands -------------------------------------------------------------------------------

void TViewInput::Run(const TViewCommand &c)
{
    if (c.Handler == vhNone) return;
    // A set CommandHook that returns true consumes the command before it is dispatched.
    if (CommandHook && CommandHook(c)) return;
    TViewCommandHandlers &h = Handlers;
    switch (c.Handler) {
    case vhNone: break;
    case vhNavigate: view_.Navigate(c.Tag); break;
    case vhArrow: view_.MenuUpClick(c.Tag); break;
    case vhZoom: view_.NFitScreenClick(c.Tag); break;
    case vhDblClick: Image1DblClick(TDblClickSender(c.Tag)); break;
    case vhCloseWindow: CloseWindow(); break;
    case vhFullScreen: MenuFullScreenClick(); break;
    case vhOpen: OpenDialog(); break;
    case vhSave:
        // Each Handlers callback is optional. An unset one makes the command do nothing.
        if (h.MenuSaveClick) h.MenuSaveClick();
        break;
    case vhSaveAs:
        if (h.MenuSaveAsClick) h.MenuSaveAsClick();
        break;
    case vhCopyTo:
        if (h.MenuCopyToClick) h.MenuCopyToClick(c.Tag);
        break;
    case vhDelete:
        if (h.MenuFileDelDirectClick) h.MenuFileDelDirectClick(c.Tag);
        break;
    case vhRotate:
        if (h.NRotate270Click) h.NRotate270Click(c.Tag);
        break;
    case vhWallpaper:
        if (h.MenuClickSetWallPaper) h.MenuClickSetWallPaper(c.Tag);
        break;
    case vhAbout:
        if (h.MenuAboutClick) h.MenuAboutClick();
        break;
    case vhSlideShow:
        if (h.BtnSlideClick) h.BtnSlideClick();
        break;
    // The web page is opened later through the deferred-action queue, not inside the current
    // event.
    case vhWebPage: view_.ScheduleDeferredAction(daWebPage); break;
    case vhProperty: ToggleExifPanel(); break;
    case vhTop: view_.MenuTopClick(); break;
    case vhCycView: NCycViewClick(); break;
    case vhKeepScale: NKeepScaleClick(); break;
    case vhWheelHabit: NAcdSeeClick(c.Tag); break;
    case vhDblHabit: N50Click(c.Tag); break;
    case vhClickHabit: NClick0Click(c.Tag); break;
    case vhAssociation: N6Click(c.Tag); break;
    case vhPrint:     // printing, editing, the background colour and the start mode are
    case vhEdit:      // offered by the menus but do nothing
    case vhBgColor:
    case vhStartMode:
    case vhViewLRBtn:
        break;
    }
}

void TViewInput::OpenDialog()
{
    if (Handlers.MenuOpenClick) Handlers.MenuOpenClick();
}

void TViewInput::ToggleExifPanel()
{
    // The panel keeps its own check marks; without it the container alone is switched.
    if (auto *panel = view_.PanelProperty->findChild<TExifPanel *>()) panel->MenuPropertyClick();
    else view_.PanelProperty->setVisible(view_.PanelProperty->isHidden());
}

// ---- keys -----------------------------------------------------------------------------------

bool TViewInput::PictureScrolls() const
{
    // Best-fit and fit-screen never scroll, and neither does a hidden picture. Otherwise the
    // picture scrolls when it is wider or taller than the control: for example, 1200x800 in a
    // 1000x900 control scrolls, because of its width.
    TImageCC *cc = view_.ImageCC1;
    const TImageCCViewStyle style = cc->ViewStyle();
    if (style == ccvsBest || style == ccvsFitScreen || cc->isHidden()) return false;
    const TDisplaySize ds = cc->CalcDisplaySize();
    return ds.Ok && (ds.PicW > ds.CtrlW || ds.PicH > ds.CtrlH);
}

void TViewInput::FormKeyDown(int key, uint8_t shift)
{
    // The key and shift are recorded even when not deferred, so a later release can be matched
    // against them.
    DeferKey = PictureModified && KeyWouldNavigate(key, shift, PictureScrolls());
    pressedKey_ = key;
    pressedShift_ = shift;
    if (!DeferKey) RunKeyAction(key, shift);
}

void TViewInput::FormKeyUp(int key)
{
    // Only the release of the key that was held back runs it, once.
    if (!DeferKey || key != pressedKey_) return;
    // Cleared before scheduling, so a repeated release of the same key does nothing more.
    DeferKey = false;
    DeferredKey = key;
    DeferredShift = pressedShift_;
    view_.ScheduleDeferredAction(daKeyAction);
}

bool TViewInput::KeyConditionHolds(TKeyCondition condition) const
{
    switch (condition) {
    case kcNone: return true;
    // The delete keys act only while the banner exists and reports deletion as enabled.
    case kcDeleteEnabled: return view_.frmViewBanner && view_.frmViewBanner->DeleteEnabled();
    case kcZoomInEnabled:
    case kcZoomOutEnabled: {
        // The items' state follows the view now, not only when a menu last opened.
        const bool movie = view_.flash_->IsShown();
        QAction *item = condition == kcZoomInEnabled ? view_.MenuZoomIn : view_.MenuZoomOut;
        const bool can = movie || (condition == kcZoomInEnabled ? view_.ImageCC1->CanZoomIn()
                                                                 : view_.ImageCC1->CanZoomOut());
        // The check also updates the menu item's enabled state.
        item->setEnabled(can);
        return can;
    }
    }
    // Unknown conditions fail.
    return false;
}

void TViewInput::RunKeyAction(int key, uint8_t shift)
{
    const TKeyRow *row = FindKeyRow(key, shift);
    // An unknown key, or a row whose condition fails, is ignored.
    if (!row || !KeyConditionHolds(row->Condition)) return;
    Run(row->Command);
}

// ---- wheel ----------------------------------------------------------------------------------

void TViewInput::FormMouseWheel(bool down, uint8_t shift)
{
    const TViewCommand command = WheelCommand(shift, view_.WheelAct, down);
    // A wheel step with no command returns before the gate, so it uses up no gate time.
    if (command.Handler == vhNone) return;
    // A step the gate refuses is dropped, not queued.
    if (!wheelGate_.Pass(Clock())) return;
    Run(command);
}

// ---- mouse ----------------------------------------------------------------------------------

void TViewInput::LblMoveImageMouseDown(Qt::MouseButton button, int x, int y)
{
    // Recorded before the middle-button check, so a later double-click tests the cursor at this
    // point as well.
    lastPress_ = QPoint(x, y);
    if (button == Qt::MiddleButton) {
        Run(CommandOf(ciFullScreen));
        return;
    }
    // PressArea is read later by Image1DblClick.
    PressArea = view_.ImageCC1->HitTest(x, y);
}

// inView is already mapped into the picture's coordinates by eventFilter.
void TViewInput::pbBackMouseDown(Qt::MouseButton button, const QPoint &inView)
{
    if (button == Qt::MiddleButton) {
        Run(CommandOf(ciFullScreen));
        return;
    }
    lastPress_ = inView;
    PressArea = view_.ImageCC1->HitTest(inView.x(), inView.y());
}

void TViewInput::LblMoveImageMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y)
{
    // Any held button or shift state hides the side arrows instead of placing them.
    if (buttons != Qt::NoButton || ShiftStateOf(modifiers) != 0) {
        view_.HideArrows();
        return;
    }
    QWidget *box = view_.ScrollBoxView;
    if (view_.FullScreen && view_.frmViewBanner) {
        TfrmViewBanner *banner = view_.frmViewBanner;
        // In full screen the banner appears, laid over the bottom of the scroll box, only while
        // the pointer is near the bottom edge.
        if (PointerNearBottom(y, box->height(), banner->height())) {
            banner->setGeometry(box->x(), box->y() + box->height() - banner->height(), box->width(),
                                banner->height());
            banner->show();
            banner->raise();
        } else {
            banner->hide();
        }
    }
    // With no current file there are no arrows to place.
    if (view_.CurrentFile().isEmpty()) return;
    const TArrowPlacement p = ArrowPlacement(x, box->width(), box->height());
    const auto place = [](TArrowImage *arrow, bool show, const QRect &at) {
        if (!show) {
            arrow->hide();
            return;
        }
        arrow->setGeometry(at);
        arrow->show();
        arrow->raise();
    };
    place(view_.ImageLeft, p.ShowLeft, p.Left);
    place(view_.ImageRight, p.ShowRight, p.Right);
}

void TViewInput::LblMoveImageMouseUp(int x, int y)
{
    // Where the button went up is where the view's click navigates from.
    view_.lastMouseUp_ = QPoint(x, y);
}

// ---- double-click and exit ------------------------------------------------------------------

void TViewInput::Image1DblClick(TDblClickSender sender)
{
    TImageCC *cc = view_.ImageCC1;
    // The cursor shape at the last press decides PlainCursor: default, hand-move or hand-point
    // count as plain.
    const int cursor = cc->CursorFor(cc->HitTest(lastPress_.x(), lastPress_.y()));
    TDblClickInput in;
    in.Sender = sender;
    in.PressArea = PressArea;
    in.FullScreen = view_.FullScreen;
    in.ListEmpty = view_.BrowseList().IsEmpty();
    in.PlainCursor = cursor == crDefault || cursor == crHandMove || cursor == crHandPoint;
    in.DoubleClickAction = view_.DblAct;
    const TDblClickOutcome outcome = DblClickOutcome(in);
    if (outcome == doNothing) return;

    // The switch moves and resizes the window under the pointer: the view's press, move and
    // release handlers stay away meanwhile.
    cc->OnMouseDown = nullptr;
    cc->OnMouseMove = nullptr;
    cc->OnMouseUp = nullptr;
    switch (outcome) {
    case doLeaveFullScreen:
    // Entering and leaving full screen both run the same toggle command.
    case doEnterFullScreen: Run(CommandOf(ciFullScreen)); break;
    case doCloseWindow: Run(CommandOf(ciClose)); break;
    case doOpenDialog: Run(CommandOf(ciOpen)); break;
    case doNothing: break;
    }
    AttachViewHandlers();
}

void TViewInput::CloseWindow() { view_.close(); }

// ---- events ---------------------------------------------------------------------------------

bool TViewInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &view_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *e = static_cast<QKeyEvent *>(event);
            // Returning true consumes the key, so the window itself never receives key presses.
            FormKeyDown(NormalizedKey(*e), ShiftStateOf(e->modifiers()));
            return true;
        }
        case QEvent::KeyRelease: {
            auto *e = static_cast<QKeyEvent *>(event);
            // Auto-repeat releases are skipped, so only the real release can run a held-back key.
            if (!e->isAutoRepeat()) FormKeyUp(NormalizedKey(*e));
            return true;
        }
        case QEvent::Wheel: {
            auto *e = static_cast<QWheelEvent *>(event);
            // wheelSteps_.Add turns angle deltas into whole notches. Each notch runs
            // FormMouseWheel once, with a negative count meaning down.
            const int notches = wheelSteps_.Add(e->angleDelta().y());
            for (int i = 0; i < std::abs(notches); ++i) FormMouseWheel(notches < 0, ShiftStateOf(e->modifiers()));
            return true;
        }
        case QEvent::Move:
            // The tips are repositioned each time the window moves.
            view_.tips_->Reposition();
            break;
        case QEvent::Close:
            // Quitting in full screen leaves it first: the window's bounds are kept as they were.
            if (view_.FullScreen) LeaveFullScreen();
            break;
        default:
            break;
        }
    } else if (watched == view_.ImageCC1) {
        // The view reports moves without their buttons; they are taken here, just before.
        if (event->type() == QEvent::MouseMove) moveButtons_ = static_cast<QMouseEvent *>(event)->buttons();
    } else if (watched == view_.ScrollBoxView) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            // Presses on the scroll box are mapped into picture coordinates, so HitTest gets the
            // same coordinate system as presses on the picture.
            const QPoint at = view_.ImageCC1->mapFrom(view_.ScrollBoxView, e->position().toPoint());
            pbBackMouseDown(e->button(), at);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            Image1DblClick(dsViewArea);
        }
    }
    // Everything not consumed above continues to its widget.
    return QObject::eventFilter(watched, event);
}

} // namespace ostra
