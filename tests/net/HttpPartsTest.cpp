// The socket-free parts of the HTTP client: address parsing, redirects, dates, the system proxy
// and the response reader fed the same answer cut in every possible way.
#include "net/SystemProxy.h"
#include "net/uQuellHttpGetResponse.h"
#include "net/uQuellHttpGetUrl.h"

#include <QBuffer>
#include <QDate>
#include <gtest/gtest.h>

namespace ostra {
namespace {

TEST(ParseURL, SplitsEveryFormTheClientMeets)
{
    struct Case {
        const char *Url, *Proto, *User, *Pass, *Host, *Port, *Path;
    };
    const Case cases[] = {
        {"", "", "", "", "", "", ""},
        {"http://example.org/a/b?c=d", "http", "", "", "example.org", "", "/a/b?c=d"},
        {"http://example.org", "http", "", "", "example.org", "", ""},
        {"http://example.org:8080/x", "http", "", "", "example.org", "8080", "/x"},
        {"http://user:secret@example.org:81/x", "http", "user", "secret", "example.org", "81", "/x"},
        {"http://user:secret@example.org/x", "http", "user", "secret", "example.org", "", "/x"},
        {"http://user@example.org/x", "http", "user", "", "example.org", "", "/x"},
        {"ftp://h/f", "ftp", "", "", "h", "", "/f"},
        {"/only/a/path", "http", "", "", "", "", "/only/a/path"},
        {"//host/p", "http", "", "", "", "", "/host/p"},
        {"http:/x", "http", "", "", "", "", "/x"},
        {"mailto:someone@example.org", "mailto", "someone", "", "example.org", "", ""},
        {"proxy.lan:3128", "", "", "", "proxy.lan", "3128", ""},
        {"page.html", "", "", "", "page.html", "", ""},
    };
    for (const Case &c : cases) {
        const TUrlParts p = ParseURL(QString::fromUtf8(c.Url));
        SCOPED_TRACE(c.Url);
        EXPECT_EQ(p.Proto.toStdString(), c.Proto);
        EXPECT_EQ(p.User.toStdString(), c.User);
        EXPECT_EQ(p.Pass.toStdString(), c.Pass);
        EXPECT_EQ(p.Host.toStdString(), c.Host);
        EXPECT_EQ(p.Port.toStdString(), c.Port);
        EXPECT_EQ(p.Path.toStdString(), c.Path);
    }
}

TEST(ApplyRedirect, FollowsTheTableWithAndWithoutProxy)
{
    struct Case {
        bool Proxy;
        const char *Location, *Path, *Hostname, *TargetHost, *TargetPort;
    };
    // Every case starts from a request for http://a.example:8080/start.
    const Case cases[] = {
        {true, "next.html", "http://a.example/next.html", "a.example", "proxy", "3128"},
        {true, "/next", "http://a.example/next", "a.example", "proxy", "3128"},
        {true, "http://b.example/x", "http://b.example/x", "a.example", "proxy", "3128"},
        {false, "/next", "/next", "a.example", "a.example", "8080"},
        {false, "next.html", "http://a.example/next.html", "a.example", "a.example", "8080"},
        {false, "http://b.example:81/x", "/x", "b.example", "b.example", "81"},
        // Another host without a port listens on the default one.
        {false, "http://b.example/x", "/x", "b.example", "b.example", "80"},
        {false, "http://b.example", "http://a.example/b.example", "a.example", "a.example", "8080"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Location);
        THttpTarget t;
        t.WithProxy = c.Proxy;
        t.Hostname = QStringLiteral("a.example");
        t.TargetHost = c.Proxy ? QStringLiteral("proxy") : QStringLiteral("a.example");
        t.TargetPort = c.Proxy ? QStringLiteral("3128") : QStringLiteral("8080");
        t.Path = QStringLiteral("/start");
        ApplyRedirect(QString::fromUtf8(c.Location), t);
        EXPECT_EQ(t.Path.toStdString(), c.Path);
        EXPECT_EQ(t.Hostname.toStdString(), c.Hostname);
        EXPECT_EQ(t.TargetHost.toStdString(), c.TargetHost);
        EXPECT_EQ(t.TargetPort.toStdString(), c.TargetPort);
    }
}

TEST(HttpDateText, WeekdayMonthAndTimeOfADateTime)
{
    const double base = QDate(1899, 12, 30).daysTo(QDate(1994, 11, 6));
    EXPECT_EQ(HttpDateText(base + (8 * 3600 + 49 * 60 + 37) / 86400.0), QStringLiteral("Sun, 06 Nov 1994 08:49:37"));
    EXPECT_EQ(HttpDateText(2), QStringLiteral("Mon, 01 Jan 1900 00:00:00"));
    // Before 1900 the weekday still counts backwards correctly.
    EXPECT_EQ(HttpDateText(1), QStringLiteral("Sun, 31 Dec 1899 00:00:00"));
    // Just short of midnight rounds into the next day, not to 24:00:00.
    EXPECT_EQ(HttpDateText(2 + 0.9999999999), QStringLiteral("Tue, 02 Jan 1900 00:00:00"));
}

TEST(RequestTargetBytes, LineBreaksAndBlanksCannotLeaveTheRequestLine)
{
    EXPECT_EQ(RequestTargetBytes(QStringLiteral("/a b\r\nX-Evil: 1")), QByteArray("/a%20b%0D%0AX-Evil:%201"));
    EXPECT_EQ(RequestTargetBytes(QStringLiteral("/q?x=1&y=%41")), QByteArray("/q?x=1&y=%41"));
}

TEST(ResolveSystemProxy, StoreFirstThenTheEnvironment)
{
    struct Case {
        std::optional<int> Enable;
        std::optional<QString> Server;
        const char *Env, *Proxy, *Port, *User, *Pass;
    };
    const Case cases[] = {
        {1, QStringLiteral("proxy.lan:3128"), "", "proxy.lan", "3128", "", ""},
        {1, QStringLiteral("proxy.lan:1234567"), "", "proxy.lan", "12345", "", ""},
        {1, QStringLiteral("proxy.lan"), "http://other:1/", "", "80", "", ""},
        {0, QStringLiteral("proxy.lan:3128"), "http://other:1/", "", "80", "", ""},
        {1, std::nullopt, "", "", "80", "", ""},
        {std::nullopt, std::nullopt, "http://u:p@envproxy:8080/", "envproxy", "8080", "u", "p"},
        {std::nullopt, std::nullopt, "envproxy", "envproxy", "80", "", ""},
        {std::nullopt, QStringLiteral("ignored:1"), "", "", "80", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Env) + " " + (c.Server ? c.Server->toStdString() : "-"));
        const TSystemProxy p = ResolveSystemProxy(TProxyValues{c.Enable, c.Server}, QByteArray(c.Env));
        EXPECT_EQ(p.Proxy.toStdString(), c.Proxy);
        EXPECT_EQ(p.ProxyPort.toStdString(), c.Port);
        EXPECT_EQ(p.ProxyUsername.toStdString(), c.User);
        EXPECT_EQ(p.ProxyPassword.toStdString(), c.Pass);
    }
}

TEST(ResolveSystemProxy, InstalledSourceIsAsked)
{
    const TProxySource old = SetProxySource([] { return TProxyValues{1, QStringLiteral("store.lan:9000")}; });
    EXPECT_EQ(ReadSystemProxy().Proxy, QStringLiteral("store.lan"));
    EXPECT_EQ(ReadSystemProxy().ProxyPort, QStringLiteral("9000"));
    SetProxySource(old);
}

// Feeds `answer` cut at `cuts` and returns the body; the response is left for inspection.
QByteArray FeedInPieces(THttpResponse &r, const QByteArray &answer, const std::vector<int> &cuts,
                        THttpResponse::TVerdict &last)
{
    QBuffer body;
    body.open(QIODevice::ReadWrite);
    r.RcvdStream = &body;
    int from = 0;
    last = THttpResponse::hvMore;
    for (size_t i = 0; i <= cuts.size() && last == THttpResponse::hvMore; ++i) {
        const int to = i < cuts.size() ? cuts[i] : int(answer.size());
        last = r.Feed(answer.constData() + from, to - from);
        from = to;
    }
    r.RcvdStream = nullptr;
    return body.data();
}

TEST(HttpResponse, SameResultWhereverTheAnswerIsCut)
{
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\ncontent-length:5\r\n\r\nhello";
    for (int a = 0; a <= answer.size(); ++a) {
        for (int b = a; b <= answer.size(); b += 7) {
            THttpResponse r;
            THttpResponse::TVerdict v;
            const QByteArray body = FeedInPieces(r, answer, {a, b}, v);
            ASSERT_EQ(v, THttpResponse::hvMore) << a << " " << b;
            ASSERT_EQ(body, QByteArray("hello")) << a << " " << b;
            ASSERT_EQ(r.StatusCode, 200);
            ASSERT_EQ(r.ReasonPhrase, QStringLiteral("OK"));
            ASSERT_EQ(r.ContentType, QStringLiteral("text/plain"));
            ASSERT_EQ(r.ContentLength, 5);
            ASSERT_EQ(r.RcvdHeader.size(), 3);
            ASSERT_EQ(r.RcvdCount, 5);
        }
    }
}

TEST(HttpResponse, VerdictsOfTheHeader)
{
    struct Case {
        const char *Answer;
        THttpResponse::TVerdict Verdict;
        int Status;
        bool Conversion;
    };
    const Case cases[] = {
        {"HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", THttpResponse::hvClose, 404, false},
        {"HTTP/1.1 302 Found\r\nLocation: /b\r\n\r\nignored", THttpResponse::hvRedirect, 302, false},
        {"HTTP/1.1 abc Nonsense\r\n\r\n", THttpResponse::hvFailed, 0, true},
        {"HTTP/1.1\r\n\r\n", THttpResponse::hvFailed, 0, true},
        {"HTTP/1.0 200 OK\r\nContent-Length: many\r\n\r\n", THttpResponse::hvFailed, 200, true},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\n", THttpResponse::hvFailed, 200, true},
        // Not a status line of a version the client knows: no status, the body is read.
        {"HTTP/2 200 OK\r\n\r\nbody", THttpResponse::hvMore, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Answer);
        THttpResponse r;
        const QByteArray answer(c.Answer);
        const THttpResponse::TVerdict v = r.Feed(answer.constData(), int(answer.size()));
        EXPECT_EQ(v, c.Verdict);
        EXPECT_EQ(r.StatusCode, c.Status);
        EXPECT_EQ(r.IsConversionError(), c.Conversion);
        if (c.Conversion) EXPECT_TRUE(r.Error().contains(QStringLiteral("is not a valid integer value")));
    }
}

TEST(HttpResponse, LocationIsReportedAndAHeaderLineMayNotFillTheBuffer)
{
    THttpResponse r;
    QStringList seen;
    r.OnLocation = [&](const QString &v) { seen << v; };
    const QByteArray a = "HTTP/1.1 301 Moved\r\nLOCATION:   http://x/y  \r\n";
    r.Feed(a.constData(), int(a.size()));
    EXPECT_EQ(seen, QStringList{QStringLiteral("http://x/y")});
    EXPECT_TRUE(r.LocationFlag);

    THttpResponse longLine;
    const QByteArray filler(THttpResponse::kReceiveBufferSize, 'x');
    EXPECT_EQ(longLine.Feed(filler.constData(), int(filler.size())), THttpResponse::hvFailed);
    EXPECT_FALSE(longLine.IsConversionError());
    EXPECT_EQ(longLine.Free(), 0);
}

} // namespace
} // namespace ostra
