/*
 * Tests the project's own MD5 code against the standard test vectors and against sign::Md5 for
 * every length up to 200, for block-straddling incremental updates and for whole files. Md5ToHex
 * gives uppercase hex. The last case pins the form CheckFileDigest expects: the MD5 of the file's
 * hex digest written twice.
 */
#include "SignKeys.h"
#include "TestFiles.h"
#include "codec/Md5Util.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <gtest/gtest.h>

using namespace ostra;

namespace {

// Converts the reference digest to the project's digest type so both print through the same
// Md5ToHex.
std::string Hex(const sign::Digest &d) { return Md5ToHex(Md5Digest(d)); }

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    // Fixed seed with xorshift steps: the same bytes on every run, without long runs of equal
    // values.
    uint32_t x = 2463534242u;
    for (auto &b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return v;
}

} // namespace

TEST(Md5, RfcTestSuite)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Md5ToHex(Md5OfBytes(text, std::strlen(text))), expected) << '"' << text << '"';
}

// Lengths around the padding boundaries (55, 56, 64 bytes) and updates that straddle blocks,
// against OpenSSL's MD5.
TEST(Md5, AnyLengthAndAnySplitMatchesReference)
{
    const std::vector<uint8_t> data = Pattern(1000);
    // Every length from 0 to 200 passes through the padding cases of 55, 56 and 64 bytes and their
    // multiples.
    for (size_t n = 0; n <= 200; ++n)
        ASSERT_EQ(Md5ToHex(Md5OfBytes(data.data(), n)), Hex(sign::Md5(data.data(), n))) << n;

    const std::string whole = Hex(sign::Md5(data.data(), data.size()));
    for (size_t chunk : {1, 3, 55, 56, 63, 64, 65, 127, 999}) {
        TMd5Context ctx;
        for (size_t at = 0; at < data.size(); at += chunk)
            ctx.Update(data.data() + at, std::min(chunk, data.size() - at));
        EXPECT_EQ(Md5ToHex(ctx.Final()), whole) << "chunk " << chunk;
    }
}

TEST(Md5, FileDigestAndFailures)
{
    test::TempFolder dir;
    // 8192 + 77 bytes; the comment's read-block size is taken as given.
    const std::vector<uint8_t> data = Pattern(4096 * 2 + 77); // several read blocks and a tail
    const QString file = dir.Write("f.bin", QByteArray(reinterpret_cast<const char *>(data.data()), int(data.size())));
    Md5Digest digest{};
    ASSERT_TRUE(Md5OfFile(file, digest));
    EXPECT_EQ(Md5ToHex(digest), Hex(sign::Md5(data.data(), data.size())));

    EXPECT_FALSE(Md5OfFile(dir.File("missing.bin"), digest));
    // Opening a folder must fail rather than hash nothing.
    EXPECT_FALSE(Md5OfFile(dir.Path(), digest)) << "a folder is not a file";
}

TEST(Md5, CheckFileDigestHashesTheHexDigestWrittenTwice)
{
    test::TempFolder dir;
    const QString file = dir.Write("lib.dll", "some library bytes");
    const std::string inner = Hex(sign::Md5(reinterpret_cast<const uint8_t *>("some library bytes"), 18));
    const std::string twice = inner + inner;
    // The expected value is the MD5 of the uppercase hex text repeated, not of the raw digest
    // bytes.
    const std::string expected = Hex(sign::Md5(reinterpret_cast<const uint8_t *>(twice.data()), twice.size()));

    EXPECT_TRUE(CheckFileDigest(file, expected));
    std::string lower = expected;
    for (char &c : lower) c = char(std::tolower(c));
    EXPECT_FALSE(CheckFileDigest(file, lower)) << "the comparison is case-sensitive";
    EXPECT_FALSE(CheckFileDigest(file, inner)) << "the plain file digest is not the check value";
    EXPECT_FALSE(CheckFileDigest(dir.File("missing.dll"), expected));
}
