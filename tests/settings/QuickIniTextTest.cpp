// Text rules of the settings file: encodings, line breaks, trimming, integers.
#include "settings/rkQuickIniText.h"

#include <gtest/gtest.h>

using namespace ostra::quickini;

namespace {

// No mark is written; bigEndian sets the byte order of each unit, so "A" gives 00 41 or 41 00.
QByteArray Utf16(const QString &s, bool bigEndian)
{
    QByteArray out;
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        if (bigEndian) out.append(hi).append(lo);
        else out.append(lo).append(hi);
    }
    return out;
}

} // namespace

// The leading mark chooses the encoding; without one, valid UTF-8 is taken as UTF-8 and anything
// else as the Chinese code page.
TEST(QuickIniText, DecodesEachEncodingByItsMark)
{
    const QString text = QString::fromUtf8("[通用]\r\nwheelact=1");
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE", 2) + Utf16(text, false)), text);
    EXPECT_EQ(DecodeText(QByteArray("\xFE\xFF", 2) + Utf16(text, true)), text);
    EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
    EXPECT_EQ(DecodeText(text.toUtf8()), text); // no mark, valid UTF-8
    // No mark and not UTF-8: the Chinese code page ("通用" in GB18030 is CD A8 D3 C3).
    EXPECT_EQ(DecodeText(QByteArray("[\xCD\xA8\xD3\xC3]")), QString::fromUtf8("[通用]"));
}

// Decoding stops at the first NUL unit, so "a=1\0b=2" gives "a=1". In UTF-16, "a\0\0\0b\0" stops
// after "a", and a lone last byte is dropped; empty input or a mark alone gives a null QString.
TEST(QuickIniText, DecodeStopsAtNulAndDropsOddByte)
{
    EXPECT_EQ(DecodeText(QByteArray("a=1\0b=2", 7)), QStringLiteral("a=1"));
    EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF" "a\0b", 6)), QStringLiteral("a"));
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE" "a\0\0\0b\0", 8)), QStringLiteral("a"));
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE" "a\0b", 5)), QStringLiteral("a"));
    EXPECT_EQ(DecodeText(QByteArray("\xFE\xFF\0a\0", 5)), QStringLiteral("a"));
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE", 2)), QString());
    EXPECT_EQ(DecodeText(QByteArray()), QString());
}

// CR, LF, CR LF and U+2028 each end a line, a break at the very end adds no empty line, and
// "a\r\r" gives "a" and one empty line.
TEST(QuickIniText, SplitsAtEveryKindOfLineBreak)
{
    const QChar ls(0x2028);
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {QString("a\r\n") + ls + "b", {"a", "b"}},  // CR LF U+2028 is one break
        {QString("a\r") + ls + "b", {"a", "b"}},    // so is CR U+2028
        {QString("a\n") + ls + "b", {"a", "", "b"}}, // LF then U+2028: two
        {QString("a") + ls + "b", {"a", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\r", {"a", ""}},
    };
    for (const Case &c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text.toStdString();
}

// Every line, the last included, is followed by CR LF after the little-endian mark; an empty list
// gives the mark alone.
TEST(QuickIniText, EncodesUtf16LeWithMarkAndCrLfAfterEveryLine)
{
    EXPECT_EQ(EncodeLines({"[A]", QString::fromUtf8("k=值")}),
              QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x3C\x50\r\0\n\0", 22));
    EXPECT_EQ(EncodeLines({}), QByteArray("\xFF\xFE", 2));
}

// Only characters at or below space are trimmed, and only at the ends: DEL (0x7F) and bytes from
// 0x80 stay, and so do inner spaces.
TEST(QuickIniText, TrimRemovesControlCharactersButNotText)
{
    EXPECT_EQ(Trim(std::string("\t\x01 a b \x1F\r")), "a b");
    EXPECT_EQ(Trim(std::string("\xE5\x80\xBC")), "\xE5\x80\xBC"); // UTF-8 bytes are above space
    EXPECT_EQ(Trim(QString::fromUtf8("\t 值 \x7F")), QString::fromUtf8("值 \x7F"));
    EXPECT_EQ(Trim(std::string(" \t ")), "");
}

// The whole text must parse. Hex uses 0x, 0X or $ and may fill all 32 bits, so "$FFFFFFFF" wraps
// to -1 while "$100000000" is refused. Decimal takes a sign and must fit in int, and a sign before
// "$" is refused.
TEST(QuickIniText, ParsesIntegerForms)
{
    struct Case {
        const char *text;
        std::optional<int> value;
    } cases[] = {
        {"0x1F", 31},         {"0X1f", 31},       {"$10", 16},          {"42", 42},
        {"-7", -7},           {"+7", 7},          {"abc", std::nullopt}, {"", std::nullopt},
        {"0x", std::nullopt}, {"$", std::nullopt}, {"-", std::nullopt},  {"1 2", std::nullopt},
        {"12a", std::nullopt}, {"$FFFFFFFF", -1},  {"$100000000", std::nullopt},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"-$10", std::nullopt}, {"0", 0}, {"007", 7},
    };
    for (const Case &c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}
