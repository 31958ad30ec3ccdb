// TQuellHttp against a scripted server on 127.0.0.1: the request it writes, answers cut and
// joined in every way, redirects direct and through a proxy, and every failure it reports.
#include "ScriptedHttpServer.h"
#include "WindowTestUtil.h"
#include "net/uQuellHttpGet.h"

#include <QBuffer>
#include <QDate>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace ostra::test {
namespace {

TSystemProxy Direct() { return TSystemProxy{}; }

TSystemProxy Through(const TScriptedHttpServer &proxy)
{
    TSystemProxy p;
    p.Proxy = QStringLiteral("127.0.0.1");
    p.ProxyPort = QString::number(proxy.Port());
    return p;
}

struct TFetch {
    QString Text;
    QByteArray Body;
    std::string Error;
    int Code = 0;
    bool Http = false, Conversion = false;
};

// One Get, with the failure it raised.
TFetch Fetch(TQuellHttp &http)
{
    QBuffer body;
    body.open(QIODevice::ReadWrite);
    http.RcvdStream = &body;
    TFetch f;
    try {
        f.Text = http.Get();
    } catch (const EHttpException &e) {
        f.Error = e.what();
        f.Code = e.ErrorCode;
        f.Http = true;
    } catch (const EConvertError &e) {
        f.Error = e.what();
        f.Conversion = true;
    } catch (const std::exception &e) {
        f.Error = e.what();
    }
    f.Body = body.data();
    http.RcvdStream = nullptr;
    EXPECT_EQ(http.State(), TQuellHttp::hsReady);
    return f;
}

TEST(HttpClient, WritesTheRequestLinesInTheirOrder)
{
    TScriptedHttpServer server;
    server.Add(Answer("HTTP/1.0 200 OK\r\n\r\n  the body \r\n"));
    TQuellHttp http(Direct());
    http.URL = QStringLiteral("http://alice:s3cret@127.0.0.1:%1/page?q=1").arg(server.Port());
    http.Referer = QStringLiteral("http://ref/");
    http.Agent = QStringLiteral("Ostra");
    http.NoCache = true;
    http.ModifiedSince = QDate(1899, 12, 30).daysTo(QDate(2026, 1, 5)) + 0.5;
    http.Cookie = QStringLiteral("a=b");
    const TFetch f = Fetch(http);
    EXPECT_EQ(f.Error, "");
    EXPECT_EQ(f.Text, QStringLiteral("the body"));
    EXPECT_EQ(server.Requests().value(0), QByteArray("GET /page?q=1 HTTP/1.0\r\n"
                                                     "Referer: http://ref/\r\n"
                                                     "User-Agent: Ostra\r\n"
                                                     "Host: 127.0.0.1\r\n"
                                                     "Pragma: no-cache\r\n"
                                                     "If-Modified-Since: Mon, 05 Jan 2026 12:00:00 GMT\r\n"
                                                     "Authorization: Basic YWxpY2U6czNjcmV0\r\n"
                                                     "Cookie: a=b\r\n"
                                                     "\r\n"));
}

TEST(HttpClient, PostSendsItsBodyAfterTheHeader)
{
    TScriptedHttpServer server;
    server.Add(TScript{{{"HTTP/1.0 200 OK\r\n\r\nok", 100}}, true});
    TQuellHttp http(Direct());
    http.URL = server.Url(QStringLiteral("/post"));
    QBuffer data;
    data.setData(QByteArray(20000, 'p'));
    data.open(QIODevice::ReadOnly);
    http.SendStream = &data;
    http.DoRequestSync(TQuellHttp::rtPost);
    EXPECT_EQ(http.SentCount, 20000);
    const QByteArray r = server.Requests().value(0);
    EXPECT_TRUE(r.startsWith("POST /post HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nHost: "
                             "127.0.0.1\r\nContent-Length: 20000\r\n\r\n"));
    EXPECT_TRUE(r.endsWith(QByteArray(20000, 'p')));
}

TEST(HttpClient, RefusesARequestWhileBusyOrAPostWithoutBody)
{
    TScriptedHttpServer server;
    server.Add(TScript{{}, false});
    TQuellHttp http(Direct());
    http.URL = server.Url();
    try {
        http.DoRequest(TQuellHttp::rtPost);
        FAIL();
    } catch (const EHttpException &e) {
        EXPECT_EQ(e.ErrorCode, 2);
        EXPECT_STREQ(e.what(), "HTTP component has nothing to post");
    }
    http.DoRequest(TQuellHttp::rtGet);
    try {
        http.DoRequest(TQuellHttp::rtGet);
        FAIL();
    } catch (const EHttpException &e) {
        EXPECT_EQ(e.ErrorCode, 1);
        EXPECT_STREQ(e.what(), "HTTP component is busy");
    }
    EXPECT_TRUE(WaitUntil([&] { return http.State() == TQuellHttp::hsWaitingHeader; }, 5000));
}

TEST(HttpClient, DefaultPortAndPath)
{
    TQuellHttp http(Direct());
    http.URL = QStringLiteral("http://127.0.0.1");
    http.DoRequest(TQuellHttp::rtGet);
    EXPECT_EQ(http.Target().TargetPort, QStringLiteral("80"));
    EXPECT_EQ(http.Target().Path, QStringLiteral("/"));
    // Port 80 may or may not answer here; the test ends once the name is looked up.
    EXPECT_TRUE(WaitUntil([&] { return http.State() != TQuellHttp::hsDnsLookup; }, 5000));
    http.Abort();
}

TEST(HttpClient, AnswersSplitJoinedOrSlowGiveTheSameBody)
{
    const QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    const QList<TScript> scripts = {
        // Header and the start of the body in one receive.
        TScript{{{header + "first ", 0}, {"second", 40}}, true},
        // A header line split across two receives.
        TScript{{{"HTTP/1.1 200 OK\r\nContent-Ty", 0}, {"pe: text/plain\r\n\r\nfirst second", 40}}, true},
        // The line end itself split.
        TScript{{{"HTTP/1.1 200 OK", 0}, {"\nContent-Type: text/plain\r\n", 40}, {"\nfirst second", 40}}, true},
        // Everything at once.
        Answer(header + "first second"),
        // A byte at a time, slowly.
        [&] {
            TScript s;
            for (const char c : header + "first second") s.Pieces << TAnswerPiece{QByteArray(1, c), 2};
            return s;
        }(),
    };
    for (const TScript &script : scripts) {
        TScriptedHttpServer server;
        server.Add(script);
        TQuellHttp http(Direct());
        http.URL = server.Url();
        const TFetch f = Fetch(http);
        EXPECT_EQ(f.Error, "");
        EXPECT_EQ(f.Body, QByteArray("first second"));
        EXPECT_EQ(http.StatusCode, 200);
        EXPECT_EQ(http.ContentType(), QStringLiteral("text/plain"));
        EXPECT_EQ(http.RcvdCount(), 12);
    }
}

TEST(HttpClient, ALargeBodyArrivesWhole)
{
    QByteArray big;
    for (int i = 0; i < 300000; ++i) big += char('a' + i % 26);
    TScriptedHttpServer server;
    server.Add(Answer("HTTP/1.0 200 OK\r\nContent-Length: 300000\r\n\r\n" + big));
    TQuellHttp http(Direct());
    http.URL = server.Url();
    const TFetch f = Fetch(http);
    EXPECT_EQ(f.Body, big);
    EXPECT_EQ(http.ContentLength(), 300000);
}

TEST(HttpClient, FailuresAndTheirTexts)
{
    struct Case {
        const char *Name;
        QByteArray Answer;
        std::string Error;
        int Code;
        bool Conversion;
    };
    const Case cases[] = {
        {"404", "HTTP/1.0 404 Not Found\r\n\r\nnever read", "Not Found", 404, false},
        {"500 of 1.1", "HTTP/1.1 500 Internal Server Error\r\n\r\n", "Internal Server Error", 500, false},
        {"status not a number", "HTTP/1.1 2x0 OK\r\n\r\nbody", "'2x0' is not a valid integer value", 0, true},
        {"length not a number", "HTTP/1.0 200 OK\r\nContent-Length: ten\r\n\r\n", "'ten' is not a valid integer value",
         0, true},
        {"header line too long", "HTTP/1.0 200 OK\r\nX: " + QByteArray(9000, 'y') + "\r\n\r\n", "header line too long",
         404, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedHttpServer server;
        server.Add(Answer(c.Answer));
        TQuellHttp http(Direct());
        http.URL = server.Url();
        const TFetch f = Fetch(http);
        EXPECT_EQ(f.Error, c.Error);
        EXPECT_EQ(f.Code, c.Code);
        EXPECT_EQ(f.Conversion, c.Conversion);
        EXPECT_TRUE(f.Body.isEmpty());
    }
}

TEST(HttpClient, NoServerNoPortNoName)
{
    // A port nobody listens on.
    quint16 closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    struct Case {
        QString Url;
        std::string Start, End;
    };
    const Case cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), "", "(Error #0)"},
        {QStringLiteral("http://127.0.0.1:99999/"), "can't connect: invalid port \"99999\"", ")"},
        {QStringLiteral("http://no-such-host.invalid/"), "can't resolve hostname to IP address", "address"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Url.toStdString());
        TQuellHttp http(Direct());
        http.URL = c.Url;
        const TFetch f = Fetch(http);
        EXPECT_TRUE(f.Http);
        EXPECT_EQ(f.Code, 404);
        EXPECT_EQ(f.Error.rfind(c.Start, 0), 0u) << f.Error;
        EXPECT_TRUE(f.Error.size() >= c.End.size() && f.Error.substr(f.Error.size() - c.End.size()) == c.End)
            << f.Error;
        EXPECT_FALSE(http.Connected);
    }
}

TEST(HttpClient, ASilentServerEndsInTheTimeOutAndTheClientCanBeUsedAgain)
{
    TScriptedHttpServer server;
    server.Add(TScript{{{"HTTP/1.0 200 OK\r\n", 0}}, false});
    server.Add(Answer("HTTP/1.0 200 OK\r\n\r\nagain"));
    TQuellHttp http(Direct());
    http.URL = server.Url();
    http.TimeoutMs = 300;
    QElapsedTimer t;
    t.start();
    const TFetch f = Fetch(http);
    EXPECT_EQ(f.Error, "HttpGet TimeOut");
    EXPECT_FALSE(f.Http);
    EXPECT_GE(t.elapsed(), 290);
    EXPECT_EQ(Fetch(http).Body, QByteArray("again"));
}

TEST(HttpClient, RedirectsDirect)
{
    TScriptedHttpServer other;
    other.Add(Answer("HTTP/1.0 200 OK\r\n\r\nfrom the other host"));
    TScriptedHttpServer server;
    server.Add(Answer("HTTP/1.1 302 Found\r\nLocation: /second\r\n\r\n"));
    server.Add(Answer("HTTP/1.1 301 Moved\r\nlocation: http://127.0.0.1:" + QByteArray::number(other.Port())
                      + "/third\r\nContent-Length: 0\r\n\r\n"));
    TQuellHttp http(Direct());
    http.URL = server.Url(QStringLiteral("/first"));
    const TFetch f = Fetch(http);
    EXPECT_EQ(f.Error, "");
    EXPECT_EQ(f.Text, QStringLiteral("from the other host"));
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_EQ(server.RequestLines(0).value(0), QByteArray("GET /first HTTP/1.0"));
    EXPECT_EQ(server.RequestLines(1).value(0), QByteArray("GET /second HTTP/1.0"));
    EXPECT_EQ(other.RequestLines(0).value(0), QByteArray("GET /third HTTP/1.0"));
    EXPECT_EQ(other.RequestLines(0).value(1), QByteArray("Host: 127.0.0.1"));
}

TEST(HttpClient, ThroughAProxyWithItsRedirects)
{
    TScriptedHttpServer proxy;
    proxy.Add(Answer("HTTP/1.0 302 Found\r\nLocation: /moved\r\n\r\n"));
    proxy.Add(Answer("HTTP/1.0 302 Found\r\nLocation: http://b.example/final\r\n\r\n"));
    proxy.Add(Answer("HTTP/1.0 200 OK\r\n\r\nproxied"));
    TSystemProxy p = Through(proxy);
    p.ProxyUsername = QStringLiteral("pu");
    p.ProxyPassword = QStringLiteral("pp");
    TQuellHttp http(p);
    http.URL = QStringLiteral("http://a.example:8080/start");
    const TFetch f = Fetch(http);
    EXPECT_EQ(f.Error, "");
    EXPECT_EQ(f.Text, QStringLiteral("proxied"));
    ASSERT_EQ(proxy.Requests().size(), 3);
    EXPECT_EQ(proxy.RequestLines(0), (QList<QByteArray>{"GET http://a.example:8080/start HTTP/1.0",
                                                        "Host: a.example", "Proxy-Authorization: Basic cHU6cHA="}));
    EXPECT_EQ(proxy.RequestLines(1).value(0), QByteArray("GET http://a.example/moved HTTP/1.0"));
    EXPECT_EQ(proxy.RequestLines(2).value(0), QByteArray("GET http://b.example/final HTTP/1.0"));
}

TEST(HttpClient, ProxyServerValueWithoutPortIsADirectConnection)
{
    TScriptedHttpServer server;
    server.Add(Answer("HTTP/1.0 200 OK\r\n\r\ndirect"));
    const TSystemProxy p = ResolveSystemProxy(TProxyValues{1, QStringLiteral("127.0.0.2")}, {});
    TQuellHttp http(p);
    http.URL = server.Url(QStringLiteral("/d"));
    EXPECT_EQ(Fetch(http).Text, QStringLiteral("direct"));
    EXPECT_EQ(server.RequestLines(0).value(0), QByteArray("GET /d HTTP/1.0"));
}

TEST(HttpClient, ARedirectLoopIsBoundedByTheTimeOut)
{
    TScriptedHttpServer server;
    server.Add(Answer("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n"));
    TQuellHttp http(Direct());
    http.URL = server.Url();
    http.TimeoutMs = 300;
    EXPECT_EQ(Fetch(http).Error, "HttpGet TimeOut");
    EXPECT_GT(server.Requests().size(), 2);
}

TEST(HttpClient, ControlCharactersInTheAddressStayInTheRequestLine)
{
    TScriptedHttpServer server;
    server.Add(Answer("HTTP/1.0 200 OK\r\n\r\n"));
    TQuellHttp http(Direct());
    http.URL = server.Url(QStringLiteral("/a b\r\nX-Injected: 1"));
    Fetch(http);
    EXPECT_EQ(server.RequestLines(0), (QList<QByteArray>{"GET /a%20b%0D%0AX-Injected:%201 HTTP/1.0",
                                                         "Host: 127.0.0.1"}));
}

} // namespace
} // namespace ostra::test
