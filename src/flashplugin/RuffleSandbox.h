// The Flash player's sealed web profile: the player's files and the one movie on show are
// served through the scheme "ostraflash"; every other request (network, files, other schemes)
// is refused, so a movie can neither reach the network nor read the disk.
#pragma once
#include "FlashUrlRules.h"

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace ostra {

// Registers the scheme; before the first web engine object of the process.
void RegisterFlashScheme();

class TFlashSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    TFlashSchemeHandler(QString playerFolder, QObject *parent);
    void SetMovie(const QString &path)
    {
        movie_ = path;
        moviePatch_.clear();
    }
    // Bytes served for the movie instead of its file (a copy that starts at another frame);
    // empty: the file.
    void SetMoviePatch(const QByteArray &bytes) { moviePatch_ = bytes; }
    QString PlayerPage() const;
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QString folder_;
    QString movie_;
    QByteArray moviePatch_;
};

class TFlashRequestGuard final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    int Refused() const { return refused_; }

private:
    int refused_ = 0;
};

// A profile of its own (in memory, no cache on disk) with the handler and the guard installed.
QWebEngineProfile *MakeFlashProfile(const QString &playerFolder, TFlashSchemeHandler **handler, QObject *parent);

} // namespace ostra
