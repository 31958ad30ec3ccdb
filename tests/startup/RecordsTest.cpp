// Layouts of the hand-off record, the host request and the host close command, byte for byte.
#include "viewer/window/uViewHandOff.h"

#include <gtest/gtest.h>

using namespace ostra;

namespace {

// Reads one little-endian 16-bit unit; each byte passes through uint8_t first so that bytes of
// 0x80 and above are not sign-extended from char.
uint16_t U16(const QByteArray &b, int at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// The unit at `at` is the low half and the one at at + 2 the high half, giving a little-endian
// 32-bit value.
uint32_t U32(const QByteArray &b, int at) { return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16); }

} // namespace

// Traced layout: two 520-byte slots of 260 UTF-16 units, the file name at 0 and the config path at
// 520, then FromArchiver at 1040 and HostWindow at 1044, 1048 bytes in all.
TEST(HandOffRecord, LayoutIsByteExact)
{
    THandOffRecord r;
    r.FileName = QStringLiteral("/图/a.jpg");
    r.ConfigPath = QStringLiteral("/l");
    r.FromArchiver = 1;
    r.HostWindow = 0xA1B2C3D4;
    const QByteArray b = EncodeHandOffRecord(r);
    ASSERT_EQ(b.size(), 1048);
    EXPECT_EQ(U16(b, 0), '/');
    EXPECT_EQ(U16(b, 2), 0x56FE); // 图
    EXPECT_EQ(U16(b, 2 * 8), 0);  // terminator after 8 characters
    EXPECT_EQ(U16(b, 520), '/');
    EXPECT_EQ(U16(b, 522), 'l');
    EXPECT_EQ(U32(b, 1040), 1u);
    EXPECT_EQ(U32(b, 1044), 0xA1B2C3D4u);
    // Everything else is zero.
    for (int i = 18; i < 520; ++i) ASSERT_EQ(b[i], 0) << i;
    // The name's 8 units and terminator end at byte 18 and "/l" ends at byte 524, so both padding
    // runs must be zero.
    for (int i = 524; i < 1040; ++i) ASSERT_EQ(b[i], 0) << i;

    const auto back = DecodeHandOffRecord(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FileName, r.FileName);
    EXPECT_EQ(back->ConfigPath, r.ConfigPath);
    EXPECT_EQ(back->FromArchiver, 1);
    EXPECT_EQ(back->HostWindow, 0xA1B2C3D4u);
}

TEST(HandOffRecord, FullSlotsHaveNoTerminatorAndReadBackAt260)
{
    // 260 units fill a slot exactly; the longer name has 264 and does not fit.
    const QString exact(260, QLatin1Char('a'));
    const QString longer = exact + QStringLiteral("tail");
    EXPECT_TRUE(FitsRecordSlot(exact));
    EXPECT_FALSE(FitsRecordSlot(longer));

    THandOffRecord r;
    r.FileName = longer;
    r.ConfigPath = exact;
    const QByteArray b = EncodeHandOffRecord(r);
    EXPECT_EQ(U16(b, 518), 'a'); // last unit of the slot, no room for a NUL
    EXPECT_EQ(U16(b, 1038), 'a');
    const auto back = DecodeHandOffRecord(b);
    ASSERT_TRUE(back);
    // The four units past 260 are lost in the 520-byte slot, so the longer name comes back as
    // exact.
    EXPECT_EQ(back->FileName, exact); // the reader stops at the slot's end
    EXPECT_EQ(back->ConfigPath, exact);
}

TEST(HandOffRecord, WrongSizesAreRejected)
{
    const QByteArray good = EncodeHandOffRecord(THandOffRecord{});
    // Only exactly 1048 bytes decode; one byte short or one over is refused just like empty input.
    for (int size : {0, 4, 1047, 1049, 4096}) {
        QByteArray b = good;
        b.resize(size, '\0');
        EXPECT_FALSE(DecodeHandOffRecord(b)) << size;
    }
    // Unterminated garbage in both slots stays inside its slot.
    const QByteArray garbage(1048, '\xFF');
    // With every byte 0xFF and no terminator, each slot reads as its full 260 units, and the four
    // bytes at 1040 read as a signed -1.
    const auto r = DecodeHandOffRecord(garbage);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->FileName.size(), 260);
    EXPECT_EQ(r->ConfigPath.size(), 260);
    EXPECT_EQ(r->FromArchiver, -1);
}

// 556 bytes: the process id at 0, a 260-unit name slot from 4 to 523, the index at 524, then 28
// zero bytes.
TEST(HostRequest, LayoutIsByteExact)
{
    THostRequest r;
    r.ProcessId = 4321;
    r.FileName = QStringLiteral("/arc/p.png");
    r.Index = 17;
    const QByteArray b = EncodeHostRequest(r);
    ASSERT_EQ(b.size(), 556);
    EXPECT_EQ(U32(b, 0), 4321u);
    EXPECT_EQ(U16(b, 4), '/');
    EXPECT_EQ(U16(b, 4 + 2 * 10), 0);
    EXPECT_EQ(U32(b, 524), 17u);
    for (int i = 528; i < 556; ++i) ASSERT_EQ(b[i], 0) << i;

    const auto back = DecodeHostRequest(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ProcessId, 4321u);
    EXPECT_EQ(back->FileName, r.FileName);
    EXPECT_EQ(back->Index, 17);
    EXPECT_FALSE(DecodeHostRequest(b.left(555)));
}

TEST(HostCloseCommand, IsThirtySixBytesStartingWithOne)
{
    const QByteArray b = EncodeHostCloseCommand();
    ASSERT_EQ(b.size(), 36);
    EXPECT_EQ(U32(b, 0), 1u);
    EXPECT_TRUE(IsHostCloseCommand(b));
    EXPECT_FALSE(IsHostCloseCommand(b.left(35)));
    QByteArray two = b;
    two[0] = 2;
    EXPECT_FALSE(IsHostCloseCommand(two));
}
