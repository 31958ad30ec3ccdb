/*
 * Wraps an OpenSSL RSA private key with a modulus of exactly 1024 bits and uses it to make and
 * check signatures over 16-byte MD5 digests. Keys come from a PEM file or are freshly generated,
 * and the constructor rejects any other key type or size, so the other methods can rely on
 * 128-byte values. Public packs the modulus and exponent into a fixed record; Sign and Verify
 * apply PKCS#1 v1.5 padding directly to the digest; RawPrivate applies the private operation to a
 * whole block. Every OpenSSL failure goes through Fail, which throws with the library's oldest
 * queued error text.
 */
#include "SignKeys.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <stdexcept>

namespace ostra::sign {

namespace {

// Appends only the oldest queued OpenSSL error, then clears the queue so a later failure does not
// report a stale error.
[[noreturn]] void Fail(const std::string &what)
{
    std::string reason = what;
    if (const unsigned long e = ERR_get_error(); e != 0) {
        char text[256];
        ERR_error_string_n(e, text, sizeof text);
        reason += ": ";
        reason += text;
    }
    ERR_clear_error();
    throw std::runtime_error(reason);
}

using Ctx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// Left-pads the value with zeros to exactly length bytes. BN_bn2binpad returns -1 when the value
// needs more bytes, which ends in Fail, and the number is freed before that check so it is not
// leaked.
void WriteBigEndian(EVP_PKEY *key, const char *param, uint8_t *out, int length)
{
    BIGNUM *value = nullptr;
    if (EVP_PKEY_get_bn_param(key, param, &value) != 1) Fail(std::string("key has no ") + param);
    const int written = BN_bn2binpad(value, out, length);
    BN_free(value);
    if (written != length) Fail(std::string("key value too long: ") + param);
}

} // namespace

// key_ owns the key from the initializer on, so the key is freed even when a check below throws.
TSigningKey::TSigningKey(EVP_PKEY *key) : key_(key, EVP_PKEY_free)
{
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) Fail("not an RSA key");
    if (EVP_PKEY_get_bits(key) != 1024) Fail("the key must have a 1024-bit modulus");
}

TSigningKey TSigningKey::Load(const std::string &pemPath)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(pemPath.c_str(), "r"), BIO_free);
    if (!bio) Fail("cannot open key " + pemPath);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!key) Fail("cannot read a private key from " + pemPath);
    return TSigningKey(key);
}

TSigningKey TSigningKey::Generate()
{
    EVP_PKEY *key = EVP_RSA_gen(1024);
    if (!key) Fail("cannot generate a key");
    return TSigningKey(key);
}

PublicRecord TSigningKey::Public() const
{
    PublicRecord record{};
    // The record starts with the bit length as a little-endian 16-bit value (0x00, 0x04). It is
    // followed by the 128-byte modulus at offset 2 and the 128-byte exponent at offset 130, both
    // big-endian and zero-padded, so 65537 ends in the bytes 01 00 01.
    record[0] = 1024 & 0xFF;
    record[1] = 1024 >> 8;
    WriteBigEndian(key_.get(), OSSL_PKEY_PARAM_RSA_N, record.data() + 2, 128);
    WriteBigEndian(key_.get(), OSSL_PKEY_PARAM_RSA_E, record.data() + 130, 128);
    return record;
}

Signature TSigningKey::Sign(const Digest &digest) const
{
    Ctx ctx(EVP_PKEY_CTX_new(key_.get(), nullptr), EVP_PKEY_CTX_free);
    // No message digest is set: the 16 bytes are padded as they are, without a DigestInfo.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        Fail("cannot prepare the signature");
    Signature signature{};
    size_t length = signature.size();
    if (EVP_PKEY_sign(ctx.get(), signature.data(), &length, digest.data(), digest.size()) != 1)
        Fail("signing failed");
    // Any length other than the Signature array's size is treated as a failure.
    if (length != signature.size()) Fail("unexpected signature length");
    return signature;
}

// With no padding, the input block must be as long as the modulus and numerically below it;
// OpenSSL refuses it otherwise, which ends in Fail.
Signature TSigningKey::RawPrivate(const Signature &block) const
{
    Ctx ctx(EVP_PKEY_CTX_new(key_.get(), nullptr), EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1)
        Fail("cannot prepare the raw operation");
    Signature out{};
    size_t length = out.size();
    if (EVP_PKEY_sign(ctx.get(), out.data(), &length, block.data(), block.size()) != 1 ||
        length != out.size())
        Fail("raw private operation failed");
    return out;
}

bool TSigningKey::Verify(const Signature &signature, const Digest &digest) const
{
    Ctx ctx(EVP_PKEY_CTX_new(key_.get(), nullptr), EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        Fail("cannot prepare the check");
    const int ok = EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(),
                                   digest.size());
    // A mismatch leaves errors queued, and clearing them keeps a failed check from appearing in a
    // later Fail message.
    ERR_clear_error();
    return ok == 1;
}

// Throws instead of returning a partial digest if OpenSSL cannot hash the data or reports a length
// other than 16.
Digest Md5(const uint8_t *data, size_t size)
{
    Digest digest{};
    unsigned length = 0;
    if (EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr) != 1 || length != 16)
        Fail("MD5 failed");
    return digest;
}

} // namespace ostra::sign
