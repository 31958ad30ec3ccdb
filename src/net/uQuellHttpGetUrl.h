// The pure parts of the HTTP client: address parsing, the redirect table, the request text and
// the If-Modified-Since date. Nothing here touches a socket, so all of it is tested directly.
#pragma once

#include <QByteArray>
#include <QString>

namespace ostra {

struct TUrlParts {
    QString Proto, User, Pass, Host, Port, Path;
};

// Splits an address the way the client has always read them (see the steps in the .cpp).
TUrlParts ParseURL(const QString &url);

// Where the next request of a connection goes.
struct THttpTarget {
    bool WithProxy = false;
    QString Hostname;   // the "Host:" header
    QString TargetHost; // resolved and connected
    QString TargetPort;
    QString Path;       // written in the request line
};

// Applies a "location" value to the target: the redirect table.
void ApplyRedirect(const QString &location, THttpTarget &target);

// "Wdy, DD Mon YYYY hh:mm:ss" of a date-time in days since 1899-12-30, as given (no time zone).
QString HttpDateText(double modifiedSince);

// The request target as it may stand in a request line: bytes that would end the line or the
// target (controls, blanks) are percent-encoded.
QByteArray RequestTargetBytes(const QString &path);

} // namespace ostra
