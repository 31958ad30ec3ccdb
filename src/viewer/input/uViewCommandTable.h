// Every command of the main window by name: the handler it reaches, the tag its handler reads,
// and the key shown beside its menu items. The key table, the menus and the banner's buttons
// all name commands from this one table, so a command is added here once and a shortcut shown
// in a menu is the key that runs the same command. Plain constexpr data, usable without a
// window (the banner includes it too).
#pragma once
#include <Qt>

#include <array>
#include <cstdint>

namespace ostra {

// The handlers commands reach, named after the window's event handlers.
enum TViewHandler : uint8_t {
    vhNone,
    vhNavigate,    // tBtnFirstImageClick: a TNavCode, or an index + ncThumbnailBase
    vhArrow,       // MenuUpClick: a TArrowTag
    vhZoom,        // NFitScreenClick: a TZoomTag
    vhDblClick,    // Image1DblClick: a TDblClickSender
    vhCloseWindow, // the Q key
    vhFullScreen,  // MenuFullScreenClick
    vhOpen,        // MenuOpenClick
    vhSave,        // MenuSaveClick
    vhSaveAs,      // MenuSaveAsClick
    vhCopyTo,      // MenuCopyToClick: a TCopyTag
    vhDelete,      // MenuFileDelDirectClick: a TDeleteTag
    vhRotate,      // NRotate270Click: a TRotateTag
    vhWallpaper,   // MenuClickSetWallPaper: a TWallpaperTag
    vhPrint,       // NPrintClick: does nothing
    vhEdit,        // NEditClick: does nothing
    vhBgColor,     // background colour: does nothing
    vhProperty,    // MenuPropertyClick: EXIF panel on or off
    vhAbout,       // MenuAboutClick
    vhWebPage,     // Ostra1Click
    vhSlideShow,   // BtnSlideClick
    vhTop,         // MenuTopClick
    vhCycView,     // NCycViewClick
    vhKeepScale,   // NKeepScaleClick
    vhWheelHabit,  // NAcdSeeClick: 0 change picture, 1 zoom
    vhDblHabit,    // N50Click: 0 close, 1 full screen, 2 nothing
    vhClickHabit,  // NClick0Click: 0 Ctrl+click 1:1, 1 click 1:1, 2 nothing
    vhAssociation, // N6Click: association mode 0..3
    vhStartMode,   // N8Click: does nothing
    vhViewLRBtn,   // NViewLRBtn: does nothing
};

// Navigation codes (the sender tags of the navigation buttons and items).
enum TNavCode : int {
    ncFirst = 0,
    ncPrevious = 1,
    ncNext = 2,
    ncLast = 3,
    ncPageBack = 5,    // seven back
    ncPageForward = 6, // seven on
    ncThumbnailBase = 7, // a banner thumbnail: its list index + 7
};
enum TArrowTag : int { atUp = 0, atDown = 1, atLeft = 2, atRight = 3 };
enum TZoomTag : int {
    ztBestFit = 7,
    ztZoomIn = 8,
    ztZoomOut = 9,
    ztOriginalSize = 10,
    ztFitScreen = 11,
    ztFitWidth = 12,
    ztFitHeight = 13,
};
enum TRotateTag : int { rtLeft90 = 1, rt180 = 2, rtRight90 = 3, rtMirror = 4, rtFlip = 5 };
enum TCopyTag : int { ctCopy = 0, ctMove = 1 };
enum TDeleteTag : int { dtRecycle = 0, dtForGood = 1 };
enum TWallpaperTag : int { wtCentre = 0, wtTile = 1, wtStretch = 2 };

// Who double-clicked (Image1DblClick's sender).
enum TDblClickSender : int { dsView, dsViewArea, dsFlash, dsMenuItem, dsWindow };

struct TViewCommand {
    TViewHandler Handler = vhNone;
    int Tag = 0;
    friend constexpr bool operator==(TViewCommand, TViewCommand) = default;
};

// The named commands.
enum TCommandId : uint8_t {
    ciNone,
    ciOpen, ciSave, ciSaveAs, ciCopyTo, ciMoveTo, ciRecycle, ciDeleteForGood,
    ciFirst, ciPrevious, ciNext, ciLast,
    ciBestFit, ciZoomIn, ciZoomOut, ciOriginalSize, ciFitScreen, ciFitWidth, ciFitHeight,
    ciScrollUp, ciScrollDown, ciScrollLeft, ciScrollRight,
    ciRotateLeft, ciRotateRight, ciRotate180, ciMirror, ciFlip,
    ciWallpaperCentre, ciWallpaperTile, ciWallpaperStretch,
    ciPrint, ciEdit, ciBackground, ciProperties, ciFullScreen, ciSlideShow,
    ciAssociateCommon, ciAssociateWithRaw, ciAssociateAll, ciAssociateNone,
    ciWheelChangesPicture, ciWheelZooms,
    ciClickCtrlActualSize, ciClickActualSize, ciClickNothing,
    ciDblClickCloses, ciDblClickFullScreen, ciDblClickNothing,
    ciStartOne, ciStartMany,
    ciCycle, ciAlwaysOnTop, ciSideButtons, ciKeepScale,
    ciWebPage, ciAbout,
    ciExit,      // the exit item and Esc: leave full screen, or close
    ciEnter,     // Enter: as a double-click on the window
    ciClose,     // Q: close the window
    ciCount
};

struct TCommandRow {
    TCommandId Id;
    TViewCommand Command;
    int Shortcut; // QKeyCombination::toCombined() of the key shown beside its menu items; 0 none
};

namespace detail {
constexpr int K(QKeyCombination c) { return c.toCombined(); }
constexpr int kPadCtrl = int(Qt::ControlModifier | Qt::KeypadModifier);
} // namespace detail

// In TCommandId order.
inline constexpr std::array<TCommandRow, ciCount> kCommandTable = {{
    {ciNone, {vhNone, 0}, 0},
    {ciOpen, {vhOpen, 0}, detail::K(Qt::CTRL | Qt::Key_O)},
    {ciSave, {vhSave, 0}, detail::K(Qt::CTRL | Qt::Key_S)},
    {ciSaveAs, {vhSaveAs, 0}, detail::K(Qt::CTRL | Qt::ALT | Qt::Key_S)},
    {ciCopyTo, {vhCopyTo, ctCopy}, detail::K(Qt::CTRL | Qt::ALT | Qt::Key_C)},
    {ciMoveTo, {vhCopyTo, ctMove}, detail::K(Qt::CTRL | Qt::ALT | Qt::Key_M)},
    {ciRecycle, {vhDelete, dtRecycle}, Qt::Key_Delete},
    {ciDeleteForGood, {vhDelete, dtForGood}, detail::K(Qt::SHIFT | Qt::Key_Delete)},
    {ciFirst, {vhNavigate, ncFirst}, Qt::Key_Home},
    {ciPrevious, {vhNavigate, ncPrevious}, Qt::Key_PageUp},
    {ciNext, {vhNavigate, ncNext}, Qt::Key_PageDown},
    {ciLast, {vhNavigate, ncLast}, Qt::Key_End},
    {ciBestFit, {vhZoom, ztBestFit}, Qt::Key_Backslash},
    {ciZoomIn, {vhZoom, ztZoomIn}, Qt::Key_Equal},
    {ciZoomOut, {vhZoom, ztZoomOut}, Qt::Key_Minus},
    {ciOriginalSize, {vhZoom, ztOriginalSize}, detail::kPadCtrl | Qt::Key_Slash},
    {ciFitScreen, {vhZoom, ztFitScreen}, detail::K(Qt::CTRL | Qt::Key_Backslash)},
    {ciFitWidth, {vhZoom, ztFitWidth}, detail::K(Qt::ALT | Qt::Key_Up)},
    {ciFitHeight, {vhZoom, ztFitHeight}, detail::K(Qt::ALT | Qt::Key_Down)},
    {ciScrollUp, {vhArrow, atUp}, 0},
    {ciScrollDown, {vhArrow, atDown}, 0},
    {ciScrollLeft, {vhArrow, atLeft}, 0},
    {ciScrollRight, {vhArrow, atRight}, 0},
    {ciRotateLeft, {vhRotate, rtLeft90}, detail::K(Qt::CTRL | Qt::Key_L)},
    {ciRotateRight, {vhRotate, rtRight90}, detail::K(Qt::CTRL | Qt::Key_R)},
    {ciRotate180, {vhRotate, rt180}, detail::K(Qt::SHIFT | Qt::Key_3)},
    {ciMirror, {vhRotate, rtMirror}, detail::K(Qt::SHIFT | Qt::Key_4)},
    {ciFlip, {vhRotate, rtFlip}, detail::K(Qt::SHIFT | Qt::Key_5)},
    {ciWallpaperCentre, {vhWallpaper, wtCentre}, 0},
    {ciWallpaperTile, {vhWallpaper, wtTile}, 0},
    {ciWallpaperStretch, {vhWallpaper, wtStretch}, 0},
    {ciPrint, {vhPrint, 0}, detail::K(Qt::CTRL | Qt::Key_P)},
    {ciEdit, {vhEdit, 0}, detail::K(Qt::CTRL | Qt::Key_E)},
    {ciBackground, {vhBgColor, 0}, detail::K(Qt::SHIFT | Qt::Key_C)},
    {ciProperties, {vhProperty, 0}, Qt::Key_F9},
    {ciFullScreen, {vhFullScreen, 0}, detail::K(Qt::CTRL | Qt::Key_F)},
    {ciSlideShow, {vhSlideShow, 0}, Qt::Key_F12},
    {ciAssociateCommon, {vhAssociation, 0}, 0},
    {ciAssociateWithRaw, {vhAssociation, 1}, 0},
    {ciAssociateAll, {vhAssociation, 2}, 0},
    {ciAssociateNone, {vhAssociation, 3}, 0},
    {ciWheelChangesPicture, {vhWheelHabit, 0}, 0},
    {ciWheelZooms, {vhWheelHabit, 1}, 0},
    {ciClickCtrlActualSize, {vhClickHabit, 0}, 0},
    {ciClickActualSize, {vhClickHabit, 1}, 0},
    {ciClickNothing, {vhClickHabit, 2}, 0},
    {ciDblClickCloses, {vhDblHabit, 0}, 0},
    {ciDblClickFullScreen, {vhDblHabit, 1}, 0},
    {ciDblClickNothing, {vhDblHabit, 2}, 0},
    {ciStartOne, {vhStartMode, 0}, 0},
    {ciStartMany, {vhStartMode, 1}, 0},
    {ciCycle, {vhCycView, 0}, 0},
    {ciAlwaysOnTop, {vhTop, 0}, 0},
    {ciSideButtons, {vhViewLRBtn, 0}, 0},
    {ciKeepScale, {vhKeepScale, 0}, 0},
    {ciWebPage, {vhWebPage, 0}, 0},
    {ciAbout, {vhAbout, 0}, Qt::Key_F1},
    {ciExit, {vhDblClick, dsMenuItem}, detail::K(Qt::CTRL | Qt::Key_Q)},
    {ciEnter, {vhDblClick, dsWindow}, 0},
    {ciClose, {vhCloseWindow, 0}, 0},
}};

constexpr bool CommandTableInOrder()
{
    for (size_t i = 0; i < kCommandTable.size(); ++i)
        if (kCommandTable[i].Id != TCommandId(i)) return false;
    return true;
}
static_assert(CommandTableInOrder(), "kCommandTable must list the commands in TCommandId order");

constexpr const TCommandRow &CommandRow(TCommandId id) { return kCommandTable[id]; }
constexpr TViewCommand CommandOf(TCommandId id) { return kCommandTable[id].Command; }

} // namespace ostra
