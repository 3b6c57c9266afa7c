// vosktool particle run: a scene's pools, its failed creates and the ends of
// retired kinds as the output lines give them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ge/GeImage.h"
#include "tests/particles/ParticleToolRun.h"

namespace {

using ptest::LinesStarting;
using ptest::RunScene;

TEST(ParticleTool, PoolsGrowThenRunDryWithOneNullPerFailedCreate) {
  const auto r = RunScene("pools.scene",
                          "pool 256\n"
                          "at 0 blank 257\n"
                          "at 1 blank 1800\n",
                          "--frames 2");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto frames = LinesStarting(r.out, "frame ");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], "frame 0 live 257 3d 257 2d 0 pools 2");
  EXPECT_EQ(frames[1], "frame 1 live 2048 3d 2048 2d 0 pools 8");
  EXPECT_EQ(LinesStarting(r.out, "null 1").size(), 9u);
  EXPECT_EQ(LinesStarting(r.out, "log 1 Memory Pool Over...").size(), 9u);
  EXPECT_EQ(LinesStarting(r.out, "new ").back(), "new 1 2048 118");
}

TEST(ParticleTool, RetiredKindsEndAfterOneUpdateWithOneLine) {
  const auto r = RunScene("retired.scene",
                          "at 0 create 64 0 0 0\n"
                          "at 0 create 64 1 0 0\n"
                          "at 2 create 65 0 0 0 alpha=0.5\n",
                          "--frames 3 --particles");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(LinesStarting(r.out, "end "), (std::vector<std::string>{"end 0 1 64", "end 0 2 64", "end 2 3 65"}));
  EXPECT_EQ(LinesStarting(r.out, "log "),
            (std::vector<std::string>{"log 0 etpa_waterface1 現在使われておりません。",
                                      "log 2 etpa_waterface1draw 現在使われておりません。"}));
  EXPECT_TRUE(LinesStarting(r.out, "p ").empty());
}

// Frames count from 0, the creation frame's step being the first update.
TEST(ParticleTool, RingsEndOnTheirFramesAndTheShockWaveStrikesOnlyWithItsOwner) {
  const auto r = RunScene("rings.scene",
                          "floor 10\n"
                          "owner 0 0 50 5\n"
                          "at 0 create 18 0 0 50\n"
                          "at 0 create 57 0 0 50\n"
                          "at 0 create 69 0 0 50\n"
                          "at 0 create 91 0 0 50\n"
                          "at 0 create 44 0 0 60 owner=1\n"
                          "at 0 create 44 0 0 70 owner=1\n"
                          "at 0 forget\n"
                          "at 0 create 44 0 0 80 owner=1\n"
                          "at 1 forget\n",
                          "--frames 70");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(LinesStarting(r.out, "end "),
            (std::vector<std::string>{"end 9 1 18", "end 12 4 91", "end 29 3 69", "end 33 2 57", "end 59 5 44",
                                      "end 59 6 44", "end 59 7 44"}));
  // Only the wave made after the first forget strikes, and only until the
  // second.
  EXPECT_EQ(LinesStarting(r.out, "attack "), (std::vector<std::string>{"attack 0 0.000 0.000 80.000 1.800 7 2"}));
}

TEST(ParticleTool, AnUnreadableSceneLineIsNamed) {
  const auto r = RunScene("bad.scene", "pool 256\nsparkle 3\n", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("bad.scene:2: cannot read 'sparkle 3'"), std::string::npos) << r.out;
}

}  // namespace

namespace {

uint8_t Red(const ge::Image& img, int x, int y) { return img.rgba[size_t(y * int(img.width) + x) * 4]; }

// The scene run for two frames with only frame 1 written as a picture, and
// that picture.
ge::Image FrameOnePicture(const std::string& name, const std::string& scene) {
  const std::string dir = testing::TempDir() + name;
  std::filesystem::create_directories(dir);
  const auto run = RunScene(name + ".scene", scene, "--frames 2 --png-at 1 " + dir);
  EXPECT_EQ(run.status, 0) << run.out;
  ge::Image img;
  std::string err;
  EXPECT_TRUE(ge::ReadPng(dir + "/frame-1.png", img, &err)) << err;
  EXPECT_FALSE(std::filesystem::exists(dir + "/frame-0.png"));
  return img;
}

// An additive white billboard 20 wide, 100 ahead of the eye, turned `degrees`
// about y off the view axis, drawn at frame 1.
ge::Image Billboard(const std::string& name, float degrees, float size) {
  const float r = degrees * 3.14159265f / 180.0f;
  std::ostringstream scene;
  scene << "at 0 create 118 " << 100.0f * std::sin(r) << " 0 " << 100.0f * std::cos(r) << " scale=" << size
        << " alpha=1 flags=0x802B\n";
  return FrameOnePicture(name, scene.str());
}

TEST(ParticleTool, PngFramesShowABillboardAheadAndNothingOutsideTheCone) {
  const ge::Image ahead = Billboard("ahead", 0, 20);
  ASSERT_EQ(ahead.width, 480u);
  ASSERT_EQ(ahead.height, 272u);
  const uint8_t background = Red(ahead, 5, 5);
  EXPECT_GT(Red(ahead, 240, 136), background + 100);
  EXPECT_EQ(Red(ahead, 240 + 120, 136), background) << "well outside the billboard";

  const ge::Image outside = Billboard("outside", 50, 200);
  ASSERT_EQ(outside.width, 480u);
  for (uint32_t i = 0; i < outside.width * outside.height; ++i)
    ASSERT_EQ(outside.rgba[i * 4], background) << "pixel " << i;

  // 20 degrees to the right projects at x = 240 + tan(20) * 240 * 5 / 2.256
  // (the window is 2.256 across half the screen at the near distance 5).
  const ge::Image aside = Billboard("aside", 20, 10);
  ASSERT_EQ(aside.width, 480u);
  const int x = int(240.0f + std::tan(20.0f * 3.14159265f / 180.0f) * 240.0f * 5.0f / 2.256f);
  EXPECT_GT(Red(aside, x, 136), background + 100);
  EXPECT_EQ(Red(aside, 240, 136), background);
}

TEST(ParticleTool, APngThatCannotBeWrittenFailsTheRunAndLeavesNoFile) {
  // A file where the folder should be.
  const std::string blocker = testing::TempDir() + "png-blocker";
  std::ofstream(blocker) << "x";
  const std::string dir = blocker + "/inner";
  const auto run = RunScene("unwritable.scene", "at 0 create 118 0 0 100 scale=20 alpha=1 flags=0x802B\n",
                            "--frames 2 --png-at 1 " + dir);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("frame-1.png"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir + "/frame-1.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/frame-1.png.encoding"));
}

}  // namespace

namespace {

TEST(ParticleTool, AFloorQuadIsDrawnUnderTheParticles) {
  // The floor 20 below the eye reaches the bottom of the frame; the billboard
  // straight ahead, 50 across at 100, reaches down onto it.
  const ge::Image img = FrameOnePicture("floor",
                                        "floorquad 20 400 4080C0FF\n"
                                        "at 0 create 118 0 0 100 scale=50 alpha=1 flags=0x802B\n");
  ASSERT_EQ(img.width, 480u);
  ASSERT_EQ(img.height, 272u);
  const auto at = [&](int x, int y) { return &img.rgba[size_t(y * int(img.width) + x) * 4]; };
  EXPECT_EQ(at(20, 260)[0], 0x40);
  EXPECT_EQ(at(20, 260)[1], 0x80);
  EXPECT_EQ(at(20, 260)[2], 0xC0);
  EXPECT_EQ(at(240, 200)[0], 0xFF) << "the billboard over the floor";
  EXPECT_EQ(at(20, 20)[2], at(20, 20)[0]) << "grey above the floor";
}

TEST(ParticleTool, ABadFloorQuadLineIsRefused) {
  for (const char* line : {"floorquad 20 0 4080C0FF\n", "floorquad 20 10 4080C0\n", "floorquad 20 10 red\n"}) {
    const auto run = RunScene("badfloor.scene", line, "--frames 1");
    EXPECT_NE(run.status, 0) << line;
  }
}

}  // namespace
