/*
 * An HTTP/1.0 client on a QTcpSocket that is driven synchronously. DoRequest resets all state and
 * works out where to connect, either to the server directly or to the proxy with an absolute URL.
 * It then looks up that host, connects and writes the request, streaming any post body in chunks
 * as writes drain, and feeds incoming bytes to THttpResponse. The end of a session and each
 * redirect are posted back to the object as events stamped with generation_. Every new or
 * abandoned request bumps that number, so late events are dropped. DoRequestSync runs a local
 * event loop until the state is ready again and turns timeouts, interruptions and failures into
 * exceptions.
 */
#include "net/uQuellHttpGet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace ostra {

namespace {

// These are offsets above QEvent::User, and customEvent subtracts User again to recover them.
constexpr int kMsgReady = 0x402;    // the connection is over
constexpr int kMsgRedirect = 0x403; // look up the new target
constexpr int kInterruptPollMs = 50;

// A message the client posts to itself; it carries the request it belongs to.
class TPostedMessage : public QEvent {
public:
    TPostedMessage(int message, int generation)
        : QEvent(QEvent::Type(QEvent::User + message)), Generation(generation) {}
    int Generation;
};

QString SocketErrorText(const QString &text, int number)
{
    return text + QStringLiteral(" (Error #") + QString::number(number) + QLatin1Char(')');
}

// Control characters would end a header line early; they are dropped from header values.
QString OneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

TQuellHttp::TQuellHttp() : TQuellHttp(ReadSystemProxy()) {}

TQuellHttp::TQuellHttp(const TSystemProxy &proxy)
    : Proxy(proxy.Proxy), ProxyPort(proxy.ProxyPort), ProxyUsername(proxy.ProxyUsername),
      ProxyPassword(proxy.ProxyPassword)
{
    Socket = new QTcpSocket(this);
    connect(Socket, &QTcpSocket::connected, this, &TQuellHttp::SessionConnected);
    connect(Socket, &QTcpSocket::errorOccurred, this, &TQuellHttp::SocketError);
    connect(Socket, &QTcpSocket::readyRead, this, &TQuellHttp::DataAvailable);
    connect(Socket, &QTcpSocket::disconnected, this, &TQuellHttp::SocketClosed);
    connect(Socket, &QTcpSocket::bytesWritten, this, [this] {
        if (Socket->bytesToWrite() == 0) DataSent();
    });
    response_.OnLocation = [this](const QString &value) { ApplyRedirect(value, target_); };
    requestBuffer_.open(QIODevice::ReadWrite);
}

TQuellHttp::~TQuellHttp()
{
    // A lookup under way is left to finish: its answer finds no receiver and is dropped (an
    // aborted lookup would never release its reply).
    Socket->disconnect(this);
    Socket->abort();
}

void TQuellHttp::SetState(TState value)
{
    if (State_ == value) return;
    State_ = value;
    emit StateChanged(value);
}

void TQuellHttp::Post(int message)
{
    QCoreApplication::postEvent(this, new TPostedMessage(message, generation_));
}

void TQuellHttp::customEvent(QEvent *event)
{
    const int message = int(event->type()) - QEvent::User;
    if (message != kMsgReady && message != kMsgRedirect) return QObject::customEvent(event);
    // A message from an earlier request, whether replaced or abandoned, is ignored.
    if (static_cast<TPostedMessage *>(event)->Generation != generation_) return;
    if (message == kMsgReady)
        SetState(hsReady);
    else
        StartDnsLookup();
}

QString TQuellHttp::Get()
{
    DoRequestSync(rtGet);
    // A missing or empty stream gives an empty string.
    if (!RcvdStream || RcvdStream->size() <= 0) return {};
    RcvdStream->seek(0);
    const QByteArray body = RcvdStream->readAll();
    QString text = QString::fromUtf8(body);
    // Trims characters at or below 0x20 from both ends, so a body of "\r\n ok \n" becomes "ok".
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 0x20) ++from;
    while (to > from && text[to - 1].unicode() <= 0x20) --to;
    return text.mid(from, to - from);
}

void TQuellHttp::DoRequestSync(TRequestType type)
{
    DoRequest(type);
    bool timedOut = false, interrupted = false;
    if (State_ != hsReady) {
        QEventLoop loop;
        connect(this, &TQuellHttp::StateChanged, &loop, [&loop](int state) {
            if (state == hsReady) loop.quit();
        });
        QTimer timeout;
        timeout.setSingleShot(true);
        timeout.setTimerType(Qt::PreciseTimer);
        connect(&timeout, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        timeout.start(TimeoutMs);
        // A thread asked to end gives up its request instead of holding up whoever waits for it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (QThread::currentThread()->isInterruptionRequested()) {
                interrupted = true;
                loop.quit();
            }
        });
        poll.start(kInterruptPollMs);
        // The state is checked again because it may have become ready before the loop exists.
        if (State_ != hsReady) loop.exec();
    }
    if (timedOut || interrupted) {
        Abort();
        // Bumping the generation discards the abandoned request's pending events. The state is
        // then set to ready directly so the client can be used again.
        ++generation_;
        SetState(hsReady);
        throw std::runtime_error(timedOut ? "HttpGet TimeOut" : "HttpGet interrupted");
    }
    // A conversion failure is thrown as EConvertError. Other failures have already set status 404
    // and are thrown as EHttpException below.
    if (!pendingError_.isEmpty() && pendingConversion_) throw EConvertError(pendingError_.toStdString());
    if (StatusCode >= 400) throw EHttpException(ReasonPhrase, StatusCode);
}

void TQuellHttp::DoRequest(TRequestType type)
{
    if (State_ != hsReady) throw EHttpException(QStringLiteral("HTTP component is busy"), 1);
    if (type == rtPost && !SendStream) throw EHttpException(QStringLiteral("HTTP component has nothing to post"), 2);

    // From here on, every value left over from the previous request is cleared before the new one
    // starts.
    ++generation_;
    response_.RcvdHeader.clear();
    response_.Reset();
    response_.StatusCode = 0;
    response_.ReasonPhrase.clear();
    response_.ContentLength = 0;
    response_.ContentType.clear();
    response_.RcvdCount = 0;
    // The parser writes the body straight into the caller's RcvdStream.
    response_.RcvdStream = RcvdStream;
    RequestType = type;
    LastError = 0;
    onClosed_ = chSessionClosed;
    SetState(hsBusy);
    StatusCode = 0;
    ReasonPhrase.clear();
    SentCount = 0;
    posting_ = false;
    pendingError_.clear();
    pendingConversion_ = false;

    const TUrlParts url = ParseURL(URL);
    target_ = THttpTarget{};
    target_.Hostname = url.Host;
    // Credentials in the URL replace Username and Password only when present; otherwise the
    // earlier values are used.
    if (!url.User.isEmpty()) Username = url.User;
    if (!url.Pass.isEmpty()) Password = url.Pass;
    if (!Proxy.isEmpty()) {
        target_.WithProxy = true;
        // The absolute form keeps the URL's port, so the proxy reaches the same server.
        const QString port = url.Port.isEmpty() ? QString() : QLatin1Char(':') + url.Port;
        target_.Path = (url.Proto.isEmpty() ? QStringLiteral("http") : url.Proto) + QStringLiteral("://")
                       + url.Host + port + url.Path;
        const TUrlParts proxy = ParseURL(Proxy);
        target_.TargetHost = proxy.Host;
        target_.TargetPort = proxy.Port.isEmpty() ? ProxyPort : proxy.Port;
    } else {
        target_.Path = url.Path;
        target_.TargetHost = url.Host;
        target_.TargetPort = url.Port.isEmpty() ? QStringLiteral("80") : url.Port;
    }
    // An empty path is sent as "/".
    if (target_.Path.isEmpty()) target_.Path = QStringLiteral("/");
    StartDnsLookup();
}

void TQuellHttp::StartDnsLookup()
{
    SetState(hsDnsLookup);
    // The lookup id is kept so that only the answer to the latest lookup is acted on.
    lookupId_ = QHostInfo::lookupHost(target_.TargetHost, this, &TQuellHttp::DnsLookupDone);
}

void TQuellHttp::DnsLookupDone(const QHostInfo &info)
{
    if (info.lookupId() != lookupId_) return;
    lookupId_ = -1;
    QHostAddress address;
    for (const QHostAddress &a : info.addresses()) {
        // Takes the first address, then switches to the first IPv4 address if the first was not
        // IPv4.
        if (address.isNull() || (a.protocol() == QAbstractSocket::IPv4Protocol
                                 && address.protocol() != QAbstractSocket::IPv4Protocol))
            address = a;
    }
    // A failed lookup is reported as status 404. It ends through SessionClosed, which posts the
    // ready message.
    if (info.error() != QHostInfo::NoError || address.isNull()) {
        StatusCode = 404;
        ReasonPhrase = QStringLiteral("can't resolve hostname to IP address");
        SessionClosed();
        return;
    }
    SetState(hsBusy);
    bool ok = false;
    const uint port = target_.TargetPort.toUInt(&ok);
    // A port must parse as a number from 1 to 65535.
    if (!ok || port == 0 || port > 65535) {
        // The one failure that stops a connect before it starts.
        LastError = int(QAbstractSocket::UnsupportedSocketOperationError);
        StatusCode = 404;
        ReasonPhrase = QStringLiteral("can't connect: ")
                       + SocketErrorText(QStringLiteral("invalid port \"%1\"").arg(target_.TargetPort), LastError);
        SessionClosed();
        return;
    }
    response_.Reset();
    Socket->connectToHost(address, quint16(port));
}

void TQuellHttp::SocketError(QAbstractSocket::SocketError error)
{
    // Errors of an open connection end in its close; only a failed connect is reported here.
    if (Connected || State_ != hsBusy) return;
    LastError = int(error);
    StatusCode = 404;
    ReasonPhrase = SocketErrorText(Socket->errorString(), LastError);
    Socket->abort();
    SessionClosed();
}

void TQuellHttp::SessionConnected()
{
    Connected = true;
    sessionOpen_ = true;
    SetState(hsWaitingHeader);
    // Request types beyond rtHead are sent as GET.
    static const char *const kMethods[] = {"GET", "GET", "POST", "HEAD"};
    SendRequest(QString::fromLatin1(kMethods[RequestType <= rtHead ? RequestType : rtGet]), QStringLiteral("1.0"));
    // Connected is checked again because a short write in SendRequest aborts and clears it.
    if (RequestType == rtPost && Connected) {
        posting_ = true;
        SendStream->seek(0);
        DataSent();
    }
}

void TQuellHttp::SendCommand(const QString &line)
{
    // Each line ends in CRLF; the empty line at the end closes the header block.
    requestBuffer_.write(line.toUtf8());
    requestBuffer_.write("\r\n", 2);
}

void TQuellHttp::SendRequest(const QString &method, const QString &version)
{
    requestBuffer_.buffer().clear();
    requestBuffer_.seek(0);
    requestBuffer_.write(method.toLatin1() + ' ' + RequestTargetBytes(target_.Path) + " HTTP/" + version.toLatin1()
                         + "\r\n");
    const bool post = method == QLatin1String("POST");
    if (!Referer.isEmpty()) SendCommand(QStringLiteral("Referer: ") + OneLine(Referer));
    if (post && !PostContentType.isEmpty()) SendCommand(QStringLiteral("Content-Type: ") + OneLine(PostContentType));
    if (!Agent.isEmpty()) SendCommand(QStringLiteral("User-Agent: ") + OneLine(Agent));
    SendCommand(QStringLiteral("Host: ") + OneLine(target_.Hostname));
    if (NoCache) SendCommand(QStringLiteral("Pragma: no-cache"));
    if (post) SendCommand(QStringLiteral("Content-Length: ") + QString::number(SendStream->size()));
    if (ModifiedSince != 0) SendCommand(QStringLiteral("If-Modified-Since: ") + HttpDateText(ModifiedSince) + QStringLiteral(" GMT"));
    // Basic credentials are the base64 of the UTF-8 "user:password".
    if (!Username.isEmpty())
        SendCommand(QStringLiteral("Authorization: Basic ")
                    + QString::fromLatin1((Username + QLatin1Char(':') + Password).toUtf8().toBase64()));
    if (!Proxy.isEmpty() && !ProxyUsername.isEmpty())
        SendCommand(QStringLiteral("Proxy-Authorization: Basic ")
                    + QString::fromLatin1((ProxyUsername + QLatin1Char(':') + ProxyPassword).toUtf8().toBase64()));
    if (!Cookie.isEmpty()) SendCommand(QStringLiteral("Cookie: ") + OneLine(Cookie));
    SendCommand(QString());
    const QByteArray request = requestBuffer_.buffer();
    requestBuffer_.buffer().clear();
    requestBuffer_.seek(0);
    // A request that cannot be queued whole aborts the connection.
    if (Socket->write(request) != request.size()) Abort();
}

void TQuellHttp::DataSent()
{
    if (!posting_ || !SendStream) return;
    // Each time all queued bytes have been written, the next chunk of up to 8 KB is sent. A read
    // of zero or less ends posting.
    char chunk[8192];
    const qint64 n = SendStream->read(chunk, sizeof chunk);
    if (n <= 0) {
        posting_ = false;
        return;
    }
    SentCount += n;
    if (Socket->write(chunk, n) != n) Abort();
}

void TQuellHttp::DataAvailable()
{
    char data[THttpResponse::kReceiveBufferSize];
    // Reads no more than the parser's free room each time, and stops once the request is ready or
    // the session has closed.
    while (State_ != hsReady && sessionOpen_ && Socket->bytesAvailable() > 0) {
        const int room = response_.Free();
        const qint64 n = Socket->read(data, room);
        if (n <= 0) break;
        const bool wasBody = response_.InBody();
        const THttpResponse::TVerdict verdict = response_.Feed(data, int(n));
        StatusCode = response_.StatusCode;
        ReasonPhrase = response_.ReasonPhrase;
        // The state moves to waiting-for-body at the moment the parser moves past the headers.
        if (!wasBody && response_.InBody()) SetState(hsWaitingBody);
        switch (verdict) {
        case THttpResponse::hvMore:
            continue;
        case THttpResponse::hvClose:
            CloseSocket();
            return;
        case THttpResponse::hvRedirect:
            // After the close, RedirectClosed posts a redirect, and a new lookup follows against
            // the target that OnLocation has already updated.
            onClosed_ = chRedirectClosed;
            CloseSocket();
            return;
        case THttpResponse::hvFailed:
            Fail(response_.Error());
            return;
        }
    }
}

void TQuellHttp::Fail(const QString &reason)
{
    pendingError_ = reason;
    // A conversion error keeps the server's status; any other failure becomes status 404 with the
    // reason.
    pendingConversion_ = response_.IsConversionError();
    if (!pendingConversion_) {
        StatusCode = 404;
        ReasonPhrase = reason;
    }
    onClosed_ = chSessionClosed;
    CloseSocket();
}

void TQuellHttp::CloseSocket()
{
    Socket->abort(); // may report the close at once
    EndSession();
}

void TQuellHttp::SocketClosed()
{
    if (!sessionOpen_) return;
    // What arrived before the close is still to be handled; that may end the session itself.
    if (onClosed_ == chSessionClosed) DataAvailable();
    EndSession();
}

void TQuellHttp::EndSession()
{
    // The close can arrive from an abort or from the disconnected signal, and this guard makes it
    // count only once.
    if (!sessionOpen_) return;
    sessionOpen_ = false;
    if (onClosed_ == chRedirectClosed)
        RedirectClosed();
    else
        SessionClosed();
}

void TQuellHttp::SessionClosed()
{
    Connected = false;
    sessionOpen_ = false;
    // Posting rather than setting the state directly lets the ready state arrive after the current
    // handler returns.
    Post(kMsgReady);
}

void TQuellHttp::RedirectClosed()
{
    Connected = false;
    response_.LocationFlag = false;
    // Resets to the normal close so that the connection to the redirect target ends the request.
    onClosed_ = chSessionClosed;
    Post(kMsgRedirect);
}

void TQuellHttp::Abort()
{
    lookupId_ = -1; // a lookup's late answer is ignored
    sessionOpen_ = false;
    Socket->abort();
    Connected = false;
}

} // namespace ostra
