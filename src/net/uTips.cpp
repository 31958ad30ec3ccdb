/*
 * Builds the list-mode hint form and the TTips controller that shows it. ShowTipsOnce decides
 * whether the hint appears, creates a TfmTips, places it with TipsPosition, clips it to
 * TipsOutline and starts its five-second timer. The timer's slot or CloseTips ends it, and
 * PlaceTips moves it after the main window moves.
 */
#include "net/uTips.h"

#include "common/AppGlobals.h"
#include "platform/Region.h"
#include "settings/rkQuickIni.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

namespace ostra {

namespace {

constexpr int kTipsWidth = 385;
constexpr int kTipsHeight = 44;
constexpr int kShownAlpha = 200;
constexpr int kTipsMs = 5000;
constexpr int kCloseAboveMs = 500;

// The 4 x 44 background strip: a little lighter at the top, stretched over the whole form.
QPixmap BackgroundStrip()
{
    QImage strip(4, kTipsHeight, QImage::Format_RGB32);
    for (int y = 0; y < kTipsHeight; ++y) {
        // A linear ramp from 0x4A at the top row to 0x30 at the bottom: with 44 rows the step is
        // 26 * y / 43, so row 0 gives 0x4A and row 43 gives 0x4A - 26 = 0x30.
        const int v = 0x4A - (0x4A - 0x30) * y / (kTipsHeight - 1);
        for (int x = 0; x < 4; ++x) strip.setPixel(x, y, qRgb(v, v, v));
    }
    return QPixmap::fromImage(strip);
}

} // namespace

const QString kTipsCaption = QStringLiteral("Ostra 可以支持连续看图了，马上点击下一张看看吧");

QPoint TipsPosition(const QRect &mainWindow, QSize tips)
{
    // Example: a 1000 x 800 frame at (100, 50) and a 385 x 44 hint give x = 100 + 615 / 2 = 407
    // and y = 50 + 400 - 44 = 406.
    return {mainWindow.left() + (mainWindow.width() - tips.width()) / 2,
            mainWindow.top() + mainWindow.height() / 2 - tips.height()};
}

QRegion TipsOutline(QSize size)
{
    const Region shape = Region::FromRoundRect(TRect{1, 1, size.width(), size.height()}, 4, 4);
    QRegion out;
    // The rounded shape is rebuilt as one-pixel-high rectangles, one per span of each row, because
    // setMask takes a QRegion.
    for (int y = shape.Top(); y < shape.Bottom(); ++y)
        for (const Region::Span &s : shape.RowSpans(y)) out += QRect(s.Left, y, s.Right - s.Left, 1);
    return out;
}

TfmTips::TfmTips()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("fmTips"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnabled(false);
    setFixedSize(kTipsWidth, kTipsHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x39, 0x39, 0x39));
    setPalette(pal);
    setAutoFillBackground(true);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(0, 0, kTipsWidth, kTipsHeight);
    Image3->setScaledContents(true);
    Image3->setPixmap(BackgroundStrip());

    TntLabel1 = new QLabel(this);
    TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
    TntLabel1->setGeometry(27, 14, 332, 17);
    TntLabel1->setAttribute(Qt::WA_TranslucentBackground);
    QPalette text = TntLabel1->palette();
    text.setColor(QPalette::WindowText, Qt::white);
    text.setColor(QPalette::Disabled, QPalette::WindowText, Qt::white); // the form is disabled
    TntLabel1->setPalette(text);
    QFont font = TntLabel1->font();
    font.setPixelSize(14);
    TntLabel1->setFont(font);
    TntLabel1->setText(kTipsCaption);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTipsMs);
}

void TTips::TLaterDelete::operator()(QObject *o) const
{
    // The form may be closed from its own timer's signal.
    if (o) o->deleteLater();
}

TTips::TTips(QWidget *mainWindow, QString settingsFile) : main_(mainWindow), settingsFile_(std::move(settingsFile)) {}

TTips::~TTips() { CloseTips(); }

void TTips::ShowTipsOnce(const QStringList &list)
{
    // Nothing happens without a configuration path or with fewer than two pictures. TipsOffered_
    // is set before the settings are read, so each TTips consults the settings file at most once,
    // even when the hint is not shown.
    if (TipsOffered_ || Startup().ConfigPath.isEmpty() || list.size() < 2) return;
    TipsOffered_ = true;
    if (TipsShownBefore() || Tips_) return;
    Tips_.reset(new TfmTips);
    QObject::connect(Tips_->Timer1, &QTimer::timeout, Tips_.get(), [this] { Timer1Timer(); });
    PlaceTips();
    Tips_->setMask(TipsOutline(Tips_->size()));
    Tips_->setWindowOpacity(0);
    Tips_->show();
    // 200 / 255 makes the hint about 78% opaque.
    Tips_->setWindowOpacity(kShownAlpha / 255.0);
    Tips_->Timer1->start();
}

void TTips::CloseTips()
{
    if (!Tips_) return;
    Tips_->Timer1->stop();
    Tips_->hide();
    // The hide comes first because the reset deletes the form only later, through TLaterDelete,
    // and the form would stay on screen until then.
    Tips_.reset();
}

void TTips::PlaceTips()
{
    if (!Tips_ || !main_) return;
    Tips_->move(TipsPosition(main_->frameGeometry(), Tips_->size()));
}

void TTips::Timer1Timer()
{
    if (!Tips_) return;
    Tips_->Timer1->stop();
    // With the 5000 ms interval set in the form this closes the hint; an interval of 500 ms or
    // less would only stop the timer.
    if (Tips_->Timer1->interval() > kCloseAboveMs) CloseTips();
}

bool TTips::TipsShownBefore()
{
    TrkQuickIni ini(settingsFile_, true);
    const bool shown = ini.ReadBool("Common", "HideTips", false);
    if (!shown) ini.WriteBool("Common", "HideTips", true);
    return shown;
}

} // namespace ostra
