// The slideshow's decisions without a window: wrapping, speed steps, frames, keys.
#include "slideshow/uSlideShowLogic.h"

#include <Qt>
#include <gtest/gtest.h>

using namespace ostra;

namespace {

TEST(SlideShowLogic, IndexWrapsAtBothEnds)
{
    // With false the index is only wrapped: -1 becomes the last index, while a start past the end
    // becomes 0 rather than 9 % 5. With true it moves one ahead first.
    EXPECT_EQ(WrapSlideIndex(-1, 5, false), 4); // Left on the first goes to the last
    EXPECT_EQ(WrapSlideIndex(4, 5, true), 0);   // Right on the last goes to the first
    EXPECT_EQ(WrapSlideIndex(9, 5, false), 0);  // a start past the end
    EXPECT_EQ(WrapSlideIndex(2, 5, true), 3);
    EXPECT_EQ(WrapSlideIndex(0, 1, true), 0);   // one picture: always itself
}

TEST(SlideShowLogic, SpeedStepsAndLimits)
{
    // Speeding up from 2000 takes off 500, while slowing down adds 1000.
    EXPECT_EQ(ChangeSlideInterval(2000, 0), 1500);
    EXPECT_EQ(ChangeSlideInterval(2000, 1), 3000);
    int ms = 2000;
    std::vector<int> faster;
    while (CanSpeedUp(ms)) faster.push_back(ms = ChangeSlideInterval(ms, 0));
    EXPECT_EQ(faster, (std::vector<int>{1500, 1000, 500}));
    EXPECT_EQ(ChangeSlideInterval(500, 0), 500);
    ms = 2000;
    int steps = 0;
    while (CanSlowDown(ms)) {
        ms = ChangeSlideInterval(ms, 1);
        ++steps;
        EXPECT_EQ(ms % 500, 0);
    }
    EXPECT_EQ(ms, 15000);
    // 13 steps of 1000 lead from 2000 to 15000.
    EXPECT_EQ(steps, 13); // 3000, 4000, ..., 15000
    EXPECT_EQ(ChangeSlideInterval(15000, 1), 15000);
    // Below 2000 a slow-down adds only 500.
    EXPECT_EQ(ChangeSlideInterval(1500, 1), 2000); // back up through the half-second steps
    EXPECT_FALSE(CanSpeedUp(500));
    EXPECT_FALSE(CanSlowDown(15000));
}

TEST(SlideShowLogic, ThirtyFourFramesPerTransitionAndAHundredForTheCrossFade)
{
    // For effect 7 the frames run 3, 6, ... 99 and then end on 100, 34 values in all.
    const std::vector<int> frames = TransitionFrames(7, 3);
    ASSERT_EQ(frames.size(), 34u);
    EXPECT_EQ(frames.front(), 3);
    EXPECT_EQ(frames[32], 99);
    EXPECT_EQ(frames.back(), 100);
    // The cross-fade gives 100 frames from 1, even though the same 3 is passed.
    const std::vector<int> fade = TransitionFrames(kCrossFadeEffect, 3);
    ASSERT_EQ(fade.size(), 100u);
    EXPECT_EQ(fade.front(), 1);
    EXPECT_EQ(fade.back(), 100);
}

TEST(SlideShowLogic, KeyMap)
{
    // Four keys lead to each direction.
    for (int k : {Qt::Key_Backspace, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Up}) EXPECT_EQ(SlideKeyAction(k), skPrev) << k;
    for (int k : {Qt::Key_Space, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Down}) EXPECT_EQ(SlideKeyAction(k), skNext) << k;
    EXPECT_EQ(SlideKeyAction(Qt::Key_Home), skFirst);
    EXPECT_EQ(SlideKeyAction(Qt::Key_End), skLast);
    EXPECT_EQ(SlideKeyAction(Qt::Key_Pause), skPause);
    EXPECT_EQ(SlideKeyAction(Qt::Key_Escape), skExit);
    EXPECT_EQ(SlideKeyAction(Qt::Key_A), skNone);
    // Home shows its picture at once, while Pause and Escape do not.
    EXPECT_TRUE(SlideKeyShowsAtOnce(Qt::Key_Home));
    EXPECT_FALSE(SlideKeyShowsAtOnce(Qt::Key_Pause));
    EXPECT_FALSE(SlideKeyShowsAtOnce(Qt::Key_Escape));
}

} // namespace
