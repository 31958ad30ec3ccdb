// TViewInput: the main window's keys, wheel, clicks, double-clicks and menu commands, and its
// modes: full screen, always on top and the user's habits for the wheel, the double-click and
// the click, which are kept in the settings file. Every input ends in Run(command), so tests
// can watch (and stop) the commands without the whole picture pipeline.
#pragma once
#include "viewer/input/uViewInputKeys.h"

#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>

namespace ostra {

class TfmView;
class TViewMenus;

// The commands that other units carry out: the file commands, the about box, the product page
// and the slideshow. Each unit fills its own when it is made; an empty one does nothing. This
// is the only place such a command is plugged in: keys, menus and the banner all reach it
// through Run.
struct TViewCommandHandlers {
    std::function<void()> MenuOpenClick;
    std::function<void()> MenuSaveClick;
    std::function<void()> MenuSaveAsClick;
    std::function<void(int tag)> MenuCopyToClick;        // 0 copy, 1 move
    std::function<void(int tag)> MenuFileDelDirectClick; // 0 recycle bin, 1 for good
    std::function<void(int tag)> NRotate270Click;        // 1..5
    std::function<void(int tag)> MenuClickSetWallPaper;  // 0 centre, 1 tile, 2 stretch
    std::function<void()> MenuAboutClick;
    std::function<void()> Ostra1Click; // the product page, run by deferred action 6
    std::function<void()> BtnSlideClick;
};

class TViewInput : public QObject {
    Q_OBJECT
public:
    // Builds the menus and takes the window's key, wheel and mouse events. Call once the
    // window's components and its view control's own handlers exist.
    explicit TViewInput(TfmView &view);
    ~TViewInput() override;
    // Takes the view control's press, move, release and double-click events; once the window
    // has set the view's other handlers.
    void TakeViewEvents();

    TViewMenus &Menus() const { return *menus_; }

    // Every command ends here. When CommandHook is set and returns true the command counts as
    // done and is not run (tests watch the commands this way).
    std::function<bool(const TViewCommand &)> CommandHook;
    void Run(const TViewCommand &command);
    TViewCommandHandlers Handlers;

    // ---- keys ----
    void FormKeyDown(int key, uint8_t shift);
    void FormKeyUp(int key);
    // The key table's action for a key (run at once, or by deferred action 2).
    void RunKeyAction(int key, uint8_t shift);
    bool DeferKey = false;
    int DeferredKey = 0;        // remembered at the release, for deferred action 2
    uint8_t DeferredShift = 0;

    // ---- wheel ----
    void FormMouseWheel(bool down, uint8_t shift);
    // Milliseconds of a steady clock; tests replace it.
    std::function<int64_t()> Clock;

    // ---- mouse on the picture ----
    void LblMoveImageMouseDown(Qt::MouseButton button, int x, int y);
    void LblMoveImageMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void LblMoveImageMouseUp(int x, int y);
    void pbBackMouseDown(Qt::MouseButton button, const QPoint &inView);
    int PressArea = 0; // hit area under the last press: 1 drag, 2 next, 3 previous

    // ---- double-click, exit and window modes ----
    void Image1DblClick(TDblClickSender sender);
    void MenuFullScreenClick(); // enters full screen, or leaves it
    void CloseWindow();         // closing in full screen leaves it first
    bool PictureScrolls() const;

    // ---- options (each writes its setting at once) ----
    void NCycViewClick();
    void NKeepScaleClick();
    void NAcdSeeClick(int tag);
    void N50Click(int tag);
    void NClick0Click(int tag);
    void N6Click(int tag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AttachViewHandlers();
    void EnterFullScreen();
    void LeaveFullScreen();
    void OpenDialog();
    void ToggleExifPanel();
    bool KeyConditionHolds(TKeyCondition condition) const;
    QRect ScreenRect() const;

    TfmView &view_;
    TViewMenus *menus_ = nullptr;
    TWheelAccumulator wheelSteps_;
    TWheelGate wheelGate_;
    // The inner bounds before full screen: the frame's size is unknown while it is off.
    QRect clientBeforeFullScreen_;
    QPoint lastPress_;
    Qt::MouseButtons moveButtons_; // buttons held during the view control's current move event
    int pressedKey_ = 0;
    uint8_t pressedShift_ = 0;
};

} // namespace ostra
