// Keys through real key events on the window: every row of the key table, the shift states
// that must not match, the conditions of the delete and zoom keys, the key held back while the
// picture is modified, and the picture's context-menu shortcuts.
#include "InputFixture.h"

#include <QAction>
#include <QTest>
#include <set>

namespace ostra::test {
namespace {

struct KeyCase {
    int Key;
    Qt::KeyboardModifiers Mods;
    TViewCommand Expected; // vhNone: nothing runs
};

constexpr Qt::KeyboardModifiers kNo = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
const Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

TViewCommand Nav(int code) { return {vhNavigate, code}; }
TViewCommand Zoom(int tag) { return {vhZoom, tag}; }
TViewCommand Do(TViewHandler h, int tag = 0) { return {h, tag}; }
const TViewCommand kNothing{};

// Key, modifiers as Qt reports them, and what must run.
const std::vector<KeyCase> &KeyCases()
{
    static const std::vector<KeyCase> cases = {
        {Qt::Key_Backspace, kNo, Nav(1)},
        {Qt::Key_Backspace, kCtrl | kShift, Nav(1)},
        {Qt::Key_PageUp, kAlt, Nav(1)},
        {Qt::Key_Return, kNo, Do(vhDblClick, dsWindow)},
        {Qt::Key_Enter, kPad, Do(vhDblClick, dsWindow)},
        {Qt::Key_Escape, kCtrl, Do(vhDblClick, dsMenuItem)},
        {Qt::Key_Space, kShift, Nav(2)},
        {Qt::Key_PageDown, kNo, Nav(2)},
        {Qt::Key_End, kNo, Nav(3)},
        {Qt::Key_Home, kCtrl, Nav(0)},
        {Qt::Key_Left, kAlt, Nav(1)}, // the hidden main menu's item answers it
        {Qt::Key_Up, kAlt, Zoom(12)},
        {Qt::Key_Right, kAlt, Nav(2)},
        {Qt::Key_Down, kAlt, Zoom(13)},
        {Qt::Key_Left, kNo, Do(vhArrow, 2)},
        {Qt::Key_Up, kCtrl, Do(vhArrow, 0)},
        {Qt::Key_Right, kShift, Do(vhArrow, 3)},
        {Qt::Key_Down, kCtrlAlt, Do(vhArrow, 1)},
        {Qt::Key_Home, kPad, Nav(0)}, // the keypad's Home is Home
        {Qt::Key_Delete, kNo, Do(vhDelete, 0)},
        {Qt::Key_Delete, kShift, Do(vhDelete, 1)},
        {Qt::Key_Delete, kCtrl, kNothing},
        {Qt::Key_C, kCtrlAlt, Do(vhCopyTo, 0)},
        {Qt::Key_C, kShift, Do(vhBgColor)},
        {Qt::Key_C, kCtrl, kNothing},
        {Qt::Key_E, kCtrl, Do(vhEdit)},
        {Qt::Key_F, kCtrl, Do(vhFullScreen)},
        {Qt::Key_F, kNo, kNothing},
        {Qt::Key_M, kCtrlAlt, Do(vhCopyTo, 1)},
        {Qt::Key_O, kCtrl, Do(vhOpen)},
        {Qt::Key_O, kCtrl | kShift, kNothing},
        {Qt::Key_Q, kNo, Do(vhCloseWindow)},
        {Qt::Key_Q, kCtrl, Do(vhDblClick, dsMenuItem)}, // the exit item's key
        {Qt::Key_Q, kCtrl | kShift, Do(vhCloseWindow)},
        {Qt::Key_S, kCtrl, Do(vhSave)},
        {Qt::Key_S, kCtrlAlt, Do(vhSaveAs)},
        {Qt::Key_S, kCtrl | kShift, kNothing},
        {Qt::Key_Plus, kPad, Zoom(8)},
        {Qt::Key_Equal, kNo, Zoom(8)},
        {Qt::Key_Plus, kShift, Zoom(8)}, // Shift+= arrives as +
        {Qt::Key_Minus, kPad, Zoom(9)},
        {Qt::Key_Minus, kNo, Zoom(9)},
        {Qt::Key_Underscore, kShift, Zoom(9)},
        {Qt::Key_F1, kNo, Do(vhAbout)},
        {Qt::Key_F9, kCtrl, Do(vhProperty)},
        {Qt::Key_F12, kShift, Do(vhSlideShow)},
        {Qt::Key_Slash, kCtrl, Zoom(10)},
        {Qt::Key_Slash, kCtrl | kPad, Zoom(10)},
        {Qt::Key_Slash, kNo, kNothing},
        {Qt::Key_Backslash, kNo, Zoom(7)},
        {Qt::Key_Backslash, kCtrl, Zoom(11)}, // the fit-screen item's key
        {Qt::Key_Bar, kShift, Zoom(10)}, // Shift+\ arrives as |
        {Qt::Key_Backslash, kAlt, kNothing},
        {Qt::Key_L, kCtrl, Do(vhRotate, 1)},
        {Qt::Key_P, kCtrl, Do(vhPrint)},
        {Qt::Key_R, kCtrl, Do(vhRotate, 3)},
        {Qt::Key_Exclam, kShift, Do(vhRotate, 1)},
        {Qt::Key_At, kShift, Do(vhRotate, 3)},
        {Qt::Key_NumberSign, kShift, Do(vhRotate, 2)},
        {Qt::Key_Dollar, kShift, Do(vhRotate, 4)},
        {Qt::Key_Percent, kShift, Do(vhRotate, 5)},
        {Qt::Key_1, kNo, kNothing},
        {Qt::Key_1, kShift | kPad, kNothing},
        {Qt::Key_X, kNo, kNothing},
    };
    return cases;
}

TEST_F(InputTest, EveryKeyOfTheTableRunsItsCommand)
{
    TfmView &v = OpenPictures();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    Record();
    std::set<const TKeyRow *> rowsHit;
    for (const KeyCase &c : KeyCases()) {
        QTest::keyClick(&v, Qt::Key(c.Key), c.Mods);
        const std::vector<TViewCommand> seen = Take();
        const std::string what = QKeySequence(c.Key | c.Mods).toString().toStdString();
        if (c.Expected == kNothing) {
            EXPECT_TRUE(seen.empty()) << what << " ran " << seen.front();
        } else {
            ASSERT_EQ(seen.size(), 1u) << what;
            EXPECT_EQ(seen.front(), c.Expected) << what;
        }
        const bool pad = c.Mods.testFlag(Qt::KeypadModifier);
        if (const TKeyRow *row = FindKeyRow(NormalizedKey(c.Key, pad), ShiftStateOf(c.Mods))) rowsHit.insert(row);
    }
    // The cases above reach every row of the table.
    for (const TKeyRow &row : KeyTable())
        EXPECT_TRUE(rowsHit.count(&row)) << "row for key " << std::hex << row.Key << " not driven";
}

// A key shown beside a menu item runs the item's command: the menus take their keys and their
// commands from the command table, so every key of that table must lead to its own command.
TEST(CommandTable, EveryShortcutShownRunsItsOwnCommand)
{
    for (const TCommandRow &row : kCommandTable) {
        if (!row.Shortcut) continue;
        const QKeyCombination combo = QKeyCombination::fromCombined(row.Shortcut);
        const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
        const TKeyRow *key = FindKeyRow(NormalizedKey(combo.key(), mods.testFlag(Qt::KeypadModifier)),
                                        ShiftStateOf(mods));
        const std::string what = QKeySequence(combo).toString().toStdString();
        ASSERT_NE(key, nullptr) << what;
        EXPECT_EQ(key->Command, row.Command) << what;
    }
}

TEST_F(InputTest, CtrlQInFullScreenLeavesItAndKeepsTheWindow)
{
    TfmView &v = OpenPictures();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    QTest::keyClick(&v, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(v.FullScreen);
    QTest::keyClick(&v, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(v.FullScreen);
    EXPECT_TRUE(v.isVisible());
}

TEST_F(InputTest, DeleteAndZoomKeysWaitForTheirCommandsToBeAvailable)
{
    TfmView &v = OpenPictures();
    Record();
    v.frmViewBanner->SetDeleteEnabled(false); // list mode
    QTest::keyClick(&v, Qt::Key_Delete);
    QTest::keyClick(&v, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(Take().empty());
    v.frmViewBanner->SetDeleteEnabled(true);
    QTest::keyClick(&v, Qt::Key_Delete);
    EXPECT_EQ(Take(), (std::vector<TViewCommand>{{vhDelete, 0}}));

    // No picture: nothing to zoom, and the items say so.
    v.ImageCC1->ClearPicture();
    QTest::keyClick(&v, Qt::Key_Equal);
    QTest::keyClick(&v, Qt::Key_Minus);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(v.MenuZoomIn->isEnabled());
    EXPECT_FALSE(v.MenuZoomOut->isEnabled());
}

TEST_F(InputTest, ModifiedPictureNavigatesOnlyAfterTheKeyIsReleased)
{
    TfmView &v = OpenPictures();
    int prompts = 0;
    SetMessageBoxHook([&](TMsgKind, const QString &text) {
        EXPECT_EQ(text, kSaveChangesQuestion);
        ++prompts;
        return kIdNo;
    });
    PictureModified = true;
    QTest::keyPress(&v, Qt::Key_PageDown);
    QTest::qWait(250); // longer than the deferred-action timer
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(Index(), 0);
    EXPECT_TRUE(Input().DeferKey);

    QTest::keyRelease(&v, Qt::Key_PageDown);
    ASSERT_TRUE(WaitUntil([&] { return prompts == 1; }, 5000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(v.CurrentFile(), files_.at(1));
    EXPECT_FALSE(PictureModified);

    // Keys that do not navigate run at once, modified or not.
    Record();
    PictureModified = true;
    QTest::keyPress(&v, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Take(), (std::vector<TViewCommand>{{vhFullScreen, 0}}));
    QTest::keyRelease(&v, Qt::Key_F, Qt::ControlModifier);
    PictureModified = false;
}

TEST_F(InputTest, PictureWithFocusRunsItsContextMenuShortcuts)
{
    TfmView &v = OpenPictures();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.ImageCC1->setFocus();
    ASSERT_TRUE(v.ImageCC1->hasFocus());
    Record();
    QStringList fired;
    for (const char *name : {"MenuItem6", "MenuItem14", "MenuItem70"})
        QObject::connect(Item(name), &QAction::triggered, &v, [&fired, name] { fired << QString::fromLatin1(name); });
    QTest::keyClick(v.ImageCC1, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(v.ImageCC1, Qt::Key_Delete);
    QTest::keyClick(v.ImageCC1, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(v.ImageCC1, Qt::Key_PageDown); // not in that menu: the key handler
    EXPECT_EQ(fired, (QStringList{"MenuItem6", "MenuItem14", "MenuItem70"}));
    EXPECT_EQ(Take(), (std::vector<TViewCommand>{{vhOpen, 0}, {vhDelete, 0}, {vhFullScreen, 0}, {vhNavigate, 2}}));
}

} // namespace
} // namespace ostra::test
