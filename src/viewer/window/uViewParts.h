// The places in the main window that other units fill: the Flash frame, the frame player bar,
// the EXIF panel and the tips window. The window talks to them only through these interfaces;
// until a unit plugs in its own, a null one stands in.
#pragma once
#include <QRect>
#include <QString>
#include <QStringList>

namespace ostra {

// Plays ".swf" movies in place of the view control.
class IFlashFrame {
public:
    virtual ~IFlashFrame() = default;
    virtual bool IsShown() const = 0;
    // Covers `area` of the picture area and plays the movie.
    virtual void OpenMovie(const QString &path, const QRect &area) = 0;
    // Stops playback and hides the frame.
    virtual void CloseMovie() = 0;
    virtual void SetArea(const QRect &area) = 0;
    virtual void FitToWindow() = 0; // also makes the frame fit itself after a resize
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
};

// Stands in while no movie player exists: remembers whether a movie is "shown" so that the
// window's bookkeeping (hidden view, redirected zoom) stays consistent.
class TNullFlashFrame final : public IFlashFrame {
public:
    bool IsShown() const override { return shown_; }
    void OpenMovie(const QString &, const QRect &) override { shown_ = true; }
    void CloseMovie() override { shown_ = false; }
    void SetArea(const QRect &) override {}
    void FitToWindow() override {}
    void ZoomIn() override {}
    void ZoomOut() override {}

private:
    bool shown_ = false;
};

// The bar that steps the frames of a picture of several frames (not GIF).
class IFramePlayer {
public:
    virtual ~IFramePlayer() = default;
    virtual void SetPlayerVisible(bool visible) = 0;
    virtual bool PlayerVisible() const = 0;
};

class TNullFramePlayer final : public IFramePlayer {
public:
    void SetPlayerVisible(bool visible) override { visible_ = visible; }
    bool PlayerVisible() const override { return visible_; }

private:
    bool visible_ = false;
};

// The properties and EXIF panel (PanelProperty).
class IExifPanel {
public:
    virtual ~IExifPanel() = default;
    // The current file changed or was loaded again.
    virtual void RefreshExif(const QString &file, const QString &dateText, const QString &sizeText) = 0;
};

class TNullExifPanel final : public IExifPanel {
public:
    void RefreshExif(const QString &, const QString &, const QString &) override {}
};

// The one-time tips window.
class ITipsWindow {
public:
    virtual ~ITipsWindow() = default;
    // A valid list file was read into FileList.
    virtual void ShowTipsOnce(const QStringList &list) = 0;
    virtual void CloseTips() = 0;
    virtual void Reposition() = 0;
};

class TNullTipsWindow final : public ITipsWindow {
public:
    void ShowTipsOnce(const QStringList &) override {}
    void CloseTips() override {}
    void Reposition() override {}
};

} // namespace ostra
