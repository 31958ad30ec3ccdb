// MD5 (RFC 1321) with the file and text helpers the program needs: the signature check of the
// codec library digests the signed bytes with it, and the message thread checks a sibling
// library's file digest before loading it.
#pragma once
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
    TMd5Context();
    void Update(const void *data, size_t size);
    Md5Digest Final();

private:
    void Transform(const uint8_t block[64]);

    uint32_t state_[4];
    uint64_t bitCount_ = 0;
    uint8_t buffer_[64];
    size_t buffered_ = 0;
};

// Digest of a byte range.
Md5Digest Md5OfBytes(const void *data, size_t size);
// Digest of a whole file read in 4096-byte blocks; false when it cannot be opened or read.
bool Md5OfFile(const QString &fileName, Md5Digest &digest);
// 32 upper-case hexadecimal characters.
std::string Md5ToHex(const Md5Digest &digest);

// True when the upper-case hex MD5 of (hex MD5 of the file, written twice) equals expected
// exactly (case-sensitive). Any failure reading the file gives false.
bool CheckFileDigest(const QString &fileName, const std::string &expected);

} // namespace ostra
