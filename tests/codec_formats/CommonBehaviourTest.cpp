// What every reader of ours shares: stopping when asked, refusing what it cannot read.
#include <gtest/gtest.h>

#include "FormatTestUtil.h"

using namespace fmt_test;

namespace {

// Each pair writes a 40x40 pattern with one format's writer, then reads it with the matching
// reader; PPM output goes to the PNM reader.
TEST(LongTailReaders, StopWhenTheCallerAborts)
{
    const Image src = Pattern(40, 40);
    const std::pair<const oimg::Writer *, const oimg::Reader *> pairs[] = {
        {&oimg::kBmpWriter, &oimg::kBmpReader}, {&oimg::kTgaWriter, &oimg::kTgaReader},
        {&oimg::kPcxWriter, &oimg::kPcxReader}, {&oimg::kPpmWriter, &oimg::kPnmReader},
        {&oimg::kIcoWriter, &oimg::kIcoReader}, {&oimg::kWmfWriter, &oimg::kWmfReader},
        {&oimg::kEmfWriter, &oimg::kEmfReader}};
    for (const auto &[writer, reader] : pairs) {
        std::vector<uint8_t> file;
        ASSERT_TRUE(writer->Encode(src.View(), {}, file).ok());
        ImageTarget target;
        // With abortAfterPolls at 0 the target asks to stop at its first poll, so every reader
        // must return Aborted rather than finish.
        target.abortAfterPolls = 0;
        oimg::DecodeInfo info;
        const oimg::Status s = reader->Decode({file.data(), file.size()}, {}, target, info);
        EXPECT_EQ(s.code, oimg::ErrorCode::Aborted) << reader->name << ": " << s.reason;
    }
}

// Versions before 3 are recognised by their signature but not read.
TEST(PspReader, OldVersionRecognisedButRefusedWithAReason)
{
    std::vector<uint8_t> file(64, 0);
    const char sig[] = "Paint Shop Pro Image File\n\x1a";
    // Copying sizeof sig - 1 bytes leaves out the string's terminating NUL, and the rest of the 64
    // bytes stay zero.
    std::memcpy(file.data(), sig, sizeof sig - 1);
    EXPECT_TRUE(oimg::kPspReader.Sniff(file.data(), file.size()));
    const Decoded d = Decode(oimg::kPspReader, file);
    // The file is recognised by Sniff, yet decoding refuses it as Unsupported, with a reason that
    // names the format.
    EXPECT_EQ(d.status.code, oimg::ErrorCode::Unsupported);
    EXPECT_NE(d.status.reason.find("Paint Shop Pro"), std::string::npos);
}

TEST(LongTailReaders, NoSniffClaimsAnotherFormatsSignature)
{
    // Weakly marked formats (TGA, WBMP) must not take files that carry a real signature.
    const std::vector<std::vector<uint8_t>> others = {
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0},
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1},
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &head : others) {
        // The first byte is printed so a failure shows which signature was wrongly taken.
        EXPECT_FALSE(oimg::kTgaReader.Sniff(head.data(), head.size())) << head[0];
        EXPECT_FALSE(oimg::kWbmpReader.Sniff(head.data(), head.size())) << head[0];
    }
}

} // namespace
