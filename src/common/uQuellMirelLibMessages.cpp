// Message boxes captioned with the program's name, owned by the active window.
#include "uQuellMirelLib.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace ostra {

namespace {

// A single hook is created on first use and shared by Show and SetMessageBoxHook. An empty
// function means real boxes are shown.
TMessageBoxHook &Hook()
{
    static TMessageBoxHook hook;
    return hook;
}

int Show(TMsgKind kind, const QString &text)
{
    // The hook's raw answer is returned unchanged, and the public Ask functions then narrow it to
    // their own allowed ids.
    if (Hook()) return Hook()(kind, text);

    // With no active window the parent is null, and the box has no owner.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Ostra看图"));
    box.setTextFormat(Qt::PlainText); // file names must never be read as markup
    QString shown = text;
    // Turns "\r\n" into "\n" so that such text shows one line break, not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    switch (kind) {
    case TMsgKind::mkInfo:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgKind::mkError:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgKind::mkOkCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case TMsgKind::mkYesNo:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    case TMsgKind::mkYesNoCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // Escape or closing the window ends in the default branch. A yes/no box has no Cancel, so its
    // default answer there is IdNo.
    switch (box.exec()) {
    case QMessageBox::Ok: return IdOk;
    case QMessageBox::Yes: return IdYes;
    case QMessageBox::No: return IdNo;
    default: return kind == TMsgKind::mkYesNo ? IdNo : IdCancel;
    }
}

} // namespace

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook)
{
    // The old hook is moved out before the new one is stored, so a test can hand it back later to
    // restore the previous state.
    TMessageBoxHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void ShowInfo(const QString &text) { Show(TMsgKind::mkInfo, text); }
void ShowError(const QString &text) { Show(TMsgKind::mkError, text); }

int AskOkCancel(const QString &text)
{
    // Any answer other than IdOk, including an odd hook value, counts as cancel.
    return Show(TMsgKind::mkOkCancel, text) == IdOk ? IdOk : IdCancel;
}

int AskYesNoCancel(const QString &text)
{
    const int r = Show(TMsgKind::mkYesNoCancel, text);
    // Only IdYes and IdNo pass through; everything else becomes IdCancel.
    return r == IdYes || r == IdNo ? r : IdCancel;
}

// Only IdYes means yes; every other answer is no.
int AskYesNo(const QString &text) { return Show(TMsgKind::mkYesNo, text) == IdYes ? IdYes : IdNo; }

} // namespace ostra
