/*
 * Builds and runs the banner frame: stretched backgrounds, a centred panel holding the strip
 * image, seven strip labels and the toolbar buttons. Buttons map their tags to host commands, and
 * labels navigate by their offset from the current slot. BannerShowIndex runs one redraw round: it
 * waits until no thumbnail job is outstanding, moves reusable slot drawings, draws the current
 * slot from the view and posts the remaining indexes to the thumbnail pool. The pool's jobs draw
 * into the strip bitmap under BannerLock, and ImageBanner's Tag remembers the index the strip was
 * drawn around.
 */
#include "banner/uViewBanner.h"

#include "banner/BannerArt.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"
#include "viewer/folderlist/BrowseList.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <chrono>
#include <thread>

namespace ostra {

// Raised in RequestThumbnail before each post and lowered at the end of each job, aborted ones
// included; BannerShowIndex waits for it to reach 0.
std::atomic<int32_t> BannerThreadCount{0};
// Cleared whenever the current slot or the whole strip is drawn here.
std::atomic<bool> BannerRedrawPending{false};
// Tag of the strip label last pressed, or kNoPress; a release acts only on the label that was
// pressed.
std::atomic<int32_t> BannerPressTag{-100};

std::mutex &BannerLock()
{
    // A function-local static, so its construction is thread-safe whichever thread calls first.
    static std::mutex lock;
    return lock;
}

namespace {
constexpr int kNoPress = -100;
// The label tag of the current slot, BannerLabelTag(3).
constexpr int kCurrentTag = 12;
} // namespace

// One thumbnail on the pool's thread: decodes list entry `index` at 28 x 28 and draws it into its
// slot, one at a time under BannerLock; the last job to end has the strip repainted on the
// window thread.
void TfrmViewBanner::DrawThumbnailJob(TThumbnailJob &job)
{
    {
        // Serialises the jobs with each other; every job shares ThumbnailBuffer.
        std::lock_guard<std::mutex> serial(BannerLock());
        const TDecodeAbortScope abortScope(job.Abort);
        Bitmap &buffer = ThumbnailBuffer;
        {
            std::lock_guard<std::recursive_mutex> bufferLock(buffer.CanvasLock());
            // The name was taken on the window thread when the job was made, so the list is
            // never read here while the window may be changing it.
            QString file = job.File;
            // In list mode the entry is unpacked on this thread, replacing the name taken with the
            // job.
            if (job.ListMode && !job.Abort) file = host_->BannerFetchArchiveFile(job.Index);
            bool decoded = false;
            // The codec is asked to fit the picture within 28 x 28; a failure leaves decoded
            // false.
            if (!file.isEmpty() && decoder_ && !job.Abort)
                decoded = decoder_(buffer, file, BannerThumbSize, BannerThumbSize);
            // A picture that cannot be read shows the empty placeholder; an aborted job draws
            // nothing.
            if (!AppClosing.load() && !job.Abort) {
                Bitmap &strip = ImageBanner->Picture;
                std::lock_guard<std::recursive_mutex> stripLock(strip.CanvasLock());
                // Image1, the empty placeholder, is drawn whenever nothing was decoded.
                DrawThumbnailInto(strip, BannerSlotRect(job.Slot), decoded ? &buffer : nullptr, Image1.Picture);
            }
            // Cleared so the next job starts from an empty buffer.
            buffer.Clear();
        }
        // Still under BannerLock, so no other job ends meanwhile and exactly one sees itself as
        // the last.
        if (BannerThreadCount.load() == 1 && !job.Abort)
            QMetaObject::invokeMethod(this, [this] { RepaintBanner(); }, Qt::QueuedConnection);
        // Lowered only after the check, so the last job is the one that sees a count of 1.
        --BannerThreadCount;
    }
}

void TStretchImage::paintEvent(QPaintEvent *)
{
    if (Picture.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched smoothly across the whole widget, which is how the narrow backgrounds fill the
    // frame.
    p.drawImage(QRectF(rect()), Picture);
}

void TBannerImage::paintEvent(QPaintEvent *)
{
    // The lock keeps a job from drawing into the strip while it is being copied to the screen.
    std::lock_guard<std::recursive_mutex> lock(Picture.CanvasLock());
    if (Picture.Empty()) return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), Picture.AsQImage());
}

void TBannerLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) clicked_ = true;
    const QPoint pos = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(this, event->button(), pos.x(), pos.y());
}

void TBannerLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The same rule as the button: left press and release, with the release inside the label.
    const bool click = event->button() == Qt::LeftButton && clicked_ && rect().contains(pos);
    if (event->button() == Qt::LeftButton) clicked_ = false;
    if (click && OnClick) OnClick(this);
    if (OnMouseUp) OnMouseUp(this, event->button(), pos.x(), pos.y());
}

TfrmViewBanner::TfrmViewBanner(IBannerHost *host, QWidget *parent) : QFrame(parent), host_(host)
{
    // Only the decoded bitmap and the success flag are used; frame and size outputs are discarded.
    decoder_ = [](Bitmap &bmp, const QString &file, int maxW, int maxH) {
        int frameIndex = 0, frameCount = 0, width = 0, height = 0;
        return OstraLoadImgFileByWH(bmp, file, maxW, maxH, frameIndex, frameCount, width, height);
    };
    setObjectName(QStringLiteral("frmViewBanner"));
    setFrameShape(QFrame::NoFrame);
    resize(750, 50);
    setFixedHeight(50);
    // The artwork is made at 2x when the screen's ratio is above 1, otherwise at 1x.
    const int scale = devicePixelRatioF() > 1.0 ? 2 : 1;

    ImgBg1 = new TStretchImage(this);
    ImgBg1->Picture = BannerBackground1(scale);

    PanelImage = new QWidget(this);
    PanelImage->setObjectName(QStringLiteral("PanelImage"));
    // 726 wide; FrameResize recentres it, e.g. (750 - 726) / 2 = 12 in the initial 750-pixel
    // frame.
    PanelImage->setGeometry(12, 0, 726, 50);
    ImgBg2 = new TStretchImage(PanelImage);
    ImgBg2->Picture = BannerBackground2(scale);
    ImgBg2->setGeometry(PanelImage->rect());

    ImageBanner = new TBannerImage(PanelImage);
    ImageBanner->setGeometry(245, 3, BannerStripWidth, BannerStripHeight);
    ImageBanner->Picture = Bitmap::FromQImage(BannerStripPicture());

    Image1.Picture = Bitmap::FromQImage(BannerEmptyPlaceholder());
    Image2.Picture = Bitmap::FromQImage(BannerFlashPlaceholder());

    static const char16_t *const kLabelHints[BannerSlotCount] = {
        u"前三张", u"前两张", u"上一张( PgUp 或 ← )", u"当前浏览图片",
        u"下一张( 空格 或 PgDn 或 → )", u"后两张", u"后三张"};
    for (int k = 0; k < BannerSlotCount; ++k) {
        auto *label = new TBannerLabel(PanelImage);
        label->setObjectName(QStringLiteral("lblPic%1").arg(k));
        label->setGeometry(BannerLabelRect(k));
        label->Tag = BannerLabelTag(k);
        label->setToolTip(QString::fromUtf16(kLabelHints[k]));
        // The current slot's label gets neither a hand cursor nor a click handler.
        if (k != BannerCurrentSlot) {
            label->setCursor(Qt::PointingHandCursor);
            // Tags 9 to 15 match no entry in BtnOpenClick, so this click only closes the tips
            // window; navigation is done by the mouse-up handler.
            label->OnClick = [this](TBannerLabel *l) { BtnOpenClick(l, l->Tag); };
        }
        label->OnMouseDown = [this](TBannerLabel *l, Qt::MouseButton, int, int) { lblPic0MouseDown(l); };
        label->OnMouseUp = [this](TBannerLabel *l, Qt::MouseButton, int x, int y) { lblPic0MouseUp(l, x, y); };
        lblPic[k] = label;
    }

    auto strip = [scale](TBannerGlyph g) { return BannerGlyphStrip(g, scale); };
    // Copy-to and edit get no picture and are hidden below; fit size and original size share a
    // position, and FollowViewStyle shows one of them.
    BtnCopyTo = MakeButton(1, 686, 14, 32, 30, QStringLiteral("复制到"), QImage());
    btnDel = MakeButton(2, 610, 14, 34, 30, QStringLiteral("移到回收站( Del )"), strip(TBannerGlyph::Del));
    btnRotateLeft = MakeButton(3, 534, 14, 34, 30, QStringLiteral("逆时针90°( Ctrl+L 或 Shift+1 )"),
                               strip(TBannerGlyph::RotateLeft));
    btnRotateRight = MakeButton(4, 572, 14, 34, 30, QStringLiteral("顺时针90°( Ctrl+R 或 Shift+2 )"),
                                strip(TBannerGlyph::RotateRight));
    BtnEdit = MakeButton(5, 3, 14, 32, 30, QStringLiteral("编辑美化"), QImage());
    btnPrev = MakeButton(8, 199, 7, 41, 42, QStringLiteral("上一张( PgUp 或 ← )"), strip(TBannerGlyph::Prev));
    btnNext = MakeButton(16, 481, 7, 41, 42, QStringLiteral("下一张( 空格 或 PgDn 或 → )"),
                         strip(TBannerGlyph::Next));
    btnZoomIn = MakeButton(17, 39, 14, 34, 30, QStringLiteral("放大( + )"), strip(TBannerGlyph::ZoomIn));
    btnZoomOut = MakeButton(18, 77, 14, 34, 30, QStringLiteral("缩小( - )"), strip(TBannerGlyph::ZoomOut));
    btnFitSize = MakeButton(19, 115, 14, 34, 30, QStringLiteral("最佳显示( \\ )"), strip(TBannerGlyph::FitSize));
    btnOriSize = MakeButton(21, 115, 14, 34, 30, QStringLiteral("原始大小( Ctrl+/ )"), strip(TBannerGlyph::OriSize));
    btnSlide = MakeButton(22, 153, 14, 34, 30, QStringLiteral("幻灯片 ( F12 )"), strip(TBannerGlyph::Slide));
    btnMenu = MakeButton(23, 648, 14, 34, 30, QStringLiteral("显示菜单"), strip(TBannerGlyph::Menu));
    BtnCopyTo->hide();
    BtnEdit->hide();
    btnFitSize->hide();
    // A double click on previous or next runs the command again, after the first click's release
    // already ran it once.
    for (TBitmapButton *b : {btnPrev, btnNext})
        b->OnDblClick = [this](TBitmapButton *btn) { BtnOpenClick(btn, btn->Tag); };

    FrameResize();
    // The pool, and so its thread, is made last, once every widget and bitmap a job draws into
    // exists.
    thumbnails_ = std::make_unique<TThumbnailPool>([this](TThumbnailJob &job) { DrawThumbnailJob(job); });
}

TfrmViewBanner::~TfrmViewBanner()
{
    // The pool's thread writes into this frame's bitmaps: its jobs are stopped and it ends
    // before they go.
    thumbnails_.reset();
}

TBitmapButton *TfrmViewBanner::MakeButton(int tag, int left, int top, int w, int h,
                                          const QString &hint, const QImage &strip)
{
    auto *b = new TBitmapButton(PanelImage);
    b->Tag = tag;
    b->setGeometry(left, top, w, h);
    b->SetHint(hint);
    b->setCursor(Qt::PointingHandCursor);
    b->SetTransparent(true);
    b->SetGlyphCount(4);
    // Without a picture the button has no glyph states and paints no glyph.
    if (!strip.isNull()) b->SetPicture(TPicture::FromPng(strip));
    b->OnClick = [this](TBitmapButton *btn) { BtnOpenClick(btn, btn->Tag); };
    return b;
}

void TfrmViewBanner::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    FrameResize();
}

void TfrmViewBanner::FrameResize()
{
    ImgBg1->setGeometry(rect());
    PanelImage->setGeometry((width() - PanelImage->width()) / 2, 0, PanelImage->width(), height());
    ImgBg2->setGeometry(PanelImage->rect());
}

void TfrmViewBanner::FollowViewStyle(bool bestFit)
{
    // Best fit on offers the original-size button; off offers the fit button.
    btnOriSize->setVisible(bestFit);
    btnFitSize->setVisible(!bestFit);
}

void TfrmViewBanner::BtnOpenClick(QObject *, int tag)
{
    // The buttons' designer tags and the commands they run.
    static constexpr std::pair<int, TCommandId> kButtonCommands[] = {
        {1, ciCopyTo},  {2, ciRecycle}, {3, ciRotateLeft}, {4, ciRotateRight}, {5, ciEdit},
        {8, ciPrevious}, {16, ciNext},  {17, ciZoomIn},    {18, ciZoomOut},    {19, ciBestFit},
        {21, ciOriginalSize}, {22, ciSlideShow},
    };
    // Tag 23 matches no command, so the menu button only pops up the menu and closes the tips.
    if (tag == 23) host_->BannerPopupMenu(btnMenu->mapToGlobal(QPoint(0, 0)));
    for (const auto &[buttonTag, command] : kButtonCommands)
        if (buttonTag == tag) host_->BannerRun(CommandOf(command));
    // The strip labels navigate on release, not on click.
    host_->BannerCloseTips();
}

void TfrmViewBanner::lblPic0MouseDown(TBannerLabel *label) { BannerPressTag = label->Tag; }

void TfrmViewBanner::lblPic0MouseUp(TBannerLabel *label, int x, int y)
{
    const int tag = label->Tag;
    // A release counts only on the label the press began on; the press tag is reset either way.
    const bool pressedHere = tag == BannerPressTag.load();
    BannerPressTag = kNoPress;
    // Releasing above or below the label cancels.
    if (!pressedHere || y < 0 || y > label->height()) return;
    if (x >= 0 && x < label->width()) {
        if (tag != kCurrentTag) GoToStripOffset(tag);
        return;
    }
    // Dragged sideways: the slot under the pointer is where the pressed picture was dropped,
    // and the strip follows like a film.
    const int s = BannerSlotAtPanelX(label->x() + x);
    // E.g. pressing slot 5 (tag 14) and releasing over slot 1 gives offset 16: the index four
    // ahead becomes current, which puts the pressed picture in slot 1.
    if (s >= 0) GoToStripOffset(tag - s + 3);
}

void TfrmViewBanner::GoToStripOffset(int g)
{
    if (g == kCurrentTag) return;
    const TBrowseList &list = host_->BannerList();
    // E.g. tag 10 (slot 1) goes to the index two before the current one; targets outside the list
    // are ignored.
    const int target = list.Index() + g - kCurrentTag;
    if (target < 0 || target >= list.Count()) return;
    // Image2's Tag keeps the navigation parameter, the target index plus ncThumbnailBase.
    Image2.Tag = target + ncThumbnailBase;
    host_->BannerRun({vhNavigate, Image2.Tag});
}

void TfrmViewBanner::DrawPlaceholder(const THiddenImage &image, int slot)
{
    Bitmap &strip = ImageBanner->Picture;
    std::lock_guard<std::recursive_mutex> lock(strip.CanvasLock());
    // Draws only; the caller repaints.
    DrawPlaceholderInto(strip, BannerSlotRect(slot), image.Picture);
}

void TfrmViewBanner::CopySlot(int from, int to)
{
    Bitmap &strip = ImageBanner->Picture;
    {
        std::lock_guard<std::recursive_mutex> lock(strip.CanvasLock());
        // Slot 3 is larger, so a copy from or to it scales the drawing.
        StretchWithin(strip, BannerSlotRect(from), BannerSlotRect(to));
    }
    // update schedules a paint, unlike RepaintBanner, which paints at once.
    ImageBanner->update();
}

void TfrmViewBanner::RepaintBanner() { ImageBanner->repaint(); }

void TfrmViewBanner::ClearSlots()
{
    BannerRedrawPending = false;
    for (int slot = 0; slot < BannerSlotCount; ++slot) DrawPlaceholder(Image1, slot);
    ResetDrawnIndex();
    ImageBanner->update();
}

void TfrmViewBanner::DrawCurrentSlot()
{
    BannerRedrawPending = false;
    const QRect slot = BannerSlotRect(BannerCurrentSlot);
    if (host_->BannerViewHidden()) {
        DrawPlaceholder(Image2, BannerCurrentSlot);
        return;
    }
    const Bitmap *picture = host_->BannerViewPicture();
    Bitmap &strip = ImageBanner->Picture;
    if (picture) {
        // The view's canvas is locked before the strip's, and the picture is read only while both
        // are held.
        std::lock_guard<std::recursive_mutex> viewLock(picture->CanvasLock());
        std::lock_guard<std::recursive_mutex> lock(strip.CanvasLock());
        DrawThumbnailInto(strip, slot, picture, Image1.Picture);
    } else {
        std::lock_guard<std::recursive_mutex> lock(strip.CanvasLock());
        DrawThumbnailInto(strip, slot, nullptr, Image1.Picture);
    }
}

void TfrmViewBanner::RedrawCurrentSlot()
{
    DrawCurrentSlot();
    RepaintBanner();
}

void TfrmViewBanner::BannerShowIndex(int a)
{
    // A new round never starts while the threads of the last one still draw. Events are
    // handled meanwhile, and one of them may close the window and free this frame.
    QPointer<TfrmViewBanner> alive(this);
    // Polls every 10 ms until the last job of the previous round has ended.
    while (BannerThreadCount.load() > 0) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!alive || Startup().HostGone) return;

    // ImageBanner's Tag is the index the previous round was drawn around.
    const TBannerPlan plan = PlanBannerRound(ImageBanner->Tag, a);
    for (const TBannerCopy &c : plan.copies) CopySlot(c.from, c.to);
    // The copies run first because some read slot 3, which DrawCurrentSlot then overwrites with
    // the new picture.
    DrawCurrentSlot();

    const int count = host_->BannerList().Count();
    bool mustRequest = false;
    for (int i = plan.first; i <= plan.last; ++i) {
        if (i == a) continue;
        // Indexes before the list's start or past its end get the empty placeholder at once; e.g.
        // a fresh round at index 12 of 13 entries fills slots 4 to 6 this way.
        if (i < 0 || i >= count) DrawPlaceholder(Image1, i - a + BannerCurrentSlot);
        else mustRequest = true;
    }
    // Recorded as the drawn index for the next round's plan.
    ImageBanner->Tag = a;

    bool done = true;
    if (mustRequest)
        for (int i = plan.first; i <= plan.last; ++i) done = RequestThumbnail(a, i);
    // Repaints now only when nothing is pending; otherwise the last job queues the repaint.
    if (done) RepaintBanner();
}

bool TfrmViewBanner::RequestThumbnail(int a, int i)
{
    const TBrowseList &list = host_->BannerList();
    const int count = list.Count();
    // Nothing to post: the current index, indexes outside a-3..a+3, and indexes beyond the list.
    if (i == a || i < std::max(0, a - 3) || i >= std::min(a + 4, count)) return true;
    const QString path = list.At(i);
    // E.g. current 20 and i = 22 gives slot 5.
    const int slot = i - a + BannerCurrentSlot;
    if (BannerIsFlashFile(path)) {
        DrawPlaceholder(Image2, slot);
        return true;
    }
    auto job = std::make_unique<TThumbnailJob>();
    job->Index = i;
    job->Slot = slot;
    job->File = path;
    // List mode is chosen when a config path was given at startup; the job then fetches its file
    // on the worker thread.
    job->ListMode = !Startup().ConfigPath.isEmpty();
    // Counted before posting, so the count is above 0 before the worker can lower it.
    ++BannerThreadCount;
    thumbnails_->Post(std::move(job));
    return false;
}

void TfrmViewBanner::DrawNewEntry(int i)
{
    // The new entry's slot is placed relative to the list's current index; it repaints at once
    // only when no job was posted.
    if (RequestThumbnail(host_->BannerList().Index(), i)) RepaintBanner();
}

} // namespace ostra
