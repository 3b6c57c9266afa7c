// Small services: the packed date stamp, the global flag, the bounded file-name
// helpers, module loading with retries and the inverse bilinear solver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/CMGlobalFlag.h"
#include "core/DateStamp.h"
#include "core/FileName.h"
#include "core/InverseBilinear.h"
#include "core/ModuleLoader.h"
#include "platform/Module.h"
#include "platform/Rtc.h"
#include "platform/Time.h"

namespace {

// The year is stored as its distance from 2000 in the low six bits, so 2007 packs as 7 and the
// getter adds 2000 back. Month starts at bit 6, day at 10, hour at 15, minute at 20 and second at
// 26, which fills all 32 bits.
TEST(DateStamp, PacksEachFieldAtItsBits) {
  DateStamp s = PackDateStamp({2007, 12, 31, 23, 59, 58});
  EXPECT_EQ(s & 63, 7u);
  EXPECT_EQ(s, 7u | 12u << 6 | 31u << 10 | 23u << 15 | 59u << 20 | 58u << 26);
  EXPECT_EQ(GetDateStampYear(&s), 2007u);
  EXPECT_EQ(GetDateStampMonth(&s), 12u);
  EXPECT_EQ(GetDateStampDay(&s), 31u);
  EXPECT_EQ(GetDateStampHour(&s), 23u);
  EXPECT_EQ(GetDateStampMinute(&s), 59u);
  EXPECT_EQ(GetDateStampSecond(&s), 58u);
}

// A null argument makes the getters read the shared current stamp. An unset stamp gives year 0,
// not 2000.
TEST(DateStamp, CurrentStampIsZeroWhenUnsetAndTheClockWhenSet) {
  ResetDateStamp();
  EXPECT_EQ(GetDateStampYear(nullptr), 0u);
  EXPECT_EQ(GetDateStampDay(nullptr), 0u);
  rtc::DateTime t{2009, 3, 14, 15, 9, 26, 0};
  rtc::SetFixedTime(&t);
  EXPECT_EQ(SetDateStampNow(), 1);
  // The fixed time is withdrawn before the reads, so 2009 has to come from the stamp stored by
  // SetDateStampNow.
  rtc::SetFixedTime(nullptr);
  EXPECT_EQ(GetDateStampYear(nullptr), 2009u);
  EXPECT_EQ(GetDateStampSecond(nullptr), 26u);
  DateStamp copy = 0;
  GetDateStamp(&copy);
  EXPECT_EQ(copy, PackDateStamp({2009, 3, 14, 15, 9, 26}));
}

TEST(GlobalFlag, AnyNonZeroSetsAndZeroClears) {
  CMGlobalFlagBase* f = GetGlobalFlag();
  EXPECT_EQ(f->GetFlag(), 0u);
  // 0x100 has a zero low byte, so a setter that narrowed its argument to eight bits would fail
  // here.
  f->SetFlag(0x100);
  EXPECT_EQ(f->GetFlag(), 1u);
  f->SetFlag(0);
  EXPECT_EQ(f->GetFlag(), 0u);
}

// The cut falls at the first dot, not the last, so "a.b.c" becomes "a"; a dot in first place does
// not count, so ".lzs" stays whole.
TEST(FileName, CutAndReplaceExtension) {
  struct Case {
    const char* in;
    const char* cut;
    const char* replaced;  // with "tex"
  } cases[] = {
      {".lzs", ".lzs", ".lzs.tex"},
      {"mapdata/joutyu01.lzs", "mapdata/joutyu01", "mapdata/joutyu01.tex"},
      {"a.b.c", "a", "a.tex"},
      {"noext", "noext", "noext.tex"},
      {"", "", ".tex"},
  };
  for (const Case& c : cases) {
    char buf[64];
    std::strcpy(buf, c.in);
    CutExtension(buf);
    EXPECT_STREQ(buf, c.cut) << c.in;
    // CutExtension edits in place, so the input is copied again.
    std::strcpy(buf, c.in);
    EXPECT_TRUE(ReplaceExtension(buf, sizeof buf, "tex")) << c.in;
    EXPECT_STREQ(buf, c.replaced) << c.in;
  }
}

TEST(FileName, BoundedHelpersNeverWritePastTheBuffer) {
  char buf[8] = "abc";
  // Three letters, the dot, three more and the terminator fill the eight bytes exactly.
  EXPECT_TRUE(AppendExtension(buf, sizeof buf, "lzs"));
  EXPECT_STREQ(buf, "abc.lzs");
  EXPECT_FALSE(AppendExtension(buf, sizeof buf, "x")) << "one byte short";
  EXPECT_STREQ(buf, "abc.lzs") << "unchanged when it does not fit";

  char name[6];
  EXPECT_TRUE(GetFileName(name, sizeof name, "dir\\sub\\a.bin"));
  EXPECT_STREQ(name, "a.bin");
  EXPECT_TRUE(GetFileName(name, sizeof name, "plain"));
  EXPECT_STREQ(name, "plain");
  // Unlike AppendExtension, a failed GetFileName still writes what fits: five characters and the
  // terminator.
  EXPECT_FALSE(GetFileName(name, sizeof name, "x\\toolong.bin"));
  EXPECT_STREQ(name, "toolo");
  EXPECT_FALSE(GetFileName(name, 0, "x"));
}

TEST(ModuleLoader, RetriesEveryFailureUntilTheModuleRuns) {
  hosttime::SetClockMode(hosttime::ClockMode::kManual);
  modules::Reset();
  modules::FailNext(modules::Op::kLoad, 3);
  modules::FailNext(modules::Op::kStart, 2);
  int id = LoadStartModule("kmodule/audiocodec.prx", 0);
  EXPECT_GT(id, 0);
  // Three failures and one success make four loads; two failures and one success make three
  // starts. The clock total below leaves no room for a sleep after a failed start.
  EXPECT_EQ(modules::CallCount(modules::Op::kLoad), 4u);
  EXPECT_EQ(modules::CallCount(modules::Op::kStart), 3u);
  EXPECT_EQ(hosttime::GetSystemTimeWide(), 3000000u) << "one second's sleep after each failed load";
  modules::FailNext(modules::Op::kStop, 1);
  modules::FailNext(modules::Op::kUnload, 1);
  StopUnloadModule(id);
  EXPECT_EQ(modules::CallCount(modules::Op::kStop), 2u);
  EXPECT_EQ(modules::CallCount(modules::Op::kUnload), 2u);
  EXPECT_EQ(modules::LoadedCount(), 0);
  // The clock mode outlives this test, so later ones need the real clock back.
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

TEST(InverseBilinear, FindsTheParameterAcrossCellsAndRejectsPointsOutside) {
  // Unit square: edge (0,0)-(1,0) and opposite edge (0,1)-(1,1); t is x.
  EXPECT_FLOAT_EQ(SolveEdgeParameter(0.25f, 0.5f, 0, 0, 1, 0, 0, 1, 1, 1), 0.25f);
  // -1 marks a point outside the cell.
  EXPECT_FLOAT_EQ(SolveEdgeParameter(1.5f, 0.5f, 0, 0, 1, 0, 0, 1, 1, 1), -1.0f);
  // A trapezoid (k2 != 0): bottom 0..2, top 0..1.
  float t = SolveEdgeParameter(0.75f, 0.5f, 0, 0, 2, 0, 0, 1, 1, 1);
  // At half height the slanted side is at x = 1.5, so 0.75 is halfway across.
  EXPECT_NEAR(t, 0.5f, 1e-6f);

  const float x0s[] = {0, 1, 2}, y0s[] = {0, 0, 0};
  const float x1s[] = {0, 1, 2}, y1s[] = {1, 1, 1};
  float dx = 9, dy = 9;
  // The point falls in the second cell, where the y = 1 row, passed first, has (1.5, 1); the
  // offset from there is (0, -0.75).
  SolveInverseBilinear(1.5f, 0.25f, 3, x1s, y1s, x0s, y0s, &dx, &dy);
  EXPECT_FLOAT_EQ(dx, 0.0f);
  EXPECT_FLOAT_EQ(dy, -0.75f);
  // Beyond the last cell both outputs are set to zero, replacing the -0.75 left in dy.
  SolveInverseBilinear(5.0f, 0.5f, 3, x1s, y1s, x0s, y0s, &dx, &dy);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_EQ(dy, 0.0f);
}

}  // namespace
