// The receiving half of the HTTP client without a socket: the 8191-byte receive buffer, header
// lines split at line feeds (joined across receives), the status line and the three header
// fields the client keeps, and body chunks passed on as they come.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>

namespace ostra {

class THttpResponse {
public:
    static constexpr int kReceiveBufferSize = 8192; // one byte of it is never filled

    // What the connection must do after a Feed.
    enum TVerdict {
        hvMore,     // keep receiving
        hvClose,    // status >= 400: close without reading the body
        hvRedirect, // the header ended after a "location": close and go to the new target
        hvFailed,   // the answer cannot be read; Error() says why
    };

    // Called for each "location" value as it is seen.
    std::function<void(const QString &value)> OnLocation;
    // Receives the body; set and owned by the caller; may be null.
    QIODevice *RcvdStream = nullptr;

    // Back to an empty buffer and no header, for the next answer on a new connection.
    void Reset();

    // Room left in the receive buffer; a receive reads at most this many bytes.
    int Free() const { return kReceiveBufferSize - 1 - int(buffer_.size()); }
    // Handles received bytes (at most Free() of them are taken). After any verdict but hvMore
    // the remaining bytes are left unhandled.
    TVerdict Feed(const char *data, int size);

    bool InBody() const { return inBody_; }
    int StatusCode = 0;
    QString ReasonPhrase;
    int ContentLength = 0;
    QString ContentType;
    bool LocationFlag = false;
    QStringList RcvdHeader;
    qint64 RcvdCount = 0;
    // Why the answer cannot be read (after hvFailed); IsConversionError tells a number that is
    // not one from an answer that does not fit the receive buffer.
    QString Error() const { return error_; }
    bool IsConversionError() const { return conversion_; }

private:
    TVerdict HeaderLine(const QString &line);
    void BodyData(const char *data, int size);
    bool ToInteger(const QString &text, int &value);

    QByteArray buffer_;
    bool inBody_ = false;
    QString error_;
    bool conversion_ = false;
};

} // namespace ostra
