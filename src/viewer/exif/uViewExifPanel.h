// PanelProperty: the main window's side panel with the file properties, the EXIF lines and the
// link to the photo's GPS position on a web map. The window tells it which picture is shown and
// where the grid's keys and wheel turns go; the panel does the rest.
#pragma once
#include "viewer/exif/uViewExif.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <string>

class QAction;
class QKeyEvent;
class QLabel;
class QTableWidget;
class QWheelEvent;

namespace ostra {

inline constexpr int kPanelPropertyWidth = 245;

// The picture on show: its path and its stored size as the decoder reported it.
struct TShownPicture {
    QString File;
    int Width = 0;
    int Height = 0;
};

class TExifPanel : public QFrame {
    Q_OBJECT
public:
    explicit TExifPanel(QWidget *parent = nullptr);

    // Rebuilds the grid for the picture on show; does nothing while the panel is hidden.
    void NotebookPropertyPageChanged();
    // Toggles the panel, sets MenuProperty's check mark and refreshes (MenuProperty, MenuItem60
    // and lblViewExif).
    void MenuPropertyClick();
    // Opens the map at the GPS position of the last EXIF read; nothing without a usable position.
    void lblGPSPosClick();

    // Asked at every refresh.
    std::function<TShownPicture()> ShownPicture;
    // The main window's own key and wheel handlers. The grid never keeps keys (OnGridKey gets both
    // presses and releases); it keeps wheel turns only while its rows do not all fit.
    std::function<void(QKeyEvent *)> OnGridKey;
    std::function<void(QWheelEvent *)> OnGridWheel;
    // Opens a web address with the desktop's browser (ShellOpen); tests replace it.
    std::function<void(const std::string &)> OpenAddress;
    // Where the EXIF lines come from (the codec library by default).
    TExifReader ExifReader = TExifReader::FromCodec();

    const OstraGps &Gps() const { return gps_; }

    // The widget whose visibility is the panel's: the panel itself, or the window's PanelProperty
    // container when the panel sits inside one. MenuProperty's check mark follows it.
    QWidget *VisibilityHost() const { return host_; }
    void SetVisibilityHost(QWidget *host);
    bool PanelHidden() const { return host_->isHidden(); }

    // ---- components (designer names) ----
    QFrame *Bevel1 = nullptr;
    QWidget *PanelExif = nullptr;
    QWidget *PanelExifCap = nullptr;
    QLabel *lblExifCap = nullptr;
    QLabel *lblViewExif = nullptr;
    QTableWidget *GridExif = nullptr;
    QWidget *PanelGPS = nullptr;
    QFrame *Bevel3 = nullptr;
    QLabel *lblGPSPos = nullptr;
    // Caption "EXIF", F9. MenuProperty belongs in the main menu (checkable), MenuItem60 in the
    // pop-up menu; the window adds them where they belong, or hands the panel its own items.
    // Guarded: items handed in by the window may go before the panel does.
    QPointer<QAction> MenuProperty;
    QPointer<QAction> MenuItem60;
    // Takes the window's own menu items in place of the panel's (a null one keeps the panel's).
    // Their clicks must end in MenuPropertyClick; the panel keeps their check marks.
    void UseMenuItems(QAction *menuProperty, QAction *menuItem60);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateComponents();
    void FillGrid(const QList<TGridRow> &rows);
    void FitColumns();
    void FitValueColumn();
    bool GridScrolls() const;
    void SyncCheckMark(QObject *watched, QEvent *event);
    void UpdateCheckMarks();
    void MatchGridColours();

    QWidget *host_ = this;
    OstraGps gps_; // the one GPS record: cleared before every EXIF read
    int widestValue_ = 0;
};

} // namespace ostra
