/*
 * Builds a web engine profile that is kept in memory for the Flash player. A scheme handler
 * answers "ostraflash" URLs with one of three things: the generated player page, a file from the
 * player folder, or the current movie. For the movie it serves the patched bytes when they are set
 * and the file otherwise. An interceptor blocks each request that FlashRequestAllowed rejects and
 * counts the refusals. MakeFlashProfile installs both on the profile. RegisterFlashScheme has to
 * run before any web engine object exists.
 */
#include "RuffleSandbox.h"

#include "RufflePage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace ostra {

void RegisterFlashScheme()
{
    // An unregistered name comes back as a scheme with a different name, so only the first call
    // registers and later calls do nothing.
    if (QWebEngineUrlScheme::schemeByName(kFlashScheme).name() == kFlashScheme) return;
    QWebEngineUrlScheme scheme(kFlashScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace {
const QString kPageName = QStringLiteral("index.html");
} // namespace

TFlashSchemeHandler::TFlashSchemeHandler(QString playerFolder, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), folder_(std::move(playerFolder))
{
}

void TFlashSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const TFlashRequest r = ClassifyFlashRequest(job->requestUrl());
    QByteArray mime = "application/octet-stream";
    QByteArray body;
    // The patched copy wins over the file. SetMovie clears the patch, so a new movie is always
    // read from its file.
    if (r.Kind == frkMovie && !moviePatch_.isEmpty()) {
        body = moviePatch_;
        mime = "application/x-shockwave-flash";
    } else if (r.Kind == frkMovie) {
        QFile f(movie_);
        if (movie_.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        body = f.readAll();
        mime = "application/x-shockwave-flash";
    } else if (r.Kind == frkPlayerFile && r.FileName == kPageName) {
        body = FlashPlayerPageHtml().toUtf8();
        mime = "text/html";
    } else if (r.Kind == frkPlayerFile) {
        QFile f(QDir(folder_).filePath(r.FileName));
        if (!f.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        body = f.readAll();
        // Files with any other extension keep the octet-stream type.
        if (r.FileName.endsWith(QLatin1String(".js"))) mime = "text/javascript";
        else if (r.FileName.endsWith(QLatin1String(".wasm"))) mime = "application/wasm";
    } else {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The buffer is parented to the job, so it lives exactly as long as the reply needs it.
    auto *buffer = new QBuffer(job);
    buffer->setData(body);
    job->reply(mime, buffer);
}

void TFlashRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (FlashRequestAllowed(info.requestUrl())) return;
    ++refused_;
    info.block(true);
}

QWebEngineProfile *MakeFlashProfile(const QString &playerFolder, TFlashSchemeHandler **handler, QObject *parent)
{
    auto *profile = new QWebEngineProfile(parent); // off the record: nothing written to disk
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    *handler = new TFlashSchemeHandler(playerFolder, profile);
    profile->installUrlSchemeHandler(kFlashScheme, *handler);
    profile->setUrlRequestInterceptor(new TFlashRequestGuard(profile));
    return profile;
}

} // namespace ostra
