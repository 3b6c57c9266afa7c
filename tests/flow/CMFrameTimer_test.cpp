// The frame timer: limits from 60ths of a second, one fired step, self-stop.
#include "flow/CMFrameTimer.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameTimer, LimitIsHalfTheTimeAndAtLeastOne) {
  // The limit is the argument halved with the remainder dropped, so 61 gives 30, and results below
  // 1 are raised to 1, as for 1, 0 and -5.
  const int32_t cases[][2] = {{360, 180}, {64, 32}, {3, 1}, {1, 1}, {0, 1}, {-5, 1}, {61, 30}};
  for (const auto& c : cases) {
    CMFrameTimer t;
    t.Start(c[0]);
    EXPECT_EQ(t.GetLimit(), c[1]) << c[0];
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.IsFired());
  }
}

TEST(FrameTimer, FiresForExactlyOneTickThenStops) {
  CMFrameTimer t;
  t.Start(6);  // 3 frames
  for (int i = 1; i <= 2; ++i) {
    t.Tick();
    EXPECT_FALSE(t.IsFired()) << i;
  }
  t.Tick();
  EXPECT_TRUE(t.IsFired());
  EXPECT_EQ(t.GetCount(), 3);
  // The tick after the fired one stops the timer by itself: the fired state, the running state and
  // the count are cleared together, with no call to Stop.
  t.Tick();
  EXPECT_FALSE(t.IsFired());
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.GetCount(), 0);
}

TEST(FrameTimer, TickWithoutStartChangesNothing) {
  CMFrameTimer t;
  t.Tick();
  EXPECT_EQ(t.GetCount(), 0);
  EXPECT_EQ(t.GetLimit(), 0);
  EXPECT_FALSE(t.IsRunning());
  t.Start(10);
  t.Stop();
  t.Tick();
  EXPECT_EQ(t.GetCount(), 0);
}

}  // namespace
