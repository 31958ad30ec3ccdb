#include "FlashUrlRules.h"

namespace ostra {

namespace {
const QString kPlayerHost = QStringLiteral("player");
const QString kMovieHost = QStringLiteral("movie");
const QString kPageName = QStringLiteral("index.html");
} // namespace

TFlashRequest ClassifyFlashRequest(const QUrl &url)
{
    if (url.scheme() != QLatin1String(kFlashScheme)) return {};
    const QString path = url.path();
    if (url.host() == kMovieHost) return {frkMovie, {}};
    if (url.host() != kPlayerHost) return {};
    // One plain name: no folders, no way out of the player's folder.
    QString name = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')))
        return {};
    return {frkPlayerFile, name};
}

bool FlashRequestAllowed(const QUrl &url)
{
    const QString scheme = url.scheme();
    // blob: and data: stay inside the page (the player makes its worker from a blob).
    if (scheme == QLatin1String("blob") || scheme == QLatin1String("data")) return true;
    return ClassifyFlashRequest(url).Kind != frkRefused;
}

QUrl FlashPlayerPageUrl() { return QUrl(QStringLiteral("%1://%2/%3").arg(kFlashScheme, kPlayerHost, kPageName)); }

QUrl FlashMovieUrl(int serial)
{
    return QUrl(QStringLiteral("%1://%2/%3.swf").arg(kFlashScheme, kMovieHost).arg(serial));
}

} // namespace ostra
