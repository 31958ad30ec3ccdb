// TfmView: the main window. This unit holds its creation, first activation, closing, the window
// settings, and the window messages that other processes send it (the hand-off of a second start,
// the archiver host's close command, the close message). The picture pipeline plugs in through
// the open/show methods below.
#pragma once
#include "platform/WindowEndpoint.h"

#include <QMainWindow>
#include <QString>
#include <cstdint>

class QAction;
class QMenu;
class QScrollArea;
class QTimer;
class QWidget;

namespace ostra {

class TBackgroundWorker;

// The class name the window registers; a second start looks for it.
inline constexpr char kMainWindowClass[] = "OstraMirelCorvoYS.UnicodeClass";
inline constexpr int kDesignClientWidth = 931;
inline constexpr int kDesignClientHeight = 570;
inline constexpr int kHandOffGuardMs = 800;

// Answers of the save-changes prompt (message-box button codes).
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdCancel = 2;

class TfmView : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmView(QWidget *parent = nullptr);
    ~TfmView() override;

    // The window's endpoint handle (0 when it could not register one).
    WindowHandle Handle() const;

    // After the message loop: the window settings, in their fixed order, then the lists and
    // workers are freed.
    void SaveWindowSettings();
    void ReleaseResources();

    // Window messages from other processes (WM_COPYDATA, the close message).
    int32_t HandleWindowMessage(const EndpointMessage &m);
    int32_t WMCopyData(const EndpointMessage &m);
    bool HandOffGuarded() const { return receiveBusy_; }

    // Reads the list file ConfigPath into FileList, FileIndex and HostWindow.
    void ReadListFile();
    void BringToFront();

    // ---- the picture pipeline's entry points (the loading work fills them) ----
    void OpenPath(const QString &path, bool bringToFront);
    void OpenByName(const QString &name);
    void ShowEmptyState();
    int AskSaveChanges(); // kIdYes, kIdNo or kIdCancel
    void Navigate(int direction);
    void ScheduleDeferredAction(int code);
    void ScrollBoxViewResize();
    QString CurrentFile() const { return currentFile_; }

    // Set while the open or save dialog is showing: hand-offs are refused meanwhile.
    bool OpenDialogShowing = false;
    bool SaveDialogShowing = false;

    // ---- components (designer names) ----
    QWidget *PanelMain = nullptr;
    QScrollArea *ScrollBoxView = nullptr;
    QWidget *PanelProperty = nullptr;
    QTimer *TimerReceiveMsg = nullptr; // the 800 ms hand-off guard
    QTimer *Timer1 = nullptr;          // deferred actions, 80 ms one-shot
    QMenu *PopupMenuView = nullptr;
    QAction *NScrPrevImage = nullptr;
    QAction *NScrNextImage = nullptr;
    QAction *NCycView = nullptr;
    QAction *NKeepScale = nullptr;
    QAction *MenuTop = nullptr;
    TBackgroundWorker *bgLoader = nullptr;
    TBackgroundWorker *bgShowImage = nullptr; // the list builder

    // ---- settings read at creation ----
    int WheelAct = 0;
    int DblAct = 1;
    int Quality = 3;
    bool Maxed = false;
    int SavedLeft = 0, SavedTop = 0, SavedWidth = kDesignClientWidth, SavedHeight = kDesignClientHeight;
    bool TopOnActivate = false; // "bTop": MenuTop is switched on at first activation
    bool FullScreen = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void CreateComponents();
    void FormCreate();
    void FormActivate();
    void TimerReceiveMsgTimer();
    void Timer1Timer();
    void MenuTopClick();
    void SetAlwaysOnTop(bool on);

    TWindowEndpoint *endpoint_ = nullptr;
    bool receiveBusy_ = false;
    bool activated_ = false;
    int deferredAction_ = 0;
    QString currentFile_;
};

} // namespace ostra
