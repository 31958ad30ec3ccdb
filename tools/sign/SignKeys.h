// The signing half of the codec library's signature, on OpenSSL: loads the project's private
// key, gives its 258-byte public key record, and signs an MD5 digest with a PKCS #1 v1.5 type 1
// block holding the bare digest. Used by ostra_sign and by the tests that build signed files.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace ostra::sign {

using Digest = std::array<uint8_t, 16>;
using Signature = std::array<uint8_t, 128>;
using PublicRecord = std::array<uint8_t, 258>;

// Throws std::runtime_error with a readable reason on every failure.
class TSigningKey {
public:
    // A PEM private key: RSA with a 1024-bit modulus.
    static TSigningKey Load(const std::string &pemPath);
    // A fresh key pair (tests).
    static TSigningKey Generate();

    PublicRecord Public() const;
    Signature Sign(const Digest &digest) const;
    bool Verify(const Signature &signature, const Digest &digest) const;
    // The bare private-key operation on a 128-byte block below the modulus (tests that need
    // signatures with broken padding).
    Signature RawPrivate(const Signature &block) const;

private:
    explicit TSigningKey(EVP_PKEY *key);
    std::shared_ptr<EVP_PKEY> key_;
};

Digest Md5(const uint8_t *data, size_t size);

} // namespace ostra::sign
