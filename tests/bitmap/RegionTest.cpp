// Regions: exact pixel masks of the shapes (pixel centres inside, winding rule), the four
// combine operations against per-pixel logic, and the copy through a region.
#include "BitmapTestUtil.h"
#include "platform/Region.h"

#include <gtest/gtest.h>
#include <random>

using namespace ostra;
using namespace ostra::test;

namespace {

std::string Mask(const Region &g, int w, int h, int x0 = 0, int y0 = 0)
{
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
        if (y != y0) s += '/';
        for (int x = x0; x < x0 + w; ++x) s += g.Contains(x, y) ? '#' : '.';
    }
    return s;
}

TEST(Region, ShapeMasks)
{
    EXPECT_EQ(Mask(Region::FromRect({1, 1, 4, 3}), 5, 4), "...../.###./.###./.....");
    EXPECT_EQ(Mask(Region::FromRect({4, 3, 1, 1}), 5, 4), "...../.###./.###./....."); // corners swapped
    EXPECT_TRUE(Region::FromRect({2, 2, 2, 5}).IsEmpty());
    EXPECT_EQ(Mask(Region::FromEllipse({0, 0, 6, 4}), 6, 4), ".####./######/######/.####.");
    EXPECT_EQ(Mask(Region::FromRoundRect({0, 0, 8, 3}, 4, 4), 8, 3), ".######./########/.######.");
    // Corner ellipses larger than the rectangle are cut to it: an ellipse.
    EXPECT_EQ(Region::FromRoundRect({0, 0, 6, 4}, 100, 100), Region::FromEllipse({0, 0, 6, 4}));
    // A right triangle: only pixels whose centres are inside; the diagonal's own pixels are out.
    const std::vector<QPoint> tri = {{0, 0}, {4, 0}, {0, 4}};
    EXPECT_EQ(Mask(Region::FromPolygon(tri), 4, 4), "###./##../#.../....");
    EXPECT_EQ(Region::FromPolygon({{0, 4}, {4, 0}, {0, 0}}), Region::FromPolygon(tri)); // either turn
    EXPECT_TRUE(Region::FromPolygon({{0, 0}, {4, 4}}).IsEmpty());
    EXPECT_TRUE(Region::FromPolygon({{0, 0}, {4, 0}, {8, 0}}).IsEmpty());
}

TEST(Region, PolygonUsesTheWindingRule)
{
    // A five-pointed star drawn in one stroke: its centre is wound twice and is filled.
    const std::vector<QPoint> star = {{50, 0}, {79, 90}, {2, 34}, {98, 34}, {21, 90}};
    const Region g = Region::FromPolygon(star);
    EXPECT_TRUE(g.Contains(50, 45));
    EXPECT_TRUE(g.Contains(50, 10)); // a point of the star
    EXPECT_FALSE(g.Contains(5, 80));
    // Two overlapping squares in one outline, both turning the same way: all filled.
    const Region twice = Region::FromPolygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_EQ(twice.Area(), 16);
}

TEST(Region, CombineTruthTable)
{
    const Region a = Region::FromRect({0, 0, 4, 1}), b = Region::FromRect({2, 0, 6, 1});
    struct {
        RegionOp op;
        const char *mask;
    } cases[] = {{RegionOp::Or, "######"}, {RegionOp::And, "..##.."}, {RegionOp::Xor, "##..##"}, {RegionOp::Diff, "##...."}};
    for (const auto &c : cases) {
        Region g = a;
        g.Combine(b, c.op);
        EXPECT_EQ(Mask(g, 6, 1), c.mask) << int(c.op);
    }
    Region self = a;
    self ^= self;
    EXPECT_TRUE(self.IsEmpty());
    Region apart = Region::FromRect({0, 0, 2, 2});
    apart &= Region::FromRect({0, 5, 2, 7});
    EXPECT_TRUE(apart.IsEmpty());
    Region grows = Region::FromRect({0, 5, 2, 6});
    grows |= Region::FromRect({3, -2, 4, -1});
    EXPECT_EQ(grows.Bounds(), (TRect{0, -2, 4, 6}));
    EXPECT_EQ(grows.Area(), 3);
}

TEST(Region, CombinesMatchPerPixelLogic)
{
    // Random shapes folded together with random operations, checked pixel by pixel against
    // the same operations on the shapes' own membership.
    std::mt19937 rng(2024);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 40; ++round) {
        Region acc;
        std::vector<std::pair<Region, RegionOp>> steps;
        for (int k = 0; k < 6; ++k) {
            Region shape;
            const TRect r{rnd(-5, 30), rnd(-5, 30), rnd(-5, 30), rnd(-5, 30)};
            switch (rnd(0, 3)) {
            case 0: shape = Region::FromRect(r); break;
            case 1: shape = Region::FromEllipse(r); break;
            case 2: shape = Region::FromRoundRect(r, rnd(0, 20), rnd(0, 20)); break;
            default: {
                std::vector<QPoint> pts;
                for (int i = rnd(3, 7); i > 0; --i) pts.push_back({rnd(-5, 30), rnd(-5, 30)});
                shape = Region::FromPolygon(pts);
            }
            }
            const RegionOp op = k == 0 ? RegionOp::Or : static_cast<RegionOp>(rnd(0, 3));
            acc.Combine(shape, op);
            steps.emplace_back(std::move(shape), op);
        }
        for (int y = -6; y < 32; ++y)
            for (int x = -6; x < 32; ++x) {
                bool in = false;
                for (const auto &[shape, op] : steps) {
                    const bool s = shape.Contains(x, y);
                    switch (op) {
                    case RegionOp::And: in = in && s; break;
                    case RegionOp::Or: in = in || s; break;
                    case RegionOp::Xor: in = in != s; break;
                    case RegionOp::Diff: in = in && !s; break;
                    }
                }
                ASSERT_EQ(acc.Contains(x, y), in) << "round " << round << " at " << x << "," << y;
            }
        // Spans stay sorted, disjoint and apart, so equal sets compare equal.
        for (int y = acc.Top(); y < acc.Bottom(); ++y) {
            const auto &row = acc.RowSpans(y);
            for (size_t i = 0; i < row.size(); ++i) {
                ASSERT_LT(row[i].Left, row[i].Right);
                if (i) {
                    ASSERT_LT(row[i - 1].Right, row[i].Left);
                }
            }
        }
    }
}

TEST(Region, OffsetAndLimits)
{
    Region g = Region::FromRect({0, 0, 2, 2});
    g.Offset(3, -1);
    EXPECT_EQ(g.Bounds(), (TRect{3, -1, 5, 1}));
    // Absurd coordinates are cut to the limit instead of asking for unbounded memory.
    const Region huge = Region::FromRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    EXPECT_EQ(huge.Bounds(), (TRect{-Region::kCoordLimit, -Region::kCoordLimit, Region::kCoordLimit, Region::kCoordLimit}));
    EXPECT_TRUE(huge.Contains(0, 0));
    EXPECT_FALSE(Region::FromEllipse({INT_MIN, 0, INT_MAX, 10}).IsEmpty());
}

TEST(Region, CopyThroughRegion)
{
    const Bitmap src = Numbered(6, 4);
    Bitmap dst(8, 6);
    dst.Fill(200, 200, 200);
    const Region clip = Region::FromEllipse({0, 0, 6, 4});
    CopyThroughRegion(dst, src, clip);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const Bgr expected = clip.Contains(x, y) ? PixelAt(src, x, y) : Bgr{200, 200, 200};
            ASSERT_EQ(PixelAt(dst, x, y), expected) << x << "," << y;
        }
    // Placed at (5, 4): only the part inside both the region and the target is copied.
    dst.Fill(200, 200, 200);
    CopyThroughRegion(dst, src, Region::FromRect({-10, -10, 100, 100}), 5, 4);
    EXPECT_EQ(Row(dst, 3), "........");
    EXPECT_EQ(Row(dst, 4), ".....012");
    EXPECT_EQ(PixelAt(dst, 7, 5), PixelAt(src, 2, 1));
}

} // namespace

namespace {

TEST(Region, UnionInOnePassEqualsCombiningOneByOne)
{
    // Rectangles in every order and overlap, shapes, and parts outside the area, which the
    // one-pass union drops.
    std::mt19937 rng(7);
    const TRect area{0, 0, 40, 30};
    for (int round = 0; round < 50; ++round) {
        RegionUnion u(area);
        Region want;
        for (int k = 0; k < 30; ++k) {
            const int x = int(rng() % 50) - 5, y = int(rng() % 40) - 5, w = int(rng() % 15), h = int(rng() % 12);
            if (k % 7 == 3) {
                const Region e = Region::FromEllipse({x, y, x + w + 2, y + h + 2});
                u.Add(e);
                want |= e;
            } else {
                u.Add(TRect{x, y, x + w, y + h});
                want |= Region::FromRect({x, y, x + w, y + h});
            }
        }
        want &= Region::FromRect(area);
        EXPECT_TRUE(u.Take() == want) << round;
        EXPECT_TRUE(u.Take().IsEmpty()); // taken: empty again
    }
}

} // namespace
