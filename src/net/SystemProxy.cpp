/*
 * Holds the program-wide proxy source behind a mutex and turns its values, or the http_proxy
 * value, into a TSystemProxy for the HTTP client.
 */
#include "net/SystemProxy.h"

#include "net/uQuellHttpGetUrl.h"

#include <mutex>

namespace ostra {

namespace {

std::mutex gSourceMutex;
TProxySource gSource;

} // namespace

TProxySource SetProxySource(TProxySource source)
{
    std::lock_guard lock(gSourceMutex);
    // The swap leaves the replaced source in the parameter, which is what gets returned.
    std::swap(gSource, source);
    return source;
}

TProxyValues ReadProxyValues()
{
    TProxySource source;
    {
        std::lock_guard lock(gSourceMutex);
        // The source is copied under the lock and called outside it, so a slow source never holds
        // the mutex.
        source = gSource;
    }
    return source ? source() : TProxyValues{};
}

TSystemProxy ResolveSystemProxy(const TProxyValues &store, const QByteArray &httpProxy)
{
    TSystemProxy out;
    if (store.ProxyEnable) {
        // A stored ProxyEnable decides on its own and the environment is not read. Any value other
        // than 1, or a missing server, means a direct connection.
        if (*store.ProxyEnable != 1 || !store.ProxyServer) return out;
        const QString &server = *store.ProxyServer;
        const qsizetype colon = server.indexOf(QLatin1Char(':'));
        if (colon < 0) return out;
        out.Proxy = server.left(colon);
        // Takes up to five characters after the first colon. "h:8080" gives host "h" and port
        // "8080", while "h:" leaves the port empty instead of 80.
        out.ProxyPort = server.mid(colon + 1, 5);
        return out;
    }
    const QString value = QString::fromLocal8Bit(httpProxy).trimmed();
    if (value.isEmpty()) return out;
    const TUrlParts p = ParseURL(value);
    if (p.Host.isEmpty()) return out;
    out.Proxy = p.Host;
    // With no port in the variable, the default of 80 stays.
    if (!p.Port.isEmpty()) out.ProxyPort = p.Port;
    out.ProxyUsername = p.User;
    out.ProxyPassword = p.Pass;
    return out;
}

TSystemProxy ReadSystemProxy() { return ResolveSystemProxy(ReadProxyValues(), qgetenv("http_proxy")); }

} // namespace ostra
