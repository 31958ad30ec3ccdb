/*
 * Runs a Flash player page in a sealed web view and drives it with script calls, reading its state
 * back by polling. The constructor builds the profile, page and settings, hooks page load, starts
 * a 100 ms poll and loads the player page. Every command goes through Run, which queues scripts
 * until a successful load flushes them in order. Each movie load or seek uses a new FlashMovieUrl
 * serial, and the movie bytes come from handler_. Poll overwrites the cached frame, total,
 * playing, loaded and size values with what the page last reported.
 */
#include "RuffleControl.h"

#include "RuffleSandbox.h"
#include "SwfSeek.h"

#include <QFile>
#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace ostra {

namespace {

// Hears the page's console for the few events it reports (double clicks).
class TRufflePage final : public QWebEnginePage {
public:
    TRufflePage(QWebEngineProfile *profile, TRuffleControl *control) : QWebEnginePage(profile, control), control_(control) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int, const QString &) override
    {
        // Only this exact console text counts, and it is ignored while OnDblClick is unset.
        if (message == QLatin1String("ostra:dblclick") && control_->OnDblClick) control_->OnDblClick();
    }
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // The player's page only; a movie cannot navigate away.
        return !isMainFrame || url == FlashPlayerPageUrl();
    }
    // Returning null refuses every new window or popup.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    TRuffleControl *control_;
};

QString QualityName(int q)
{
    // 1 gives "high" and 2 gives "medium"; any other value, 0 included, gives "low".
    return q == 1 ? QStringLiteral("high") : q == 2 ? QStringLiteral("medium") : QStringLiteral("low");
}

} // namespace

TRuffleControl::TRuffleControl(const QString &playerFolder, QWidget *parent) : QWebEngineView(parent)
{
    setObjectName(QStringLiteral("FlashControl"));
    setContextMenuPolicy(Qt::NoContextMenu);
    // MakeFlashProfile is given the address of handler_, which the later movie calls use.
    QWebEngineProfile *profile = MakeFlashProfile(playerFolder, &handler_, this);
    auto *page = new TRufflePage(profile, this);
    QWebEngineSettings *s = page->settings();
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    setPage(page);
    // A failed load leaves pageReady_ false, so later commands keep queueing.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        pageReady_ = ok;
        if (!ok) return;
        for (const QString &script : std::as_const(pending_))
            this->page()->runJavaScript(script);
        pending_.clear();
    });
    // The timer starts before the page is ready, and Poll returns at once until it is.
    poll_ = new QTimer(this);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, &TRuffleControl::Poll);
    poll_->start();
    load(FlashPlayerPageUrl());
}

TRuffleControl::~TRuffleControl()
{
    poll_->stop();
    // The page goes before its profile (both are children; the order of deletion is not ours).
    QWebEnginePage *p = page();
    setPage(nullptr);
    delete p;
}

void TRuffleControl::Run(const QString &script)
{
    // Scripts sent before the page is ready are queued and run in order once loading succeeds.
    if (pageReady_) page()->runJavaScript(script);
    else pending_ << script;
}

void TRuffleControl::SetMovie(const QString &path)
{
    movie_ = path;
    held_ = false;
    // The movie state is reset before loading. ++serial_ gives each movie a new address, so the
    // first movie is served under serial 1, the next under 2, and so on.
    handler_->SetMovie(path);
    total_ = frame_ = 0;
    loaded_ = false;
    Run(QStringLiteral("ostra.load(\"%1\", \"%2\")").arg(FlashMovieUrl(++serial_).toString(), QualityName(quality_)));
}

void TRuffleControl::SetQuality(int value)
{
    quality_ = value;
    Run(QStringLiteral("ostra.quality(\"%1\")").arg(QualityName(value)));
}

void TRuffleControl::SetFrameNum(int value)
{
    frame_ = value;
    // The player cannot seek: it is given a copy of the movie that jumps there in its first
    // frame. Movies that cannot be patched keep running; only the counter moves.
    if (!Seek(value, playing_)) Run(QStringLiteral("ostra.gotoFrame(%1)").arg(value));
}

bool TRuffleControl::Seek(int frame, bool play)
{
    QFile file(movie_);
    std::optional<QByteArray> patched;
    // A file that cannot be opened and a movie that SwfStartingAt cannot patch both fall through
    // to false. The whole file is read again on every seek.
    if (file.open(QIODevice::ReadOnly)) patched = SwfStartingAt(file.readAll(), frame, play);
    if (!patched) return false;
    handler_->SetMoviePatch(*patched);
    // held_ records that the copy halts itself, so a later Play has to seek again instead of just
    // resuming.
    held_ = !play;
    Run(QStringLiteral("ostra.seek(\"%1\", %2, %3)")
            .arg(FlashMovieUrl(++serial_).toString())
            .arg(frame)
            .arg(play ? QStringLiteral("true") : QStringLiteral("false")));
    return true;
}

void TRuffleControl::SetScaleMode(int value)
{
    scaleMode_ = value;
    Run(QStringLiteral("ostra.scaleMode(%1)").arg(value));
}

void TRuffleControl::Zoom(int percent) { Run(QStringLiteral("ostra.zoom(%1)").arg(percent)); }

void TRuffleControl::Play()
{
    playing_ = true;
    // A copy that stopped itself does not move on play; a copy that plays from there does.
    if (held_ && Seek(frame_, true)) return;
    Run(QStringLiteral("ostra.play()"));
}

void TRuffleControl::Stop()
{
    playing_ = false;
    Run(QStringLiteral("ostra.stop()"));
}

void TRuffleControl::Poll()
{
    if (!pageReady_) return;
    // The guard yields null before the page defines ostra. Null converts to an empty map, which is
    // ignored below.
    page()->runJavaScript(QStringLiteral("window.ostra ? ostra.state() : null"), [this](const QVariant &v) {
        const QVariantMap m = v.toMap();
        if (m.isEmpty()) return;
        const int total = m.value(QStringLiteral("total")).toInt();
        // wasKnown is read before total_ is overwritten. TotalFramesKnown therefore fires only
        // when the total goes from 0 to a positive count, which SetMovie makes happen once per new
        // movie.
        const bool wasKnown = total_ > 0;
        // This overwrites the frame_ value set by SetFrameNum with whatever the page reports.
        frame_ = m.value(QStringLiteral("frame")).toInt();
        total_ = total;
        playing_ = m.value(QStringLiteral("playing")).toBool();
        loaded_ = m.value(QStringLiteral("loaded")).toBool();
        box_ = QSize(m.value(QStringLiteral("width")).toInt(), m.value(QStringLiteral("height")).toInt());
        if (!wasKnown && total > 0) emit TotalFramesKnown(total);
        emit StateChanged();
    });
}

} // namespace ostra
