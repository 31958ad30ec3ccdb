/*
 * Checks the ELF signature verifier two ways: against small images from BuildElf, signed with the
 * project key and then changed one way at a time, and against the built OstraImage.so, flipping
 * bytes at chosen offsets. The signature covers everything before the signature section. Bytes
 * after it (the section header table and anything appended) may change, while a broken layout must
 * still be refused.
 */
#include "ElfBuilder.h"
#include "SignKeys.h"
#include "TestFiles.h"
#include "codec/SignUtil.h"
#include "codec/SignUtilElf.h"

#include <QFile>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace ostra;
using test::BuildElf;
using test::kSectionHeaders;
using test::kSigOffset;
using test::Put;
using test::TElfLayout;

namespace {

const sign::TSigningKey &ProjectKey()
{
    // Loaded once from the key file named at build time and shared by every case.
    static const sign::TSigningKey key = sign::TSigningKey::Load(OSTRA_SIGNING_KEY_FILE);
    return key;
}

int Verify(std::vector<uint8_t> image)
{
    const sign::PublicRecord record = ProjectKey().Public();
    // Verifies against the public record derived from the same key, so an unchanged image is
    // expected to give 1.
    return VerifyLibraryImage(image, record.data());
}

} // namespace

TEST(ElfSignature, SmallFileAndItsVariants)
{
    struct Case {
        const char *what;
        TElfLayout layout;
        std::function<void(std::vector<uint8_t> &)> change;
        int expected;
    };
    auto none = [](auto &) {};
    auto with = [](auto change) {
        TElfLayout l;
        change(l);
        return l;
    };
    const Case cases[] = {
        {"signed", {}, none, 1},
        {"loaded byte changed", {}, [](auto &d) { d[0x90] ^= 1; }, 0},
        {"program header changed", {}, [](auto &d) { d[0x40 + 0x30] ^= 1; }, 0},
        {"section name table changed", {}, [](auto &d) { d[0x100 + 3] ^= 0x20; }, 0},
        {"appended bytes", {}, [](auto &d) { d.insert(d.end(), 300, 0x42); }, 1},
        {"section header field changed", {}, [](auto &d) { d[kSectionHeaders + 64 + 0x30] = 8; }, 1},
        {"segment reaches past the signature", with([](auto &l) { l.LoadSize = kSigOffset + 1; }), none, 0},
        {"two signature sections", with([](auto &l) { l.SecondSignatureSection = true; }), none, 0},
        {"signature section without contents", with([](auto &l) { l.SignatureNobits = true; }), none, 0},
        {"127-byte signature", with([](auto &l) { l.SignatureSize = 127; }), none, 0},
        {"129-byte signature", with([](auto &l) { l.SignatureSize = 129; }), none, 0},
        {"name table index out of range", with([](auto &l) { l.ShStrIndex = 7; }), none, 0},
        {"32-bit class", with([](auto &l) { l.Class = 1; }), none, 0},
        {"section headers beyond the file", {}, [](auto &d) { Put(d, 0x28, 0xFFFFFFFFFFFFFF00ull, 8); }, 0},
        {"signature offset beyond the file", {}, [](auto &d) { Put(d, kSectionHeaders + 2 * 64 + 0x18, 0x7FFFFFFFFFFFull, 8); }, 0},
        {"name offset beyond the table", {}, [](auto &d) { Put(d, kSectionHeaders + 2 * 64, 0xFFFFFFF0u, 4); }, 0},
        {"cut before the section headers end", {}, [](auto &d) { d.resize(kSectionHeaders + 100); }, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> d = BuildElf(c.layout, &ProjectKey());
        c.change(d);
        EXPECT_EQ(Verify(d), c.expected) << c.what;
    }
}

class BuiltLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = test::BinDir() + "/OstraImage.so";
        bytes_ = test::ReadAll(path_);
        // Without the built library there is nothing to test, so the case fails instead of
        // skipping.
        if (bytes_.isEmpty()) GTEST_FAIL() << "no built library at " << path_.toStdString();
        ASSERT_TRUE(FindElfSignature(reinterpret_cast<const uint8_t *>(bytes_.constData()), size_t(bytes_.size()), span_));
    }
    int VerifyCopy(const QByteArray &bytes)
    {
        // Each variant is written to a temporary copy, so the built library is never changed.
        const QString file = dir_.Write("OstraImage.so", bytes);
        return VerifyLibrarySignature(QFile::encodeName(file).toStdString());
    }

    test::TempFolder dir_;
    QString path_;
    QByteArray bytes_;
    TElfSignatureSpan span_;
};

TEST_F(BuiltLibrary, IsSignedWithTheKeyTheProgramHolds)
{
    EXPECT_EQ(span_.Size, 128u);
    EXPECT_EQ(VerifyLibrarySignature(QFile::encodeName(path_).toStdString()), 1);
}

TEST_F(BuiltLibrary, ChangesBeforeTheSignatureBreakItAndChangesAfterDoNot)
{
    const qsizetype sig = qsizetype(span_.Offset);
    // Samples the start of the header, the middle, the last byte before the signature, and a byte
    // inside the signature; each one must fail.
    for (qsizetype at : {qsizetype(0x10), sig / 2, sig - 1, sig + 5}) {
        QByteArray changed = bytes_;
        changed[at] = char(changed[at] ^ 0x10);
        EXPECT_EQ(VerifyCopy(changed), 0) << "byte " << at;
    }
    EXPECT_EQ(VerifyCopy(bytes_ + QByteArray(1000, 'x')), 1) << "appended bytes";

    // The section header table follows the signature: a field the loader ignores may change.
    const auto *h = reinterpret_cast<const uint8_t *>(bytes_.constData());
    uint64_t shoff = 0;
    // Reads e_shoff, the 8-byte little-endian section header offset at 0x28.
    for (int i = 7; i >= 0; --i) shoff = (shoff << 8) | h[0x28 + i];
    // The change below is only a change after the signature if the table starts past it.
    ASSERT_GT(shoff, span_.Offset);
    QByteArray header = bytes_;
    header[qsizetype(shoff + 64 + 0x30)] = char(header[qsizetype(shoff + 64 + 0x30)] ^ 0x40); // sh_addralign of section 1
    EXPECT_EQ(VerifyCopy(header), 1);
}
