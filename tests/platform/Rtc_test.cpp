// The virtual real-time clock follows the vertical blank from 2000-01-01.
#include "platform/Rtc.h"

#include <gtest/gtest.h>

#include "platform/Time.h"

namespace {

TEST(Rtc, VirtualClockFollowsTheVblank) {
  hosttime::SetClockMode(hosttime::ClockMode::kManual);
  rtc::SetVirtualClock(true);
  struct Case {
    uint32_t vblanks;  // passed since the last row
    rtc::DateTime want;
  } cases[] = {
      {0, {2000, 1, 1, 0, 0, 0, 0}},
      {59, {2000, 1, 1, 0, 0, 0, 984316}},         // 59 x 1001000 / 60 us
      {1, {2000, 1, 1, 0, 0, 1, 1000}},            // 60 vblanks: 1.001 s
      {3537, {2000, 1, 1, 0, 1, 0, 9950}},         // 3597 vblanks: 60.00995 s
      {165730000, {2000, 2, 2, 0, 3, 8, 843283}},  // past a month's end
  };
  for (const Case& c : cases) {
    hosttime::AdvanceVblanks(c.vblanks);
    rtc::DateTime t{};
    EXPECT_EQ(rtc::GetCurrentClockLocalTime(&t), 0);
    EXPECT_EQ(t.year, c.want.year) << hosttime::GetVcount();
    EXPECT_EQ(t.month, c.want.month) << hosttime::GetVcount();
    EXPECT_EQ(t.day, c.want.day) << hosttime::GetVcount();
    EXPECT_EQ(t.hour, c.want.hour) << hosttime::GetVcount();
    EXPECT_EQ(t.minute, c.want.minute) << hosttime::GetVcount();
    EXPECT_EQ(t.second, c.want.second) << hosttime::GetVcount();
    EXPECT_EQ(t.microsecond, c.want.microsecond) << hosttime::GetVcount();
  }
  // A fixed time still wins; off, the host clock is back.
  rtc::DateTime fixed{2010, 5, 6, 7, 8, 9, 0};
  rtc::SetFixedTime(&fixed);
  rtc::DateTime t{};
  rtc::GetCurrentClockLocalTime(&t);
  EXPECT_EQ(t.year, 2010);
  rtc::SetFixedTime(nullptr);
  rtc::SetVirtualClock(false);
  rtc::GetCurrentClockLocalTime(&t);
  EXPECT_GT(t.year, 2020);
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

}  // namespace
