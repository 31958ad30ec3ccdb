#include "platform/NameOrder.h"

#include <QString>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <vector>

using namespace ostra;

namespace {

int Utf8(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return CompareNamesUtf8({x.constData(), size_t(x.size())}, {y.constData(), size_t(y.size())});
}

} // namespace

TEST(NameOrder, TrickyPairsComeInTheDesktopsOrder)
{
    struct Case {
        const char *first;
        const char *second;
    };
    const Case cases[] = {
        {"img2.jpg", "img10.jpg"},       // digit runs by value
        {"img9", "img10"},
        {"IMG2.jpg", "img10.jpg"},       // case does not count ...
        {"img10.jpg", "IMG11.jpg"},
        {"apple", "Banana"},
        {"A.jpg", "a.jpg"},              // ... until all else is equal: exact code points
        {"img2", "img02"},               // equal values: fewer leading zeros first
        {"img02", "img3"},
        {"img007", "img8"},
        {"v1.2.jpg", "v1.10.jpg"},
        {"x99999999999999999999", "x100000000000000000000"}, // no overflow
        {"photo.jpg", "photo (2).jpg"},  // the dot before everything
        {"photo (2).jpg", "photo1.jpg"},
        {"event.c", "event.h"},
        {"event.h", "eventgenerator.c"},
        {"file", "file.txt"},            // a prefix first
        {"!a", "1a"},                    // punctuation below '0' before numbers
        {"9z", "a"},                     // numbers before letters
        {"100", "_"},
        {"图片2.jpg", "图片10.jpg"},
        {"风景", "风景1"},
        {"zebra.jpg", "图片.jpg"},       // Latin before Han
        {"img\uff12.jpg", "img10.jpg"},  // full-width digits are digits too
        {"É1", "é2"},                    // folding beyond ASCII
        {"Éa", "éb"},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf8(c.first), b = QString::fromUtf8(c.second);
        SCOPED_TRACE(c.first + std::string(" < ") + c.second);
        EXPECT_LT(CompareNames(a, b), 0);
        EXPECT_GT(CompareNames(b, a), 0);
        EXPECT_LT(Utf8(a, b), 0);
        EXPECT_GT(Utf8(b, a), 0);
        EXPECT_LT(NameSortKey(a), NameSortKey(b));
    }
    EXPECT_EQ(CompareNames(u"图片1.JPG", u"图片1.JPG"), 0);
    EXPECT_EQ(Utf8("", ""), 0);
    EXPECT_LT(CompareNames(u"", u"a"), 0);
}

TEST(NameOrder, SortingIsTheSameFromAnyStartingOrder)
{
    const std::vector<QString> expected = {
        ".hidden",  "a.jpg",     "a (2).jpg", "a1.jpg",   "A2.jpg",   "a2.jpg",  "a02.jpg",
        "a10.jpg",  "a010.jpg",  "B.jpg",     "b.jpg",    "img1",     "IMG2",    "img10",
        "img100",   "图片1.jpg", "图片2.jpg", "图片10.jpg", "风景.jpg"}; // 图 U+56FE < 风 U+98CE
    std::vector<QString> names = expected;
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(names.begin(), names.end(), rng);
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return CompareNames(a, b) < 0; });
        ASSERT_EQ(names, expected);
    }
}

TEST(NameOrder, InvalidUtf8IsOrderedConsistently)
{
    // Bytes that are not UTF-8 still give a total order (no two names compare equal).
    const std::string names[] = {"a\xff", "a\xfe", "a\xc3", "a\xc3\xa9", "a", "a1"};
    for (const auto &x : names)
        for (const auto &y : names) {
            const int xy = CompareNamesUtf8(x, y), yx = CompareNamesUtf8(y, x);
            EXPECT_EQ(xy == 0, x == y);
            EXPECT_EQ((xy > 0) - (xy < 0), -((yx > 0) - (yx < 0)));
        }
}
