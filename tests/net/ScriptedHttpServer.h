// A tiny HTTP server on 127.0.0.1 for the client tests: each connection records what the client
// sent and, once the request's header is complete, plays the next script: pieces of answer
// with pauses between them, then a close (or silence).
#pragma once
#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace ostra::test {

struct TAnswerPiece {
    QByteArray Bytes;
    int DelayMs = 0; // before this piece
};

struct TScript {
    QList<TAnswerPiece> Pieces;
    bool Close = true; // close after the last piece; false: stay silent
};

inline TScript Answer(const QByteArray &bytes) { return TScript{{{bytes, 0}}, true}; }

class TScriptedHttpServer : public QObject {
public:
    TScriptedHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) Accept(s);
        });
    }

    quint16 Port() const { return server_.serverPort(); }
    QString Url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
    }
    // Scripts are played in order, one per connection; the last one repeats.
    void Add(const TScript &script) { scripts_ << script; }
    // Everything each connection received, in connection order.
    const QList<QByteArray> &Requests() const { return requests_; }
    // The header lines of connection i's request, without the blank line.
    QList<QByteArray> RequestLines(int i) const
    {
        const QByteArray &r = requests_.value(i);
        QList<QByteArray> lines = r.left(r.indexOf("\r\n\r\n")).split('\n');
        for (QByteArray &l : lines)
            if (l.endsWith('\r')) l.chop(1);
        return lines;
    }

private:
    void Accept(QTcpSocket *s)
    {
        s->setParent(this);
        const int index = int(requests_.size());
        requests_ << QByteArray();
        const TScript script = scripts_.isEmpty() ? Answer("HTTP/1.0 200 OK\r\n\r\n")
                                                  : scripts_.value(std::min<qsizetype>(index, scripts_.size() - 1));
        auto started = std::make_shared<bool>(false);
        connect(s, &QTcpSocket::readyRead, this, [this, s, index, script, started] {
            requests_[index] += s->readAll();
            if (*started || !requests_[index].contains("\r\n\r\n")) return;
            *started = true;
            Play(s, script);
        });
    }

    void Play(QTcpSocket *s, const TScript &script)
    {
        int at = 0;
        for (const TAnswerPiece &piece : script.Pieces) {
            at += piece.DelayMs;
            QTimer::singleShot(at, s, [s, bytes = piece.Bytes] {
                s->write(bytes);
                s->flush();
            });
        }
        if (script.Close) QTimer::singleShot(at, s, [s] { s->disconnectFromHost(); });
    }

    QTcpServer server_;
    QList<TScript> scripts_;
    QList<QByteArray> requests_;
};

} // namespace ostra::test
