/*
 * Tests VerifyLibraryImage and VerifyLibrarySignature on images from BuildSignedPe: which bytes
 * the digest covers, which resource layouts are accepted, that malformed headers give 0, and that
 * the file check uses the built-in key. Verify passes the public record of a key, by default the
 * project key. Each table-driven test copies one good image, applies a single change and compares
 * the result with the expected 1 or 0.
 */
#include "PeBuilder.h"
#include "TestFiles.h"
#include "codec/SignUtil.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ostra;
using L = test::TPeLayout;

namespace {

const sign::TSigningKey &ProjectKey()
{
    // This function-local static is loaded from the file on first use and then shared by every
    // test.
    static const sign::TSigningKey key = sign::TSigningKey::Load(OSTRA_SIGNING_KEY_FILE);
    return key;
}

// The image is taken by value, so the caller's vector is left unchanged.
int Verify(std::vector<uint8_t> image, const sign::TSigningKey &key = ProjectKey())
{
    const sign::PublicRecord record = key.Public();
    return VerifyLibraryImage(image, record.data());
}

// Flips only the lowest bit, the smallest change that must still break a covered byte.
void Flip(std::vector<uint8_t> &d, size_t at) { d[at] ^= 0x01; }

} // namespace

TEST(PeSignature, WhatTheDigestCovers)
{
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> change;
        int expected;
    };
    // Cases expecting 1 change bytes outside the digest. CheckSum and the security entry are
    // zeroed before hashing, and the other resource's data and appended bytes lie at or past
    // kRsrcRaw. The section-table case hits the VirtualSize of .text.
    const Case cases[] = {
        {"untouched", [](auto &) {}, 1},
        {"DOS stub byte", [](auto &d) { Flip(d, 0x70); }, 0},
        {"code byte", [](auto &d) { Flip(d, L::kTextRaw + 0x123); }, 0},
        {"last byte before the resources", [](auto &d) { Flip(d, L::kRsrcRaw - 1); }, 0},
        {"section table", [](auto &d) { Flip(d, L::kNtOffset + 24 + 224 + 8); }, 0},
        {"CheckSum", [](auto &d) { d[L::kChecksumOffset] ^= 0xFF; }, 1},
        {"security directory", [](auto &d) { d[L::kSecurityOffset + 1] ^= 0xFF; d[L::kSecurityOffset + 5] ^= 0xFF; }, 1},
        {"another resource's data", [](auto &d) { Flip(d, L::kOtherDataOffset + 3); }, 1},
        {"appended bytes", [](auto &d) { d.insert(d.end(), 4096, 0xEE); }, 1},
        {"signature byte", [](auto &d) { Flip(d, L::kSignatureOffset + 60); }, 0},
    };
    // The image is built once, and each case changes its own copy.
    const std::vector<uint8_t> good = test::BuildSignedPe(L{}, ProjectKey());
    for (const Case &c : cases) {
        std::vector<uint8_t> d = good;
        c.change(d);
        EXPECT_EQ(Verify(d), c.expected) << c.what;
    }
}

TEST(PeSignature, WhereTheSignatureMustBe)
{
    struct Case {
        const char *what;
        L layout;
        int expected;
    };
    // Starts from the default layout and applies one change to it.
    auto with = [](auto change) {
        L l;
        change(l);
        return l;
    };
    // The 127 and 129 cases both give 0, so only a recorded size of exactly 128 passes. 0x9000
    // lies outside .text (0x1000..0x1200) and .rsrc (0x2000..0x2400).
    const Case cases[] = {
        {"data entry straight under 709", with([](L &l) { l.LanguageDirectory = false; }), 1},
        {"only tree in the root, only id", with([](L &l) { l.OtherTypeFirst = l.OtherIdFirst = false; }), 1},
        {"127 bytes", with([](L &l) { l.SignatureSize = 127; }), 0},
        {"129 bytes", with([](L &l) { l.SignatureSize = 129; }), 0},
        {"under a named type", with([](L &l) { l.NamedType = true; }), 0},
        {"no resource directory", with([](L &l) { l.ResourceRva = 0; }), 0},
        {"resource address in no section", with([](L &l) { l.ResourceRva = 0x9000; }), 0},
        {"never signed", with([](L &l) { l.Sign = false; }), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(Verify(test::BuildSignedPe(c.layout, ProjectKey())), c.expected) << c.what;

    // The image is signed by a freshly generated key but checked against the project key.
    EXPECT_EQ(Verify(test::BuildSignedPe(L{}, sign::TSigningKey::Generate())), 0) << "another key";
}

// Headers that point outside the file, or at themselves, give 0 (ASan checks the reads).
TEST(PeSignature, CraftedHeadersGiveZero)
{
    const std::vector<uint8_t> good = test::BuildSignedPe(L{}, ProjectKey());
    // Works the same way as the builder's Put32, which is not visible outside its file.
    auto put32 = [](std::vector<uint8_t> &d, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
    };
    const size_t r = L::kRsrcRaw;
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> change;
    };
    // The offsets target the default tree. r + 28 is the target of the type-10 root entry, and
    // with its high bit set it becomes a subdirectory offset. r + 0x07C is the target of the 709
    // entry, r + 0x094 is the target of the language entry, and r + 0x0C0 and r + 0x0C4 are the
    // signature's RVA and size.
    const Case cases[] = {
        {"not MZ", [](auto &d) { d[0] = 'Z'; }},
        {"PE header beyond the file", [&](auto &d) { put32(d, 60, 0xFFFFFFF0u); }},
        {"PE header cut by the end", [&](auto &d) { put32(d, 60, uint32_t(d.size() - 100)); }},
        {"no PE signature", [](auto &d) { d[L::kNtOffset + 1] = 'X'; }},
        {"no sections", [](auto &d) { d[L::kNtOffset + 6] = d[L::kNtOffset + 7] = 0; }},
        {"section table beyond the file", [](auto &d) { d[L::kNtOffset + 6] = 0xFF; d[L::kNtOffset + 7] = 0xFF; }},
        {"root entry count huge", [&](auto &d) { d[r + 14] = d[r + 15] = 0xFF; d[r + 16] = d[r + 24] = 0x7F; }},
        {"type directory beyond the file", [&](auto &d) { put32(d, r + 16 + 12, 0x8FFFFFF0u); }},
        {"language directory beyond the file", [&](auto &d) { put32(d, r + 0x060 + 16 + 12, 0xFFFFFF00u); }},
        {"data entry beyond the file", [&](auto &d) { put32(d, r + 0x080 + 16 + 4, 0x7FFFFFF0u); }},
        {"signature address in no section", [&](auto &d) { put32(d, r + 0x0C0, 0x7FFFFFF0u); }},
        {"signature size beyond the file", [&](auto &d) { put32(d, r + 0x0C4, 0xFFFFFFFFu); }},
        {"cut inside the resources", [](auto &d) { d.resize(L::kRsrcRaw + 0x90); }},
        {"cut before the signature ends", [](auto &d) { d.resize(L::kSignatureOffset + 100); }},
        {"empty", [](auto &d) { d.clear(); }},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> d = good;
        c.change(d);
        EXPECT_EQ(Verify(d), 0) << c.what;
    }
}

TEST(PeSignature, FileCheckUsesTheBuiltInKey)
{
    test::TempFolder dir;
    const std::vector<uint8_t> pe = test::BuildSignedPe(L{}, ProjectKey());
    const QString good = dir.Write("OstraImage.dll", QByteArray(reinterpret_cast<const char *>(pe.data()), int(pe.size())));
    // Only the image signed with the project key passes here, even though no key is passed.
    EXPECT_EQ(VerifyLibrarySignature(good.toStdString()), 1);

    std::vector<uint8_t> other = test::BuildSignedPe(L{}, sign::TSigningKey::Generate());
    const QString foreign = dir.Write("foreign.dll", QByteArray(reinterpret_cast<const char *>(other.data()), int(other.size())));
    EXPECT_EQ(VerifyLibrarySignature(foreign.toStdString()), 0);

    EXPECT_EQ(VerifyLibrarySignature(dir.File("missing.dll").toStdString()), 0);
    // A directory path and a 2-byte file both give 0, the same as a missing file.
    EXPECT_EQ(VerifyLibrarySignature(dir.Path().toStdString()), 0);
    EXPECT_EQ(VerifyLibrarySignature(dir.Write("short.dll", "MZ").toStdString()), 0);
}
