/*
 * Parses one HTTP answer as it arrives. Feed cuts received bytes at line feeds and hands each line
 * to HeaderLine, which records the status line and the location, content-length and content-type
 * fields. After the empty line that ends the header, bytes go straight to RcvdStream and
 * RcvdCount. Reset must run before each new connection, or the buffer, body mode, location flag
 * and error carry over; it leaves StatusCode, ContentLength, RcvdHeader and RcvdCount as they are.
 */
#include "net/uQuellHttpGetResponse.h"

#include <limits>

namespace ostra {

void THttpResponse::Reset()
{
    buffer_.clear();
    inBody_ = false;
    LocationFlag = false;
    error_.clear();
    conversion_ = false;
}

THttpResponse::TVerdict THttpResponse::Feed(const char *data, int size)
{
    // Once an error is set, every later Feed fails at once until Reset.
    if (!error_.isEmpty()) return hvFailed;
    // Bytes beyond Free() are dropped and a negative size counts as zero; e.g. with 8000 bytes
    // buffered Free() is 191, so a 500-byte receive is cut to 191.
    size = std::max(0, std::min(size, Free()));
    if (size == 0) return hvMore;
    if (inBody_) {
        BodyData(data, size);
        return hvMore;
    }
    buffer_.append(data, size);
    for (;;) {
        const qsizetype lf = buffer_.indexOf('\n');
        if (lf < 0) break;
        qsizetype end = lf;
        // A CR before the LF is stripped, so both CRLF and a bare LF end a line.
        if (end > 0 && buffer_[end - 1] == '\r') --end;
        const QString line = QString::fromUtf8(buffer_.constData(), end);
        // The line and its LF leave the buffer before it is handled, so after a non-hvMore verdict
        // only later lines remain unhandled.
        buffer_.remove(0, lf + 1);
        const TVerdict v = HeaderLine(line);
        if (v != hvMore) return v;
        if (inBody_) {
            // The rest of this receive is the start of the body.
            const QByteArray rest = buffer_;
            buffer_.clear();
            if (!rest.isEmpty()) BodyData(rest.constData(), int(rest.size()));
            return hvMore;
        }
    }
    if (Free() == 0) {
        // A header line that fills the whole buffer would otherwise stall until the time-out.
        error_ = QStringLiteral("header line too long");
        return hvFailed;
    }
    return hvMore;
}

bool THttpResponse::ToInteger(const QString &text, int &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, 10);
    // A number outside int range fails like text that does not parse, e.g. "99999999999", and is
    // marked as a conversion error.
    if (!ok || n < std::numeric_limits<int>::min()
        || n > std::numeric_limits<int>::max()) {
        error_ = QStringLiteral("'%1' is not a valid integer value").arg(text);
        conversion_ = true;
        return false;
    }
    value = int(n);
    return true;
}

THttpResponse::TVerdict THttpResponse::HeaderLine(const QString &line)
{
    if (line.isEmpty()) {
        // With a location seen, the empty line ends the answer: the body is never read and the
        // caller redirects.
        if (LocationFlag) return hvRedirect;
        inBody_ = true;
        return hvMore;
    }
    RcvdHeader << line;
    if (line.startsWith(QLatin1String("HTTP/1.0")) || line.startsWith(QLatin1String("HTTP/1.1"))) {
        // The status is the three characters after "HTTP/1.x "; e.g. "HTTP/1.1 301 Moved" gives
        // 301 and the reason "Moved".
        if (!ToInteger(line.mid(9, 3), StatusCode)) return hvFailed;
        ReasonPhrase = line.mid(13);
    } else if (const qsizetype colon = line.indexOf(QLatin1Char(':')); colon >= 0) {
        const QString name = line.left(colon).toLower();
        // Blanks after the colon are optional.
        const QString value = line.mid(colon + 1).trimmed();
        if (name == QLatin1String("location")) {
            LocationFlag = true;
            if (OnLocation) OnLocation(value);
        } else if (name == QLatin1String("content-length")) {
            if (!ToInteger(value, ContentLength)) return hvFailed;
        } else if (name == QLatin1String("content-type")) {
            ContentType = value;
        }
    }
    // Lines without a colon stay in RcvdHeader but are otherwise ignored; a status of 400 or more
    // returns hvClose on its own line, before any further header or body.
    return StatusCode >= 400 ? hvClose : hvMore;
}

void THttpResponse::BodyData(const char *data, int size)
{
    RcvdCount += size;
    if (RcvdStream) RcvdStream->write(data, size);
}

} // namespace ostra
