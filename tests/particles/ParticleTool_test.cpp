// vosktool particle run: a scene's pools, its failed creates and the ends of
// retired kinds as the output lines give them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"

namespace {

std::vector<std::string> Lines(const std::string& text, const std::string& start) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0) out.push_back(line);
  return out;
}

testutil::CommandResult RunScene(const std::string& name, const std::string& scene, const std::string& options) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path) << scene;
  return testutil::RunCommand(std::string(VOSKTOOL_PATH) + " particle run " + path + " " + options);
}

TEST(ParticleTool, PoolsGrowThenRunDryWithOneNullPerFailedCreate) {
  const auto r = RunScene("pools.scene",
                          "pool 256\n"
                          "at 0 blank 257\n"
                          "at 1 blank 1800\n",
                          "--frames 2");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto frames = Lines(r.out, "frame ");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], "frame 0 live 257 3d 257 2d 0 pools 2");
  EXPECT_EQ(frames[1], "frame 1 live 2048 3d 2048 2d 0 pools 8");
  EXPECT_EQ(Lines(r.out, "null 1").size(), 9u);
  EXPECT_EQ(Lines(r.out, "log 1 Memory Pool Over...").size(), 9u);
  EXPECT_EQ(Lines(r.out, "new ").back(), "new 1 2048 118");
}

TEST(ParticleTool, RetiredKindsEndAfterOneUpdateWithOneLine) {
  const auto r = RunScene("retired.scene",
                          "at 0 create 64 0 0 0\n"
                          "at 0 create 64 1 0 0\n"
                          "at 2 create 65 0 0 0 alpha=0.5\n",
                          "--frames 3 --particles");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Lines(r.out, "end "), (std::vector<std::string>{"end 0 1 64", "end 0 2 64", "end 2 3 65"}));
  EXPECT_EQ(Lines(r.out, "log "),
            (std::vector<std::string>{"log 0 particle kind 64: fatal error", "log 2 particle kind 65: fatal error"}));
  EXPECT_TRUE(Lines(r.out, "p ").empty());
}

TEST(ParticleTool, AnUnreadableSceneLineIsNamed) {
  const auto r = RunScene("bad.scene", "pool 256\nsparkle 3\n", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("bad.scene:2: cannot read 'sparkle 3'"), std::string::npos) << r.out;
}

}  // namespace
