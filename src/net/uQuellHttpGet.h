// TQuellHttp: a small HTTP/1.0 client. It resolves the host, connects, sends one request, reads
// the header line by line, follows "location" redirects and copies the body into the caller's
// stream. Everything runs on the creating thread's event loop; DoRequestSync runs that loop
// until the request is over. One client belongs to one thread.
#pragma once

#include "net/SystemProxy.h"
#include "net/uQuellHttpGetResponse.h"
#include "net/uQuellHttpGetUrl.h"

#include <QAbstractSocket>
#include <QBuffer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QTcpSocket;
class QHostInfo;

namespace ostra {

class EHttpException : public std::runtime_error {
public:
    EHttpException(const QString &message, int errorCode)
        : std::runtime_error(message.toStdString()), ErrorCode(errorCode) {}
    int ErrorCode;
};

// A number in the answer that is not one.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TQuellHttp : public QObject {
    Q_OBJECT
public:
    // Reads the system proxy through ReadSystemProxy().
    TQuellHttp();
    // With the proxy given, for callers and tests that decide it themselves.
    explicit TQuellHttp(const TSystemProxy &proxy);
    ~TQuellHttp() override;

    enum TRequestType : quint8 { rtGet = 1, rtPost = 2, rtHead = 3 };
    enum TState : quint8 { hsReady = 0, hsBusy = 1, hsDnsLookup = 2, hsWaitingHeader = 3, hsWaitingBody = 4 };

    // The body as text, blanks and control characters trimmed; empty without a body stream.
    QString Get();
    // Runs a request and this thread's events until it is over. Raises EHttpException for a
    // status of 400 or more (every failure to reach the server is 404), EConvertError for a
    // status or length that is not a number, and std::runtime_error "HttpGet TimeOut" after
    // TimeoutMs.
    void DoRequestSync(TRequestType type);
    // Starts a request and returns at once; State() is hsReady again when it is over.
    void DoRequest(TRequestType type);

    virtual void SendCommand(const QString &line);
    virtual void StartDnsLookup();
    virtual void Abort();

    TState State() const { return State_; }

    QString URL;
    QString Proxy, ProxyPort = QStringLiteral("80");
    QString Username, Password, ProxyUsername, ProxyPassword;
    QString Referer, Agent, Cookie;
    double ModifiedSince = 0;
    bool NoCache = false;
    QString PostContentType = QStringLiteral("application/x-www-form-urlencoded");
    QIODevice *RcvdStream = nullptr; // set and owned by the caller
    QIODevice *SendStream = nullptr; // set and owned by the caller
    int TimeoutMs = 20000;

    // Results of the last request.
    int StatusCode = 0;
    QString ReasonPhrase;
    int ContentLength() const { return response_.ContentLength; }
    QString ContentType() const { return response_.ContentType; }
    const QStringList &RcvdHeader() const { return response_.RcvdHeader; }
    qint64 RcvdCount() const { return response_.RcvdCount; }
    qint64 SentCount = 0;
    int LastError = 0;
    bool Connected = false;
    // The connection the last request ended on.
    const THttpTarget &Target() const { return target_; }

signals:
    void StateChanged(int state);

protected:
    void customEvent(QEvent *event) override;

private:
    enum TClosedHandler { chSessionClosed, chRedirectClosed };

    void SetState(TState value);
    void Post(int message);
    void DnsLookupDone(const QHostInfo &info);
    void SessionConnected();
    void SocketError(QAbstractSocket::SocketError error);
    void SendRequest(const QString &method, const QString &version);
    void DataSent();
    void DataAvailable();
    void SocketClosed();
    void CloseSocket();
    void EndSession();
    void SessionClosed();
    void RedirectClosed();
    void Fail(const QString &reason);

    QTcpSocket *Socket = nullptr; // owned (child)
    TState State_ = hsReady;
    TRequestType RequestType = rtGet;
    THttpTarget target_;
    THttpResponse response_;
    QBuffer requestBuffer_;
    TClosedHandler onClosed_ = chSessionClosed;
    bool sessionOpen_ = false; // a connection is up whose end has not been handled
    bool posting_ = false;
    int lookupId_ = -1;
    int generation_ = 0; // posted messages of an earlier request are ignored
    QString pendingError_;
    bool pendingConversion_ = false;
};

} // namespace ostra
