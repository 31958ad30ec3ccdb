// The system proxy the HTTP client uses: "ProxyEnable" and "ProxyServer" from the settings store
// (the Internet Settings key), and the http_proxy variable when the store has no "ProxyEnable".
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace ostra {

// The two values as the store holds them; a value the store does not have is empty.
struct TProxyValues {
    std::optional<int> ProxyEnable;
    std::optional<QString> ProxyServer;
};

// Reads the two values. It is called on the thread that creates the client, so it must not
// touch widgets. The default source has no store and returns no values.
using TProxySource = std::function<TProxyValues()>;
// Installs the program-wide source; returns the one it replaces. Set it before threads start.
TProxySource SetProxySource(TProxySource source);
TProxyValues ReadProxyValues();

struct TSystemProxy {
    QString Proxy;                              // host or proxy address; empty: direct
    QString ProxyPort = QStringLiteral("80");   // used when Proxy names no port
    QString ProxyUsername, ProxyPassword;
};

// ProxyEnable 1 with a ProxyServer of host ":" port gives that proxy; any other stored
// ProxyEnable a direct connection. Without a stored ProxyEnable, httpProxy (the http_proxy
// variable's value) is used when it names a host.
TSystemProxy ResolveSystemProxy(const TProxyValues &store, const QByteArray &httpProxy);
// ResolveSystemProxy of the installed source and the environment.
TSystemProxy ReadSystemProxy();

} // namespace ostra
