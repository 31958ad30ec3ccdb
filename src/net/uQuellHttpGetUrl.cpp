/*
 * Pure string work for the client. ParseURL splits an address into scheme, user, password, host,
 * port and path, and ApplyRedirect uses it to rewrite a THttpTarget in place from a location
 * value. HttpDateText formats a day count for If-Modified-Since, and RequestTargetBytes escapes a
 * path for the request line. No function keeps state, so each result depends only on its
 * arguments.
 */
#include "net/uQuellHttpGetUrl.h"

#include <QDate>
#include <cmath>

namespace ostra {

TUrlParts ParseURL(const QString &url)
{
    TUrlParts p;
    // An empty address gives all parts empty.
    if (url.isEmpty()) return p;
    QString rest;
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        p.Proto = url.left(scheme);
        rest = url.mid(scheme + 3);
    } else if (url.startsWith(QLatin1Char('/'))) {
        p.Proto = QStringLiteral("http");
        // A single leading slash is a bare path on http: "/a/b" gives only Path "/a/b".
        if (url.size() < 2 || url[1] != QLatin1Char('/')) {
            p.Path = url;
            return p;
        }
        rest = url.mid(1);
    } else if (!url.toLower().startsWith(QLatin1String("http:"))) {
        if (url.toLower().startsWith(QLatin1String("mailto:"))) {
            p.Proto = QStringLiteral("mailto");
            rest = url.mid(url.indexOf(QLatin1Char(':')) + 1);
        } else {
            rest = url;
        }
    } else {
        p.Proto = QStringLiteral("http");
        // "http:" not followed by "//" is a bare path: "http:/x/y" gives Path "/x/y" and no host.
        if (url.size() > 6 && url[6] != QLatin1Char('/')) {
            p.Path = url.mid(5);
            return p;
        }
        rest = url.mid(6);
    }

    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString authority = slash >= 0 ? rest.left(slash) : rest;
    if (slash >= 0) p.Path = rest.mid(slash);

    // The last colon and the last @ decide the split: "u:p@h:81" gives User "u", Pass "p", Host
    // "h" and Port "81"; a colon before the @ only separates user and password.
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (colon < 0 && at < 0) {
        p.Host = authority;
        return p;
    }
    if (colon >= 0 && at < colon) {
        p.Port = authority.mid(colon + 1);
        p.Host = authority.mid(at + 1, colon - at - 1);
        if (at < 0) return p;
    } else {
        p.Host = authority.mid(at + 1);
    }
    const QString user = authority.left(at);
    const qsizetype sep = user.indexOf(QLatin1Char(':'));
    if (sep >= 0) {
        p.User = user.left(sep);
        p.Pass = user.mid(sep + 1);
    } else {
        p.User = user;
    }
    return p;
}

void ApplyRedirect(const QString &location, THttpTarget &t)
{
    const TUrlParts v = ParseURL(location);
    const QString proto = v.Proto.isEmpty() ? QStringLiteral("http") : v.Proto;
    const QString sameHost = proto + QStringLiteral("://") + t.Hostname;
    if (t.WithProxy) {
        // Through a proxy the connection stays on the proxy, so only Path changes, written as a
        // full address.
        if (v.Path.isEmpty())
            t.Path = sameHost + QLatin1Char('/') + v.Host;
        else if (v.Host.isEmpty())
            t.Path = sameHost + v.Path;
        else
            t.Path = location;
    } else if (location.startsWith(QLatin1Char('/'))) {
        t.Path = location;
    } else {
        if (v.Path.isEmpty()) {
            t.Path = sameHost + QLatin1Char('/') + v.Host;
            t.TargetHost = t.Hostname;
        } else if (v.Host.isEmpty()) {
            t.Path = sameHost + v.Path;
            t.TargetHost = t.Hostname;
        } else {
            t.Path = v.Path;
            t.TargetHost = t.Hostname = v.Host;
            // Another host without a port of its own listens on the default one, whatever port
            // the first answer came from.
            if (v.Port.isEmpty()) t.TargetPort = QStringLiteral("80");
        }
        // An explicit port applies in every case without a proxy, including those that stay on the
        // current host.
        if (!v.Port.isEmpty()) t.TargetPort = v.Port;
    }
    if (t.Path.isEmpty()) t.Path = QStringLiteral("/");
}

QString HttpDateText(double modifiedSince)
{
    static const char kDays[] = "MonTueWedThuFriSatSun";
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Non-finite values and values beyond two million days fall back to day 0, 1899-12-30.
    if (!std::isfinite(modifiedSince) || std::fabs(modifiedSince) > 2.0e6) modifiedSince = 0;
    long long days = static_cast<long long>(std::trunc(modifiedSince));
    // The fraction of the day in whole milliseconds, taken as a magnitude: -1.25 is day -1
    // (1899-12-29) at 06:00.
    long long ms = std::llround(std::fabs(modifiedSince - static_cast<double>(days)) * 86400000.0);
    if (ms >= 86400000) { // rounding reached the next day
        ms -= 86400000;
        days += modifiedSince < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    // Day 0 was a Saturday and gives index 5, "Sat"; the second modulo keeps negative days in
    // 0..6.
    const int weekday = static_cast<int>(((days - 2) % 7 + 7) % 7);
    const long long seconds = ms / 1000;
    return QString::asprintf("%.3s, %2.2d %.3s %4.4d %2.2d:%2.2d:%2.2d", kDays + weekday * 3, date.day(),
                             kMonths + (date.month() - 1) * 3, date.year(), int(seconds / 3600),
                             int(seconds / 60 % 60), int(seconds % 60));
}

QByteArray RequestTargetBytes(const QString &path)
{
    const QByteArray raw = path.toUtf8();
    QByteArray out;
    out.reserve(raw.size());
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // Only controls, space and DEL are escaped, and bytes of UTF-8 sequences pass unchanged;
        // e.g. a space becomes "%20" and a tab "%09".
        if (b <= 0x20 || b == 0x7F)
            out += '%' + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace ostra
