// Power lock balance, ticks and CPU clock records, and scripted module failures.
#include "platform/Power.h"

#include <gtest/gtest.h>

#include "platform/Module.h"

namespace {

// Drives the power and module calls and compares their counters with the calls made. Each test
// begins with a Reset, because the exact depths and counts it expects would otherwise include
// whatever ran earlier in the process.
TEST(Power, LockMustBeBalancedAndAStrayUnlockIsRefused) {
  power::Reset();
  EXPECT_EQ(power::Unlock(), -1);
  EXPECT_EQ(power::LockDepth(), 0);
  power::Lock();
  power::Lock();
  EXPECT_EQ(power::LockDepth(), 2);
  EXPECT_EQ(power::Unlock(), 0);
  EXPECT_EQ(power::Unlock(), 0);
  EXPECT_EQ(power::LockDepth(), 0);
}

TEST(Power, TicksAndClockChangesAreRecorded) {
  power::Reset();
  power::Tick();
  power::Tick();
  EXPECT_EQ(power::TickCount(), 2u);
  EXPECT_EQ(power::SetCpuClockFrequency(50), 0);
  EXPECT_LT(power::SetCpuClockFrequency(0), 0);
  EXPECT_LT(power::SetCpuClockFrequency(400), 0);
  EXPECT_EQ(power::GetCpuClockFrequency(), 50);
  // Only the accepted 50 counts as a change; the refused 0 and 400 leave both the frequency and
  // the count alone.
  EXPECT_EQ(power::CpuClockChangeCount(), 1u);
  // The slot number equal to kCallbackSlots is already one too high.
  EXPECT_LT(power::RegisterCallback(power::kCallbackSlots, 1), 0);
}

TEST(Modules, ScriptedFailuresFailThatManyCallsThenSucceed) {
  modules::Reset();
  modules::FailNext(modules::Op::kLoad, 2);
  EXPECT_LT(modules::LoadModule("a.prx"), 0);
  EXPECT_LT(modules::LoadModule("a.prx"), 0);
  int id = modules::LoadModule("a.prx");
  EXPECT_GT(id, 0);
  // Failed loads count as calls too: 2 scripted failures and 1 success.
  EXPECT_EQ(modules::CallCount(modules::Op::kLoad), 3u);
  EXPECT_EQ(modules::StartModule(id), 0);
  EXPECT_LT(modules::StartModule(id + 100), 0) << "unknown id";
  EXPECT_EQ(modules::StopModule(id), 0);
  EXPECT_EQ(modules::UnloadModule(id), 0);
  EXPECT_LT(modules::UnloadModule(id), 0) << "unloaded once";
  EXPECT_EQ(modules::LoadedCount(), 0);
}

}  // namespace
