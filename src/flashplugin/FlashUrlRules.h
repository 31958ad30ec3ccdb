// Which addresses the Flash player's page may load: the player's own files and the movie on
// show, through the scheme "ostraflash"; nothing else. Plain functions, no web engine.
#pragma once
#include <QString>
#include <QUrl>

namespace ostra {

inline constexpr char kFlashScheme[] = "ostraflash";

// What a request may fetch: the player's file of that name, the current movie, or nothing.
enum TFlashRequestKind { frkRefused, frkPlayerFile, frkMovie };
struct TFlashRequest {
    TFlashRequestKind Kind = frkRefused;
    QString FileName; // frkPlayerFile: a plain file name inside the player's folder
};
TFlashRequest ClassifyFlashRequest(const QUrl &url);
// Requests the interceptor lets through to the engine.
bool FlashRequestAllowed(const QUrl &url);
QUrl FlashPlayerPageUrl();
// The movie's address; `serial` changes with each movie so that no cache mixes them.
QUrl FlashMovieUrl(int serial);

} // namespace ostra
