#include "app/NotificationSlide.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace tolvex::app {
namespace {

// A 1920-pixel wide area: in from 1921, resting at 1669, 126 ticks each way.
constexpr int kStart = 1921;
constexpr int kRest = 1669;
constexpr int kSlideTicks = (kStart - kRest) / 2;

struct SlideRun {
    int TicksToArrive = -1;     // tick on which it stood at the resting place
    int TicksToLeave = -1;      // tick on which it first moved out again
    int TicksToFinish = -1;     // tick on which it was gone
};

// Drives the slide until it finishes or the timer stops, at most limit ticks.
SlideRun Drive(NotificationSlide& slide, int limit) {
    SlideRun run;
    for (int tick = 1; tick <= limit && slide.TimerOn(); ++tick) {
        const int before = slide.Left();
        slide.Tick();
        if (run.TicksToArrive < 0 && slide.Left() == kRest) {
            run.TicksToArrive = tick;
        }
        if (run.TicksToLeave < 0 && slide.Left() > before) {
            run.TicksToLeave = tick;
        }
        if (slide.Finished()) {
            run.TicksToFinish = tick;
        }
    }
    return run;
}

TEST(NotificationSlideTest, HoldTicksFollowTheSeconds) {
    EXPECT_EQ(203, NotificationSlide(kStart, kRest, 2).HoldTicks());
    EXPECT_EQ(0, NotificationSlide(kStart, kRest, 0).HoldTicks());
    EXPECT_EQ(-97, NotificationSlide(kStart, kRest, -1).HoldTicks());
    EXPECT_EQ(std::int64_t{std::numeric_limits<std::int32_t>::max()} * 100 + 3,
              NotificationSlide(kStart, kRest, std::numeric_limits<std::int32_t>::max()).HoldTicks());
}

TEST(NotificationSlideTest, NothingMovesBeforeItIsShown) {
    NotificationSlide slide(kStart, kRest, 2);
    slide.Tick();
    EXPECT_EQ(kStart, slide.Left());
    EXPECT_FALSE(slide.TimerOn());
}

// Two seconds: 126 ticks in, the slide-out 200 ticks after the arrival tick, 126 ticks out,
// then gone; the phase counts the rest.
TEST(NotificationSlideTest, TwoSecondsInRestOut) {
    NotificationSlide slide(kStart, kRest, 2);
    slide.Show();
    const SlideRun run = Drive(slide, 10000);
    EXPECT_EQ(kSlideTicks, run.TicksToArrive);
    // The arrival is seen on the tick after the last step.
    const int arrivalTick = kSlideTicks + 1;
    EXPECT_EQ(arrivalTick + 200, run.TicksToLeave);
    EXPECT_EQ(run.TicksToLeave + kSlideTicks, run.TicksToFinish);
    EXPECT_TRUE(slide.Finished());
    EXPECT_FALSE(slide.TimerOn());
    EXPECT_EQ(kStart, slide.Left());
}

TEST(NotificationSlideTest, PhasesOnTheWay) {
    NotificationSlide slide(kStart, kRest, 1);
    slide.Show();
    std::vector<std::int64_t> phases;
    for (int tick = 1; tick <= kSlideTicks + 1; ++tick) {
        slide.Tick();
        phases.push_back(slide.SlidePhase());
    }
    EXPECT_EQ(0, phases[kSlideTicks - 1]);
    EXPECT_EQ(4, phases[kSlideTicks]);  // arrived (3) and counted (4) in the same tick
    for (int tick = 0; tick < 99; ++tick) {
        slide.Tick();
    }
    EXPECT_EQ(103, slide.SlidePhase());
    EXPECT_EQ(kRest, slide.Left());
    slide.Tick();
    EXPECT_EQ(NotificationSlide::kSlidingOut, slide.SlidePhase());
    EXPECT_EQ(kRest + 2, slide.Left());
}

// No rest time, or one the counting never reaches: it stays until the close picture.
TEST(NotificationSlideTest, RestsUntilClosedWithoutReachableHold) {
    for (const std::int32_t seconds : {0, -1, -5}) {
        NotificationSlide slide(kStart, kRest, seconds);
        slide.Show();
        const SlideRun run = Drive(slide, 100000);
        EXPECT_EQ(kSlideTicks, run.TicksToArrive) << seconds;
        EXPECT_FALSE(slide.TimerOn()) << seconds;
        EXPECT_EQ(kRest, slide.Left()) << seconds;

        slide.CloseClicked();
        const SlideRun out = Drive(slide, 1000);
        EXPECT_EQ(1, out.TicksToLeave) << seconds;
        EXPECT_EQ(kSlideTicks + 1, out.TicksToFinish) << seconds;
    }
}

TEST(NotificationSlideTest, CloseWhileSlidingInTurnsBackAtOnce) {
    NotificationSlide slide(kStart, kRest, 2);
    slide.Show();
    for (int tick = 0; tick < 10; ++tick) {
        slide.Tick();
    }
    EXPECT_EQ(kStart - 20, slide.Left());
    slide.CloseClicked();
    const SlideRun run = Drive(slide, 1000);
    EXPECT_EQ(1, run.TicksToLeave);
    EXPECT_EQ(11, run.TicksToFinish);
    EXPECT_EQ(kStart, slide.Left());
}

}  // namespace
}  // namespace tolvex::app
