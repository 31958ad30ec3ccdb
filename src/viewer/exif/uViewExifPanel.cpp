/*
 * Builds and runs the side panel: a caption with a close label, a two-column grid of property and
 * EXIF rows, and a GPS strip that opens a web map. NotebookPropertyPageChanged asks ShownPicture
 * for the file, builds the page through BuildPropertyPage, fills the grid and keeps the GPS record
 * for lblGPSPosClick. Visibility belongs to a host widget: MenuPropertyClick toggles it, and the
 * check marks follow it through event and eventFilter. One event filter passes the grid's keys and
 * most wheel turns to the window, swallows its mouse input and turns left clicks on the labels
 * into actions.
 */
#include "viewer/exif/uViewExifPanel.h"

#include "common/uQuellMirelLib.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace ostra {

namespace {

constexpr int kCaptionHeight = 20;
constexpr int kGpsHeight = 26;
constexpr int kRowHeight = 18;
constexpr int kNameColumnWidth = 56;
constexpr int kValueColumnWidth = 256;

const QString kGpsHint = QStringLiteral("GPS定位查看Google卫星地图");

// "宋体" where it exists, else the machine's CJK font.
QFont PanelFont(const QFont &base)
{
    QFont font = base;
    // The families are tried in order, so SimSun or a Noto CJK face is used when the first is
    // missing; the pixel size stays 12 whichever is found.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans CJK")});
    font.setPixelSize(12);
    return font;
}

// A one-pixel grey separator; a vertical one is fixed in width and a horizontal one in height, so
// the layout never widens its thin side.
QFrame *Line(QWidget *parent, const char *name, QFrame::Shape shape)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    line->setPalette(pal);
    if (shape == QFrame::VLine) line->setFixedWidth(1);
    else line->setFixedHeight(1);
    return line;
}

// A click counts on release only, and only while the pointer is still inside the widget, so
// pressing a label and dragging off it does nothing; a watched object that is not a widget never
// counts.
bool IsLeftClick(QEvent *event, QObject *watched)
{
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    return mouse->button() == Qt::LeftButton && widget && widget->rect().contains(mouse->position().toPoint());
}

} // namespace

TExifPanel::TExifPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelProperty"));
    // Set here so that lblGPSPosClick has an opener by default; tests may replace it.
    OpenAddress = [](const std::string &address) { ShellOpen(address); };
    CreateComponents();
}

void TExifPanel::CreateComponents()
{
    setFrameShape(QFrame::NoFrame);
    setFixedWidth(kPanelPropertyWidth);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Bevel1 = Line(this, "Bevel1", QFrame::VLine);
    outer->addWidget(Bevel1);

    PanelExif = new QWidget(this);
    PanelExif->setObjectName(QStringLiteral("PanelExif"));
    // Set on PanelExif, so the caption labels, the grid and the GPS label beneath it all inherit
    // it.
    PanelExif->setFont(PanelFont(font()));
    outer->addWidget(PanelExif, 1);
    auto *column = new QVBoxLayout(PanelExif);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    PanelExifCap = new QWidget(PanelExif);
    PanelExifCap->setObjectName(QStringLiteral("PanelExifCap"));
    PanelExifCap->setFixedHeight(kCaptionHeight);
    auto *caption = new QHBoxLayout(PanelExifCap);
    caption->setContentsMargins(0, 0, 4, 0);
    caption->setSpacing(0);
    lblExifCap = new QLabel(QStringLiteral(" EXIF 照片信息"), PanelExifCap);
    lblExifCap->setObjectName(QStringLiteral("lblExifCap"));
    lblViewExif = new QLabel(QStringLiteral("X"), PanelExifCap);
    lblViewExif->setObjectName(QStringLiteral("lblViewExif"));
    lblViewExif->setToolTip(QStringLiteral("关闭 EXIF"));
    lblViewExif->setCursor(Qt::PointingHandCursor);
    // Its clicks arrive through eventFilter, which runs MenuPropertyClick.
    lblViewExif->installEventFilter(this);
    caption->addWidget(lblExifCap, 1);
    caption->addWidget(lblViewExif, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(PanelExifCap);

    // Starts with one row; FillGrid sets the row count on every refresh.
    GridExif = new QTableWidget(1, 2, PanelExif);
    GridExif->setObjectName(QStringLiteral("GridExif"));
    GridExif->horizontalHeader()->hide();
    GridExif->verticalHeader()->hide();
    GridExif->verticalHeader()->setMinimumSectionSize(1);
    GridExif->verticalHeader()->setDefaultSectionSize(kRowHeight);
    GridExif->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridExif->horizontalHeader()->setMinimumSectionSize(1);
    GridExif->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridExif->setColumnWidth(0, kNameColumnWidth);
    GridExif->setColumnWidth(1, kValueColumnWidth);
    GridExif->setFrameShape(QFrame::NoFrame);
    GridExif->setShowGrid(false);
    GridExif->setWordWrap(false);
    GridExif->setTextElideMode(Qt::ElideNone);
    // The panel keeps its width: long lists and long values scroll instead of being cut.
    GridExif->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    GridExif->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    GridExif->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Shows text only: no focus, no selection, no editing; its keys and wheel belong to the window.
    GridExif->setFocusPolicy(Qt::NoFocus);
    GridExif->setSelectionMode(QAbstractItemView::NoSelection);
    GridExif->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both the grid and its viewport are filtered: key events reach the grid, while mouse and
    // wheel events reach the viewport first.
    GridExif->installEventFilter(this);
    GridExif->viewport()->installEventFilter(this);
    column->addWidget(GridExif, 1);
    // Run again from changeEvent on every palette change of the panel.
    MatchGridColours();

    PanelGPS = new QWidget(PanelExif);
    PanelGPS->setObjectName(QStringLiteral("PanelGPS"));
    PanelGPS->setFixedHeight(kGpsHeight);
    PanelGPS->setCursor(Qt::PointingHandCursor);
    PanelGPS->setToolTip(kGpsHint);
    PanelGPS->installEventFilter(this);
    auto *gps = new QVBoxLayout(PanelGPS);
    gps->setContentsMargins(0, 0, 0, 0);
    gps->setSpacing(0);
    Bevel3 = Line(PanelGPS, "Bevel3", QFrame::HLine);
    gps->addWidget(Bevel3);
    lblGPSPos = new QLabel(QStringLiteral("GPS定位Google地图"), PanelGPS);
    lblGPSPos->setObjectName(QStringLiteral("lblGPSPos"));
    lblGPSPos->setAlignment(Qt::AlignCenter);
    lblGPSPos->setToolTip(kGpsHint);
    lblGPSPos->setCursor(Qt::PointingHandCursor);
    QPalette link = lblGPSPos->palette();
    link.setColor(QPalette::WindowText, QColor(0x6f, 0xa8, 0xff)); // reads as a link on the dark window
    lblGPSPos->setPalette(link);
    lblGPSPos->installEventFilter(this);
    gps->addWidget(lblGPSPos, 1);
    column->addWidget(PanelGPS);
    // Hidden until a page with a GPS position is shown.
    PanelGPS->hide();

    MenuProperty = new QAction(QStringLiteral("EXIF"), this);
    MenuProperty->setObjectName(QStringLiteral("MenuProperty"));
    MenuProperty->setShortcut(QKeySequence(Qt::Key_F9));
    MenuProperty->setCheckable(true);
    // Taken from the panel's own visibility until SetVisibilityHost or UseMenuItems resets it from
    // the host.
    MenuProperty->setChecked(!isHidden());
    // The pop-up item shows F9 too, but only reacts to it while its own menu is open, so the
    // window never sees two items on one key.
    MenuItem60 = new QAction(QStringLiteral("EXIF"), this);
    MenuItem60->setObjectName(QStringLiteral("MenuItem60"));
    MenuItem60->setShortcut(QKeySequence(Qt::Key_F9));
    MenuItem60->setShortcutContext(Qt::WidgetShortcut);
    connect(MenuProperty.data(), &QAction::triggered, this, [this] { MenuPropertyClick(); });
    connect(MenuItem60.data(), &QAction::triggered, this, [this] { MenuPropertyClick(); });
}

void TExifPanel::SetVisibilityHost(QWidget *host)
{
    // The old host's filter is removed first, so a former container stops driving the check marks;
    // a null host falls back to the panel, whose events come through event() instead.
    if (host_ != this) host_->removeEventFilter(this);
    host_ = host ? host : this;
    if (host_ != this) host_->installEventFilter(this);
    UpdateCheckMarks();
}

void TExifPanel::UseMenuItems(QAction *menuProperty, QAction *menuItem60)
{
    if (menuProperty && menuProperty != MenuProperty) {
        // The panel's own item is deleted only while the panel is its parent; an item the window
        // handed in is left to its owner, and QPointer reads a deleted one as null.
        if (MenuProperty && MenuProperty->parent() == this) delete MenuProperty.data();
        MenuProperty = menuProperty;
    }
    if (menuItem60 && menuItem60 != MenuItem60) {
        if (MenuItem60 && MenuItem60->parent() == this) delete MenuItem60.data();
        MenuItem60 = menuItem60;
    }
    UpdateCheckMarks();
}

void TExifPanel::UpdateCheckMarks()
{
    // isHidden rather than isVisible, so the mark shows the host's own state even while the window
    // itself is not on screen.
    const bool shown = !host_->isHidden();
    if (MenuProperty) MenuProperty->setChecked(shown);
    // Only a checkable pop-up item gets a mark; the panel's own MenuItem60 is never made
    // checkable.
    if (MenuItem60 && MenuItem60->isCheckable()) MenuItem60->setChecked(shown);
}

void TExifPanel::SyncCheckMark(QObject *watched, QEvent *event)
{
    // Show/HideToParent: shown or hidden by itself, not with the window.
    if (watched == host_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        UpdateCheckMarks();
}

void TExifPanel::MatchGridColours()
{
    // The grid reads like the rest of the panel whatever palette the window gives it.
    QPalette pal = GridExif->palette();
    // Every colour group is set, so the grid keeps its colours when the window loses focus or is
    // disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, palette().color(group, QPalette::WindowText));
        pal.setColor(group, QPalette::Base, palette().color(group, QPalette::Window));
    }
    GridExif->setPalette(pal);
}

void TExifPanel::changeEvent(QEvent *event)
{
    // The null check skips palette changes that arrive before CreateComponents has made the grid.
    if (event->type() == QEvent::PaletteChange && GridExif) MatchGridColours();
    QFrame::changeEvent(event);
}

bool TExifPanel::event(QEvent *event)
{
    // When the panel is its own visibility host, its ShowToParent and HideToParent arrive here
    // instead of through the filter.
    SyncCheckMark(this, event);
    return QFrame::event(event);
}

void TExifPanel::NotebookPropertyPageChanged()
{
    if (PanelHidden()) return;
    // Without a ShownPicture callback an empty path and a 0 by 0 size are passed.
    const TShownPicture picture = ShownPicture ? ShownPicture() : TShownPicture{};
    const TPropertyPage page = BuildPropertyPage(picture.File, picture.Width, picture.Height, ExifReader);
    FillGrid(page.Rows);
    if (!page.Found) return; // PanelGPS keeps its state
    // Only a found file replaces the record, so lblGPSPosClick opens the last position read.
    gps_ = page.Gps;
    PanelGPS->setVisible(gps_.HasGps);
}

void TExifPanel::MenuPropertyClick()
{
    // The host is toggled, not the panel, so the whole container shows or hides; the refresh below
    // rebuilds only when the new state is shown, because NotebookPropertyPageChanged returns early
    // while hidden.
    host_->setVisible(host_->isHidden());
    UpdateCheckMarks();
    NotebookPropertyPageChanged();
}

void TExifPanel::lblGPSPosClick()
{
    // Empty for no position or a value outside the plain-decimal rules, and then nothing is
    // opened.
    const std::string address = GpsMapAddress(gps_);
    if (!address.empty() && OpenAddress) OpenAddress(address);
}

void TExifPanel::FillGrid(const QList<TGridRow> &rows)
{
    // clearContents deletes the old items; setRowCount then fits the page, so 12 rows after a page
    // of 30 drop rows 12 to 29.
    GridExif->clearContents();
    GridExif->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem(c == 0 ? rows[i].Name : rows[i].Value);
            // Enabled only: not selectable or editable, matching NoSelection and NoEditTriggers.
            item->setFlags(Qt::ItemIsEnabled);
            GridExif->setItem(i, c, item);
        }
    }
    // Columns are fitted to the new text, then both scroll positions return to the start, so each
    // picture opens at row 0 and the name column.
    FitColumns();
    GridExif->scrollToTop();
    GridExif->horizontalScrollBar()->setValue(0);
}

// The vertical bar's maximum is above 0 only when the rows do not all fit in the viewport.
bool TExifPanel::GridScrolls() const { return GridExif->verticalScrollBar()->maximum() > 0; }

void TExifPanel::FitColumns()
{
    // Widths from the text in the font actually used (the designed 56 pixels cut most names in
    // the CJK fonts at hand), plus the item's own margins.
    const QFontMetrics metrics(GridExif->font());
    // Padding from the style's focus-frame margin: a margin of 2 gives 2 * (2 + 1) + 2 = 8 pixels
    // added to each text width.
    const int margin = 2 * (GridExif->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, GridExif) + 1) + 2;
    // The name column never narrows below 56: a 40-pixel name plus 8 gives 48, so 56 stays.
    int names = kNameColumnWidth;
    // Reset on each fit, so column 1 can shrink again after a page with a long value.
    widestValue_ = 0;
    for (int r = 0; r < GridExif->rowCount(); ++r) {
        if (const QTableWidgetItem *name = GridExif->item(r, 0))
            names = std::max(names, metrics.horizontalAdvance(name->text()) + margin);
        if (const QTableWidgetItem *value = GridExif->item(r, 1))
            widestValue_ = std::max(widestValue_, metrics.horizontalAdvance(value->text()) + margin);
    }
    GridExif->setColumnWidth(0, names);
    // FitValueColumn reads the new width of column 0, so it must run after setColumnWidth(0).
    FitValueColumn();
}

void TExifPanel::FitValueColumn()
{
    // At least the rest of the visible width, so that the background reads as one panel.
    const int rest = GridExif->viewport()->width() - GridExif->columnWidth(0);
    // With a 240-pixel viewport, a 70-pixel name column and values up to 120 pixels, column 1
    // becomes 170; a 300-pixel value makes it 300 and the grid scrolls sideways; the 1 keeps it
    // positive when column 0 is wider than the viewport.
    GridExif->setColumnWidth(1, std::max({widestValue_, rest, 1}));
}

bool TExifPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Runs before any branch below can swallow the event.
    SyncCheckMark(watched, event);
    if (watched == GridExif || watched == GridExif->viewport()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: // the window acts on some keys only when they are released
            // Always consumed, so the grid never acts on arrow or page keys itself; the window
            // receives a copy.
            if (OnGridKey) OnGridKey(static_cast<QKeyEvent *>(event));
            return true;
        case QEvent::Wheel:
            // A list longer than the panel scrolls under the mouse; at its ends the turn stops
            // here rather than changing the picture.
            if (GridScrolls()) return watched == GridExif;
            // When every row fits, the turn goes to the window and is consumed here.
            if (OnGridWheel) OnGridWheel(static_cast<QWheelEvent *>(event));
            return true;
        case QEvent::Resize:
            // Only the viewport's resize changes the width left for column 1; the event still goes
            // on.
            if (watched == GridExif->viewport()) FitValueColumn();
            return QFrame::eventFilter(watched, event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Swallowed at both the grid and its viewport, so no item is pressed, hovered or
            // dragged.
            return true;
        default:
            return QFrame::eventFilter(watched, event);
        }
    }
    if (watched == lblViewExif && IsLeftClick(event, watched)) {
        MenuPropertyClick();
        return true;
    }
    // A click on the label is consumed at the label, so one click opens the map once.
    if ((watched == PanelGPS || watched == lblGPSPos) && IsLeftClick(event, watched)) {
        lblGPSPosClick();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace ostra
