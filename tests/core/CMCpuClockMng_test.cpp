// The CPU clock stack: nested screens restore the clock below them; pushes
// past the depth and pops of the last entry are ignored.
#include "core/CMCpuClockMng.h"

#include <gtest/gtest.h>

#include "platform/Power.h"

namespace {

// The index starts at 0 for the first entry and is -1 when the stack is empty. Two pushes and one
// pop make three clock changes, because the pop sets the outer clock again.
TEST(CMCpuClockMng, PushPushPopRestoresTheOuterClock) {
  power::Reset();
  CMCpuClockMngPsp mng;
  mng.PushClock(222);
  EXPECT_EQ(power::GetCpuClockFrequency(), 222);
  mng.PushClock(50);
  EXPECT_EQ(power::GetCpuClockFrequency(), 50);
  mng.PopClock();
  EXPECT_EQ(power::GetCpuClockFrequency(), 222);
  EXPECT_EQ(mng.GetIndex(), 0);
  EXPECT_EQ(power::CpuClockChangeCount(), 3u);
}

TEST(CMCpuClockMng, PopOfTheLastEntryAndPushPastFiveAreIgnored) {
  power::Reset();
  CMCpuClockMngPsp mng;
  mng.PopClock();
  EXPECT_EQ(mng.GetIndex(), -1) << "pop of an empty stack";
  mng.PushClock(222);
  mng.PopClock();
  EXPECT_EQ(mng.GetIndex(), 0) << "the last entry stays";
  EXPECT_EQ(power::GetCpuClockFrequency(), 222);
  // 222 still holds index 0, so these four fill indexes 1 to 4 and the stack is full.
  for (int mhz : {100, 111, 133, 166}) mng.PushClock(mhz);
  EXPECT_EQ(mng.GetIndex(), 4);
  uint32_t changes = power::CpuClockChangeCount();
  mng.PushClock(333);
  EXPECT_EQ(mng.GetIndex(), 4);
  EXPECT_EQ(mng.GetTop(), 166);
  EXPECT_EQ(power::CpuClockChangeCount(), changes) << "an ignored push sets no clock";
  mng.ApplyClock();
  EXPECT_EQ(mng.GetIndex(), 4) << "ApplyClock on a full stack is a push past five";
}

// ApplyClock pushes the current top once more, so it uses up an entry and needs a PopClock of its
// own.
TEST(CMCpuClockMng, ApplyDuplicatesTheTop) {
  CMCpuClockMngPsp mng;
  mng.PushClock(50);
  mng.ApplyClock();
  EXPECT_EQ(mng.GetIndex(), 1);
  EXPECT_EQ(mng.GetTop(), 50);
  // Both calls must return the same object.
  EXPECT_EQ(GetCpuClockMng(), GetCpuClockMng());
}

}  // namespace
