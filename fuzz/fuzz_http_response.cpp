// The HTTP client's answer handling: any bytes, cut into receives at places taken from the input,
// with every "location" applied to a target, with and without a proxy.
#include "net/uQuellHttpGetResponse.h"
#include "net/uQuellHttpGetUrl.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first two bytes are settings, not answer. Bit 0 of byte 0 picks the proxy case, and byte
    // 1 gives pieces of 1 to 64 bytes; for example, 200 % 64 = 8 gives 9.
    if (size < 2) return 0;
    const bool withProxy = data[0] & 1;
    const int step = 1 + data[1] % 64;
    const char *answer = reinterpret_cast<const char *>(data + 2);
    const int length = static_cast<int>(size - 2);

    QBuffer body;
    body.open(QIODevice::ReadWrite);
    ostra::THttpTarget target;
    target.WithProxy = withProxy;
    target.Hostname = target.TargetHost = QStringLiteral("a.example");
    target.TargetPort = QStringLiteral("80");
    ostra::THttpResponse r;
    r.RcvdStream = &body;
    // Every location header rewrites the target. A set LocationFlag with a Path still empty after
    // the loop means a redirect went unapplied.
    r.OnLocation = [&](const QString &v) { ostra::ApplyRedirect(v, target); };

    int at = 0;
    ostra::THttpResponse::TVerdict v = ostra::THttpResponse::hvMore;
    // Each piece is capped by the free room, which must stay between 1 and the buffer size minus
    // one.
    while (at < length && v == ostra::THttpResponse::hvMore) {
        const int room = r.Free();
        if (room <= 0 || room >= ostra::THttpResponse::kReceiveBufferSize) std::abort();
        const int n = std::min({step, length - at, room});
        v = r.Feed(answer + at, n);
        at += n;
    }
    if (r.RcvdCount != body.size()) std::abort();
    if (r.RcvdCount > length) std::abort();
    if (v == ostra::THttpResponse::hvClose && r.StatusCode < 400) std::abort();
    if (target.Path.isEmpty() && r.LocationFlag) std::abort();
    ostra::RequestTargetBytes(target.Path);
    ostra::ParseURL(QString::fromUtf8(answer, length));
    return 0;
}
