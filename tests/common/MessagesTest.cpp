// Message boxes: caption, icon, buttons and the values they return.
#include "common/DarkLook.h"
#include "common/uQuellMirelLib.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ostra;

namespace {

struct TSeenBox {
    QString Title, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    Qt::TextFormat Format = Qt::AutoText;
    QPalette Palette;
};

// Presses `button` on the box that the call opens, remembering what the box looked like.
template <typename Call>
auto AnswerBox(QMessageBox::StandardButton button, TSeenBox *seen, Call call)
{
    // The zero-delay timer fires only once the event loop runs, which happens while the call's
    // modal box is open. It then presses the button on the first visible QMessageBox.
    QTimer::singleShot(0, [=] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible()) continue;
            *seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->textFormat(), box->palette()};
            box->button(button)->click();
            return;
        }
    });
    // The timer is queued before the call, because the call does not return until the box is
    // closed.
    return call();
}

} // namespace

TEST(MessageBoxes, RealBoxesLookRightAndReturnWindowsIds)
{
    TSeenBox seen;
    // The text holds HTML tags and a CRLF. The box must show it as plain text, with CRLF reduced
    // to LF, so the markup is not interpreted.
    EXPECT_EQ(AnswerBox(QMessageBox::Cancel, &seen, [] { return AskOkCancel("<b>a</b>\r\nb"); }), IdCancel);
    EXPECT_EQ(seen.Title, QStringLiteral("Ostra看图"));
    EXPECT_EQ(seen.Icon, QMessageBox::Question);
    EXPECT_EQ(seen.Buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(seen.Format, Qt::PlainText);
    EXPECT_EQ(seen.Text, "<b>a</b>\nb");

    // Each pressed Qt button must map to the fixed numeric ids checked at the end: Ok 1, Cancel 2,
    // Yes 6, No 7.
    EXPECT_EQ(AnswerBox(QMessageBox::Ok, &seen, [] { return AskOkCancel("q"); }), IdOk);
    EXPECT_EQ(AnswerBox(QMessageBox::No, &seen, [] { return AskYesNoCancel("q"); }), IdNo);
    EXPECT_EQ(seen.Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(AnswerBox(QMessageBox::Yes, &seen, [] { return AskYesNoCancel("q"); }), IdYes);
    EXPECT_EQ(AnswerBox(QMessageBox::Cancel, &seen, [] { return AskYesNoCancel("q"); }), IdCancel);
    AnswerBox(QMessageBox::Ok, &seen, [] { ShowInfo("done"); return 0; });
    EXPECT_EQ(seen.Icon, QMessageBox::Information);
    EXPECT_EQ(seen.Buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.Title, QStringLiteral("Ostra看图"));
    EXPECT_EQ(IdOk, 1);
    EXPECT_EQ(IdCancel, 2);
    EXPECT_EQ(IdYes, 6);
    EXPECT_EQ(IdNo, 7);
}

TEST(MessageBoxes, HookAnswersWithoutAWindowAndOddAnswersBecomeCancel)
{
    QList<TMsgKind> kinds;
    int answer = IdYes;
    // With a hook installed, no window opens. The hook's answer is kept only when that button
    // exists on the box; any other answer becomes IdCancel.
    const TMessageBoxHook previous = SetMessageBoxHook([&](TMsgKind k, const QString &) {
        kinds << k;
        return answer;
    });
    EXPECT_EQ(AskYesNoCancel("x"), IdYes);
    EXPECT_EQ(AskOkCancel("x"), IdCancel); // "Yes" is not a button of this box
    answer = IdOk;
    EXPECT_EQ(AskOkCancel("x"), IdOk);
    EXPECT_EQ(AskYesNoCancel("x"), IdCancel);
    ShowInfo("x");
    // The previous hook is restored before the last check, so a failure there cannot leave the
    // hook installed.
    SetMessageBoxHook(previous);
    // ShowInfo also passes through the hook, as mkInfo, and each call is recorded in order.
    EXPECT_EQ(kinds, (QList<TMsgKind>{TMsgKind::mkYesNoCancel, TMsgKind::mkOkCancel, TMsgKind::mkOkCancel,
                                      TMsgKind::mkYesNoCancel, TMsgKind::mkInfo}));
}

TEST(MessageBoxes, BoxesAndDialogsFollowTheDarkLook)
{
    // The application palette is saved and set back afterwards, so the dark look does not carry
    // into later tests.
    const QPalette before = QApplication::palette();
    ApplyDarkLook(*qApp);
    TSeenBox seen;
    AnswerBox(QMessageBox::Ok, &seen, [] { ShowInfo("暗色"); return 0; });
    // Lightness runs from 0 to 255. Dark backgrounds must stay below 70 or 80, and text must stay
    // above 180.
    EXPECT_LT(seen.Palette.color(QPalette::Window).lightness(), 70);
    EXPECT_GT(seen.Palette.color(QPalette::WindowText).lightness(), 180);
    EXPECT_LT(seen.Palette.color(QPalette::Button).lightness(), 80);
    EXPECT_GT(seen.Palette.color(QPalette::ButtonText).lightness(), 180);
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog, true);
    // fileNameEdit is the object name of the line edit in Qt's own file dialog, which is why the
    // native dialog is turned off.
    QLineEdit *name = files.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_LT(name->palette().color(QPalette::Base).lightness(), 70);
    EXPECT_GT(name->palette().color(QPalette::Text).lightness(), 180);
    QApplication::setPalette(before);
}
