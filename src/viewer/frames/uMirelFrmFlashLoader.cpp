/*
 * Implements IFlashFrame lazily. The first OpenMovie runs EnsureFrame, which checks for the plugin
 * library and the player's ruffle.js, loads the library with dlopen, looks up the entry function
 * and asks it for the real frame. Any failure stores its reason in error_, and a centred QLabel
 * over the area then shows that reason in place of the movie. tried_ limits this to one attempt
 * per loader, so later movies just show the same message again. The remaining calls forward to the
 * real frame when there is one and otherwise do nothing.
 */
#include "viewer/frames/uMirelFrmFlashLoader.h"

#include "common/uQuellMirelLib.h"
#include "viewer/input/uViewInput.h"
#include "viewer/window/uView.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <dlfcn.h>

namespace ostra {

TFlashFrameLoader::TFlashFrameLoader(QWidget *area, QString programFolder, std::function<void()> onExit)
    : area_(area), folder_(std::move(programFolder)), onExit_(std::move(onExit))
{
}

TFlashFrameLoader::~TFlashFrameLoader()
{
    // The plugin-made frame is destroyed first and explicitly. If the area already deleted the
    // label, the QPointer is null and the delete does nothing.
    frame_.reset();
    delete message_.data();
    // The library stays loaded: the web engine it pulls in keeps threads until the process ends.
}

bool TFlashFrameLoader::EnsureFrame()
{
    if (frame_) return true;
    if (tried_) return false;
    // Set before any check, so a failed load is not retried on every movie, and error_ keeps its
    // first reason.
    tried_ = true;
    const QString plugin = QDir(folder_).filePath(QString::fromLatin1(kFlashPluginFile));
    const QString player = QDir(folder_).filePath(QString::fromLatin1(kFlashPlayerFolder));
    if (!QFileInfo::exists(plugin)) {
        error_ = QStringLiteral("找不到 Flash 播放组件（%1）。").arg(QString::fromLatin1(kFlashPluginFile));
        return false;
    }
    if (!QFileInfo::exists(QDir(player).filePath(QStringLiteral("ruffle.js")))) {
        error_ = QStringLiteral("Flash 播放组件的文件不完整（缺少 %1 文件夹）。").arg(QString::fromLatin1(kFlashPlayerFolder));
        return false;
    }
    // RTLD_NOW resolves all the library's symbols now, so missing ones fail here with a dlerror
    // text rather than later. RTLD_LOCAL keeps its symbols out of global lookup.
    library_ = dlopen(QFile::encodeName(plugin).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        error_ = QStringLiteral("无法加载 Flash 播放组件：%1").arg(QString::fromLocal8Bit(dlerror()));
        return false;
    }
    auto create = reinterpret_cast<TCreateFlashFrame>(dlsym(library_, kFlashPluginEntry));
    if (!create) {
        error_ = QStringLiteral("Flash 播放组件无效（缺少入口 %1）。").arg(QString::fromLatin1(kFlashPluginEntry));
        return false;
    }
    // The created frame is owned by frame_; the args carry the picture area, the player folder and
    // the exit callback.
    frame_.reset(create(TFlashFrameArgs{area_, player, onExit_}));
    if (!frame_) {
        error_ = QStringLiteral("Flash 播放组件无法启动。");
        return false;
    }
    return true;
}

void TFlashFrameLoader::ShowMessage(const QRect &area)
{
    // The label is created once, as a child of the picture area, and reused for each failed movie.
    if (!message_) {
        message_ = new QLabel(area_);
        message_->setObjectName(QStringLiteral("FlashMessage"));
        message_->setAlignment(Qt::AlignCenter);
        message_->setWordWrap(true);
        message_->setStyleSheet(QStringLiteral("QLabel { color: #e0e0e0; font-size: 15px; }"));
    }
    message_->setText(QStringLiteral("无法播放 Flash 动画。\n%1").arg(error_));
    message_->setGeometry(area);
    message_->show();
    message_->raise();
}

// Without a frame, "shown" means the failure message is up.
bool TFlashFrameLoader::IsShown() const { return frame_ ? frame_->IsShown() : messageShown_; }

void TFlashFrameLoader::OpenMovie(const QString &path, const QRect &area)
{
    if (EnsureFrame()) {
        frame_->OpenMovie(path, area);
        return;
    }
    messageShown_ = true;
    ShowMessage(area);
}

void TFlashFrameLoader::CloseMovie()
{
    if (frame_) frame_->CloseMovie();
    messageShown_ = false;
    if (message_) message_->hide();
}

void TFlashFrameLoader::SetArea(const QRect &area)
{
    if (frame_) frame_->SetArea(area);
    // The label follows the area too, so a later failure message appears in the right place.
    if (message_) message_->setGeometry(area);
}

void TFlashFrameLoader::FitToWindow()
{
    if (frame_) frame_->FitToWindow();
}

void TFlashFrameLoader::ZoomIn()
{
    if (frame_) frame_->ZoomIn();
}

void TFlashFrameLoader::ZoomOut()
{
    if (frame_) frame_->ZoomOut();
}

void InstallFlashFrame(TfmView &view)
{
    TfmView *window = &view;
    // Captures the window by pointer and checks Input at call time, so an exit before the input
    // object exists does nothing.
    view.SetFlashFrame(std::make_unique<TFlashFrameLoader>(view.ScrollBoxView, GetProgramFolder(), [window] {
        if (window->Input) window->Input->Image1DblClick(dsFlash);
    }));
}

} // namespace ostra
