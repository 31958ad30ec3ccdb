/*
 * Wraps Qt's MD5 in an incremental context and builds the byte-range, file, hex and doubled-digest
 * helpers on it. Each helper makes its own TMd5Context, feeds it with Update and reads it once
 * with Final.
 */
#include "codec/Md5Util.h"

#include <QFile>
#include <algorithm>

namespace ostra {

void TMd5Context::Update(const void *data, size_t size)
{
    // QByteArrayView holds a qsizetype; feed ranges beyond it in pieces.
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        // Pieces of at most 2^30 bytes keep each length within a signed qsizetype, even where that
        // type is 32 bits.
        const size_t n = std::min<size_t>(size, size_t(1) << 30);
        hash_.addData(QByteArrayView(p, qsizetype(n)));
        p += n;
        size -= n;
    }
}

Md5Digest TMd5Context::Final()
{
    const QByteArray result = hash_.result();
    Md5Digest digest{};
    // An MD5 result is 16 bytes, so it exactly fills the digest array.
    std::copy(result.begin(), result.end(), digest.begin());
    return digest;
}

Md5Digest Md5OfBytes(const void *data, size_t size)
{
    TMd5Context ctx;
    ctx.Update(data, size);
    return ctx.Final();
}

bool Md5OfFile(const QString &fileName, Md5Digest &digest)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    TMd5Context ctx;
    char block[4096];
    for (;;) {
        const qint64 n = file.read(block, sizeof block);
        if (n < 0) return false;
        if (n == 0) break;
        ctx.Update(block, size_t(n));
    }
    digest = ctx.Final();
    return true;
}

std::string Md5ToHex(const Md5Digest &digest)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High nibble first: a byte 0xA7 gives the characters 'A' then '7'.
        text[i * 2] = kHex[digest[i] >> 4];
        text[i * 2 + 1] = kHex[digest[i] & 15];
    }
    return text;
}

bool CheckFileDigest(const QString &fileName, const std::string &expected)
{
    Md5Digest fileDigest;
    if (!Md5OfFile(fileName, fileDigest)) return false;
    // The 64-character text is digested in turn, and only its hex is compared with expected.
    const std::string twice = Md5ToHex(fileDigest) + Md5ToHex(fileDigest);
    return Md5ToHex(Md5OfBytes(twice.data(), twice.size())) == expected;
}

} // namespace ostra
