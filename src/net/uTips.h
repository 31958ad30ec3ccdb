// The one-time hint of list mode: a small borderless window over the middle of the main window
// saying that the archive's pictures can now be stepped through. Shown at most once per
// settings file; gone after five seconds or as soon as the user changes the view.
#pragma once

#include "viewer/window/uViewParts.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QTimer;

namespace ostra {

// The hint's caption.
extern const QString kTipsCaption;

// Top-left of the hint: centred horizontally on the main window, its bottom at the window's
// middle (halvings round toward zero).
QPoint TipsPosition(const QRect &mainWindow, QSize tips);
// The hint's rounded outline for a client area of size.
QRegion TipsOutline(QSize size);

// The form: 385 x 44, dark, with one white line of text; takes no input.
class TfmTips : public QWidget {
    Q_OBJECT
public:
    TfmTips();

    QLabel *Image3 = nullptr;
    QLabel *TntLabel1 = nullptr;
    QTimer *Timer1 = nullptr;
};

// The main window's tips place: decides when the hint is shown and closes and moves it.
class TTips final : public ITipsWindow {
public:
    // settingsFile holds "Common"/"HideTips".
    TTips(QWidget *mainWindow, QString settingsFile);
    ~TTips() override;

    void ShowTipsOnce(const QStringList &list) override;
    void CloseTips() override;
    void Reposition() override { PlaceTips(); }

    void PlaceTips();
    // Reads "HideTips"; when it is false writes it true at once. Returns the value read.
    bool TipsShownBefore();

    TfmTips *Tips() const { return Tips_.get(); }
    bool TipsOffered() const { return TipsOffered_; }

private:
    void Timer1Timer();

    struct TLaterDelete {
        void operator()(QObject *o) const;
    };

    QPointer<QWidget> main_;
    QString settingsFile_;
    std::unique_ptr<TfmTips, TLaterDelete> Tips_;
    bool TipsOffered_ = false;
};

} // namespace ostra
