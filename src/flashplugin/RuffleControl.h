// TShockwaveFlash's stand-in: the members the Flash frame uses, served by the web build of a
// Flash player in a sealed web view. The page answers asynchronously, so the values read here
// are the last ones the page reported (polled every 100 ms and after each command).
// Window thread only.
#pragma once
#include <QString>
#include <QWebEngineView>

class QTimer;

namespace ostra {

class TFlashSchemeHandler;

class TRuffleControl final : public QWebEngineView {
    Q_OBJECT
public:
    TRuffleControl(const QString &playerFolder, QWidget *parent);
    ~TRuffleControl() override;

    QString Movie() const { return movie_; }
    void SetMovie(const QString &path);
    int Quality() const { return quality_; } // 1 high, 2 medium, 0 low
    void SetQuality(int value);
    int FrameNum() const { return frame_; }
    void SetFrameNum(int value);
    int ScaleMode() const { return scaleMode_; } // 2 stretch to fit, 0 show all
    void SetScaleMode(int value);
    int TotalFrames() const { return total_; }
    bool Playing() const { return playing_; }
    void SetMenu(bool value) { menu_ = value; } // the player's own context menu stays off either way
    void Zoom(int percent); // 80 enlarges, 125 shrinks, 0 restores
    void Play();
    void Stop();

    bool Loaded() const { return loaded_; }
    QSize MovieBox() const { return box_; } // the movie's display size in the page
    std::function<void()> OnDblClick;

signals:
    void StateChanged();
    void TotalFramesKnown(int total);

private:
    void Run(const QString &script);
    // Reloads a copy of the movie that starts at `frame`; false when the movie cannot be patched.
    bool Seek(int frame, bool play);
    void Poll();

    TFlashSchemeHandler *handler_ = nullptr;
    QTimer *poll_ = nullptr;
    bool pageReady_ = false;
    QStringList pending_;
    QString movie_;
    int serial_ = 0;
    int quality_ = 1;
    int scaleMode_ = 0;
    bool menu_ = true;
    int frame_ = 0, total_ = 0;
    bool playing_ = false, loaded_ = false;
    bool held_ = false; // showing a copy of the movie that stopped itself at frame_
    QSize box_;
};

} // namespace ostra
