// The skill effects as the viewer and the tool show them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/common/RunCommand.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/ViewerCases.h"

namespace {

using SkillShowings = etest2::Effects;

TEST_F(SkillShowings, TheViewerStartsEachSkillTest) {
  // Start() sets up the manager passed on here, so it comes first. Each pair joins a viewer test's
  // name to an effect kind number.
  Start();
  etest2::ExpectEachViewerTestStarts(mng, {{"NoroiEx", 119},      {"Beam", 122},         {"Tume", 120},
                                           {"GeroBomb", 121},     {"InazumaBall", 127},  {"MultiLocus", 128},
                                           {"WaterBomb", 129},    {"ThunderBurst", 130}, {"StrikeGround", 131},
                                           {"StraightBeam", 132}, {"BeamDest", 133},     {"GenbuKage", 139},
                                           {"Moon2d", 140}});
}

TEST(SkillTool, TheCurseMarkRunsItsSixtyFrames) {
  const std::string src = testing::TempDir() + "skill.txt", out = testing::TempDir() + "skill.dat";
  // The stream is a temporary, closed at the end of this statement, so the tool started next reads
  // a complete script.
  std::ofstream(src) << "record 1\n  rate 1.0\n";
  auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect script build " + src + " " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  // Seventy frames leave ten to spare, so the end found below comes from the effect and not from
  // the frame limit.
  r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect run " + out + " 119 --frames 70");
  ASSERT_EQ(r.status, 0) << r.out;
  // Frames count from 0: the sixtieth update is frame 59.
  EXPECT_NE(r.out.find("ret 59 119 1\nend 59 119\n"), std::string::npos) << r.out;
  // Frame 58 is the fifty-ninth update; a result of 1 there would mean the mark ended one frame
  // early.
  EXPECT_EQ(r.out.find("ret 58 119 1"), std::string::npos) << r.out;
  std::remove(src.c_str());
  std::remove(out.c_str());
}

}  // namespace
