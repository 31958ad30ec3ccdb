// MD5 digests with the file and text helpers the program needs: the signature check of the codec
// library digests the signed bytes, and the message thread checks a sibling library's file digest
// before loading it. The digest itself is Qt's.
#pragma once
#include <QCryptographicHash>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ostra {

using Md5Digest = std::array<uint8_t, 16>;

// Incremental MD5: Update any number of times, then Final once.
class TMd5Context {
public:
    void Update(const void *data, size_t size);
    Md5Digest Final();

private:
    QCryptographicHash hash_{QCryptographicHash::Md5};
};

// Digest of a byte range.
Md5Digest Md5OfBytes(const void *data, size_t size);
// Digest of a whole file streamed in 4096-byte blocks; false when it cannot be opened or read.
bool Md5OfFile(const QString &fileName, Md5Digest &digest);
// 32 upper-case hexadecimal characters.
std::string Md5ToHex(const Md5Digest &digest);

// True when the upper-case hex MD5 of (hex MD5 of the file, written twice) equals expected
// exactly (case-sensitive). Any failure reading the file gives false.
bool CheckFileDigest(const QString &fileName, const std::string &expected);

} // namespace ostra
