// vosktool particle run over striking particles: a fireball that meets
// nothing ends after 600 updates, one whose owner was forgotten attacks no
// more, and one over the scene's floor bursts wide on it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/particles/ParticleToolRun.h"

namespace {

using ptest::LinesStarting;
using ptest::RunScene;

// Its small sphere strikes each update while its owner is known; either
// way it ends after 600 updates, and makes its one effect at once.
TEST(ParticleToolCombat, AFireballThatMeetsNothingEndsAfterSixHundredUpdates) {
  const struct {
    const char* name;
    const char* then;
    const char* frames;
    size_t attacks;
  } cases[] = {
      {"free", "", "--frames 800", 600},
      {"forget", "at 0 forget\n", "--frames 700", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunScene(std::string("fireball-") + c.name + ".scene",
                            std::string("owner 0 0 0 1\n"
                                        "at 0 create 41 0 -50 100 owner=1 vel=0.5,0,0\n") +
                                c.then,
                            c.frames);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(LinesStarting(r.out, "end "), (std::vector<std::string>{"end 599 1 41"}));
    EXPECT_EQ(LinesStarting(r.out, "attack ").size(), c.attacks) << r.out.substr(0, 400);
    EXPECT_EQ(LinesStarting(r.out, "effect 0 create 85").size(), 1u);
  }
}

TEST(ParticleToolCombat, OverTheFloorItBurstsWideWhereItLands) {
  const auto r = RunScene("fireball-floor.scene",
                          "floor 0\n"
                          "owner 0 0 0 1\n"
                          "at 0 create 41 0 -5 100 owner=1 vel=0.5,0,0\n",
                          "--frames 100");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto attacks = LinesStarting(r.out, "attack ");
  ASSERT_GE(attacks.size(), 2u);
  EXPECT_NE(attacks.back().find(" 15.000 7 4"), std::string::npos) << attacks.back();
  const auto ends = LinesStarting(r.out, "end ");
  ASSERT_EQ(ends.size(), 1u);
  const std::string frame = ends[0].substr(4, ends[0].find(' ', 4) - 4);
  EXPECT_EQ(LinesStarting(r.out, "effect " + frame + " create 86").size(), 1u) << "the burst at a copy of its point";
}

}  // namespace
