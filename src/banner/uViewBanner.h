// The banner: the 50-pixel strip at the bottom of the main window, toolbar and film strip at
// once. Seven thumbnails (three before the current picture, the current one, three after) are
// drawn into one strip bitmap; the neighbours are decoded at 28 x 28 by the banner's thumbnail
// worker, one job per picture, one at a time under BannerLock.
#pragma once
#include "banner/BannerHost.h"
#include "banner/BannerSlots.h"
#include "banner/BannerThumbnails.h"
#include "banner/BitmapButton.h"
#include "platform/Bitmap.h"

#include <QFrame>
#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace ostra {

// Process-wide state of the drawing threads.
extern std::atomic<int32_t> BannerThreadCount; // thumbnail jobs posted and not yet ended
extern std::atomic<bool> BannerRedrawPending;  // the current slot must be drawn again
extern std::atomic<int32_t> BannerPressTag;    // tag of the pressed strip label, -100 for none
std::mutex &BannerLock();
// True while thumbnails are being decoded; the window's previous and next commands wait for it.
inline bool BannerBusy() { return BannerThreadCount.load() > 0; }

// Decodes a file reduced to fit maxW x maxH into the bitmap; false when it cannot.
using TThumbnailDecoder = std::function<bool(Bitmap &, const QString &, int maxW, int maxH)>;

// A picture stretched over the whole control.
class TStretchImage : public QWidget {
public:
    explicit TStretchImage(QWidget *parent) : QWidget(parent) {}
    QImage Picture;

protected:
    void paintEvent(QPaintEvent *) override;
};

// The strip: shows its bitmap, the canvas the thumbnails are drawn on.
class TBannerImage : public QWidget {
public:
    explicit TBannerImage(QWidget *parent) : QWidget(parent) {}
    Bitmap Picture;
    int Tag = -1; // the index the strip was last drawn around; -1 for none

protected:
    void paintEvent(QPaintEvent *) override;
};

// A transparent label over one strip slot.
class TBannerLabel : public QWidget {
public:
    explicit TBannerLabel(QWidget *parent) : QWidget(parent) {}
    int Tag = 0;
    std::function<void(TBannerLabel *)> OnClick;
    std::function<void(TBannerLabel *, Qt::MouseButton, int x, int y)> OnMouseDown;
    std::function<void(TBannerLabel *, Qt::MouseButton, int x, int y)> OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool clicked_ = false;
};

// A picture the frame holds without showing it.
struct THiddenImage {
    Bitmap Picture;
    int Tag = 0;
};

class TfrmViewBanner : public QFrame {
    Q_OBJECT
public:
    explicit TfrmViewBanner(IBannerHost *host, QWidget *parent = nullptr);
    ~TfrmViewBanner() override;

    // After every successful load, with FileIndex.
    void BannerShowIndex(int a);
    // Draws the current picture (or the Flash placeholder) into the middle slot and clears
    // BannerRedrawPending; RedrawCurrentSlot also repaints the strip.
    void DrawCurrentSlot();
    void RedrawCurrentSlot();
    // Starts the drawing of index i relative to the current index a; true when it was done at
    // once (nothing to draw, or a Flash placeholder), false when a drawing thread took it.
    bool RequestThumbnail(int a, int i);
    // The thumbnail of an entry that has just been added to FileList, relative to FileIndex.
    void DrawNewEntry(int i);
    // Copies the drawing of one slot onto another (the folder-change bookkeeping uses it).
    void CopySlot(int from, int to);
    void RepaintBanner();

    int DrawnIndex() const { return ImageBanner->Tag; }
    void ResetDrawnIndex() { ImageBanner->Tag = -1; }
    // The list became empty: every slot, the current one included, shows the empty placeholder.
    void ClearSlots();
    void SetDeleteEnabled(bool on) { btnDel->setEnabled(on); }
    bool DeleteEnabled() const { return btnDel->isEnabled(); }
    // The original-size button shows only in the best-fit style, the best-fit button otherwise.
    void FollowViewStyle(bool bestFit);

    // The codec's reduced decode unless replaced (tests).
    void SetThumbnailDecoder(TThumbnailDecoder decoder) { decoder_ = std::move(decoder); }

    // Designer components.
    TStretchImage *ImgBg1;
    QWidget *PanelImage;
    TStretchImage *ImgBg2;
    TBannerImage *ImageBanner;
    TBannerLabel *lblPic[BannerSlotCount];
    THiddenImage Image1; // empty or undecodable slot
    THiddenImage Image2; // Flash movie; its tag carries a strip click's target
    TBitmapButton *BtnCopyTo, *btnDel, *btnRotateLeft, *btnRotateRight, *BtnEdit, *btnPrev,
        *btnNext, *btnZoomIn, *btnZoomOut, *btnFitSize, *btnOriSize, *btnSlide, *btnMenu;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TBitmapButton *MakeButton(int tag, int left, int top, int w, int h, const QString &hint,
                              const QImage &strip);
    void FrameResize();
    void BtnOpenClick(QObject *sender, int tag);
    void lblPic0MouseDown(TBannerLabel *label);
    void lblPic0MouseUp(TBannerLabel *label, int x, int y);
    void GoToStripOffset(int g);
    void DrawPlaceholder(const THiddenImage &image, int slot);
    void DrawThumbnailJob(TThumbnailJob &job);

    IBannerHost *host_;
    Bitmap ThumbnailBuffer; // thumbnail jobs decode into it, one at a time
    TThumbnailDecoder decoder_;
    std::unique_ptr<TThumbnailPool> thumbnails_; // last member: its thread ends first
};

} // namespace ostra
