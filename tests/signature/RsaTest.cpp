/*
 * Tests RsaPublicDecrypt and the nn big-number routines. Key() generates one key per process, and
 * PublicKey decodes its public record. Sealed applies the raw private operation to a chosen
 * 128-byte block, so each case hands RsaPublicDecrypt exactly the padded block it must parse.
 * Block builds such blocks. The BigNumbers test compares ModMult and ModExp with OpenSSL on random
 * operands.
 */
#include "SignKeys.h"
#include "codec/SignUtilRsa.h"

#include <cstring>
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <random>

using namespace ostra;

namespace {

const sign::TSigningKey &Key()
{
    static const sign::TSigningKey key = sign::TSigningKey::Generate();
    return key;
}

TSignPublicKey PublicKey() { return DecodeSignPublicKey(Key().Public().data()); }

// A signature whose opened block is exactly `block`.
sign::Signature Sealed(const std::vector<uint8_t> &block)
{
    sign::Signature b{};
    // Any bytes past block's end stay zero from the value-initialisation.
    std::copy(block.begin(), block.end(), b.begin());
    return Key().RawPrivate(b);
}

std::vector<uint8_t> Block(int ffCount, uint8_t type = 1, bool separator = true)
{
    // Layout: 0, type, ffCount bytes of 0xFF and an optional 0, then filler. For Block(8) the
    // filler is bytes 11..127, each equal to its own index.
    std::vector<uint8_t> b{0, type};
    b.insert(b.end(), size_t(ffCount), 0xFF);
    if (separator) b.push_back(0);
    while (b.size() < 128) b.push_back(uint8_t(b.size()));
    return b;
}

} // namespace

TEST(Rsa, OpensAnOpenSslSignatureToTheBareDigest)
{
    const sign::Digest digest = sign::Md5(reinterpret_cast<const uint8_t *>("abc"), 3);
    const sign::Signature signature = Key().Sign(digest);
    uint8_t out[128];
    unsigned length = 0;
    // Status 0 means success, and 16 is the MD5 digest length.
    ASSERT_EQ(RsaPublicDecrypt(out, &length, signature.data(), 128, PublicKey()), 0);
    ASSERT_EQ(length, 16u);
    EXPECT_EQ(0, std::memcmp(out, digest.data(), 16));
}

TEST(Rsa, RejectsBadInputWithItsErrorCode)
{
    const TSignPublicKey key = PublicKey();
    std::vector<uint8_t> longer(129, 0);
    std::vector<uint8_t> modulus(key.Modulus, key.Modulus + 128);
    std::vector<uint8_t> allOnes(128, 0xFF);
    auto sealed = [](const std::vector<uint8_t> &block) {
        const sign::Signature s = Sealed(block);
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    struct Case {
        const char *what;
        std::vector<uint8_t> input;
        int status;
    };
    // Only the 129-byte input gives kSignErrLength. An input equal to or above the modulus, and
    // every malformed block, gives kSignErrData.
    const Case cases[] = {
        {"longer than the modulus", longer, kSignErrLength},
        {"equal to the modulus", modulus, kSignErrData},
        {"above the modulus", allOnes, kSignErrData},
        {"block type 2", sealed(Block(109, 2)), kSignErrData},
        {"leading byte not zero", sealed([] { auto b = Block(109); b[0] = 0x01; return b; }()), kSignErrData},
        {"seven FF bytes only", sealed(Block(7)), kSignErrData},
        {"no zero after the FF bytes", sealed(Block(126, 1, false)), kSignErrData},
        {"a non-FF byte ends the padding", sealed([] { auto b = Block(109); b[50] = 0xFE; return b; }()), kSignErrData},
    };
    for (const Case &c : cases) {
        uint8_t out[128];
        unsigned length = 0;
        EXPECT_EQ(RsaPublicDecrypt(out, &length, c.input.data(), unsigned(c.input.size()), key), c.status)
            << c.what;
    }

    // Eight FF bytes is the least padding that is accepted.
    const sign::Signature eight = Sealed(Block(8));
    uint8_t out[128];
    unsigned length = 0;
    EXPECT_EQ(RsaPublicDecrypt(out, &length, eight.data(), 128, key), 0);
    // 128 - 11 counts the 2 leading bytes, 8 FF bytes and the separator.
    EXPECT_EQ(length, 128u - 11u);
}

// The big-number layer against OpenSSL, with digits biased towards 0, all ones and the high
// bit alone, where the long division needs its corrections.
TEST(BigNumbers, ModMultAndModExpMatchOpenSsl)
{
    // The fixed seed makes every round reproducible.
    std::mt19937 rng(7);
    auto digit = [&] {
        // Each of 0, all ones and the high bit alone comes up one time in five, and the other two
        // in five are uniform.
        switch (rng() % 5) {
        case 0: return nn::Digit(0);
        case 1: return nn::Digit(0xFFFFFFFF);
        case 2: return nn::Digit(0x80000000);
        default: return nn::Digit(rng());
        }
    };
    auto toBn = [](const nn::Digit *a, int digits) {
        uint8_t bytes[4 * nn::kMaxDigits];
        nn::Encode(bytes, size_t(4 * digits), a, digits);
        // BN_bin2bn reads the 4 * digits bytes as a big-endian number.
        return BN_bin2bn(bytes, 4 * digits, nullptr);
    };
    BN_CTX *ctx = BN_CTX_new();
    for (int round = 0; round < 3000; ++round) {
        const int digits = 1 + int(rng() % nn::kMaxDigits);
        nn::Digit b[nn::kMaxDigits] = {}, c[nn::kMaxDigits] = {}, d[nn::kMaxDigits] = {};
        for (int i = 0; i < digits; ++i) {
            b[i] = digit();
            c[i] = digit();
            d[i] = digit();
        }
        // A zero modulus is not allowed, so an all-zero d is turned into 1.
        if (nn::Significant(d, digits) == 0) d[0] = 1;
        BIGNUM *bb = toBn(b, digits), *cb = toBn(c, digits), *db = toBn(d, digits);
        BIGNUM *want = BN_new();
        nn::Digit got[nn::kMaxDigits] = {};
        uint8_t gotBytes[4 * nn::kMaxDigits], wantBytes[4 * nn::kMaxDigits];

        nn::ModMult(got, b, c, d, digits);
        BN_mod_mul(want, bb, cb, db, ctx);
        nn::Encode(gotBytes, size_t(4 * digits), got, digits);
        // Both results are padded to 4 * digits bytes so that memcmp compares equal widths.
        BN_bn2binpad(want, wantBytes, 4 * digits);
        ASSERT_EQ(0, std::memcmp(gotBytes, wantBytes, size_t(4 * digits))) << "ModMult round " << round;

        // Every tenth round also checks ModExp, using the first one or two digits of c as the
        // exponent.
        if (round % 10 == 0) {
            const int eDigits = 1 + int(rng() % 2);
            nn::ModExp(got, b, c, eDigits, d, digits);
            BIGNUM *eb = toBn(c, eDigits);
            BN_mod_exp(want, bb, eb, db, ctx);
            nn::Encode(gotBytes, size_t(4 * digits), got, digits);
            BN_bn2binpad(want, wantBytes, 4 * digits);
            ASSERT_EQ(0, std::memcmp(gotBytes, wantBytes, size_t(4 * digits))) << "ModExp round " << round;
            BN_free(eb);
        }
        BN_free(bb);
        BN_free(cb);
        BN_free(db);
        BN_free(want);
    }
    BN_CTX_free(ctx);
}
