// vosktool collision probe from the outside: a room written as OBJ, imported
// with --up none, probed where the ground, its attribute and the nearness of
// the wall are known from the room's layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tests/common/RunCommand.h"
#include "tests/common/ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;

testutil::CommandResult Tool(const std::string& args) {
  return testutil::RunCommand("env -u VOSK_HEAP_SIZE " + std::string(VOSKTOOL_PATH) + " " + args);
}

// Ground (y 0) for x -20..0, water (y 2) for x 0..10, z -10..10; a wall at
// x 10 facing +x from y -20 to 2; a ceiling piece "deco" at y -30 that maps
// to no attribute, so the queries never see it.
const char kObj[] =
    "mtllib p.mtl\n"
    "v -20 0 -10\nv 0 0 -10\nv 0 0 10\nv -20 0 10\n"
    "v 0 2 -10\nv 10 2 -10\nv 10 2 10\nv 0 2 10\n"
    "v 10 -20 -10\nv 10 -20 10\nv 10 2 10\nv 10 2 -10\n"
    "v -20 -30 -10\nv -10 -30 -10\nv -10 -30 10\n"
    "usemtl TH_GROUND\nf 1 2 3\nf 1 3 4\n"
    "usemtl TH_WATER\nf 5 6 7\nf 5 7 8\n"
    "usemtl TH_WALL\nf 12 11 10\nf 12 10 9\n"
    "usemtl deco\nf 13 14 15\n";

class CollisionProbe : public ScratchFolderTest {
 protected:
  CollisionProbe() : ScratchFolderTest("collisionprobe") {}
  void SetUp() override {
    ScratchFolderTest::SetUp();
    std::ofstream(dir_ / "p.mtl") << "newmtl TH_GROUND\nnewmtl TH_WATER\nnewmtl TH_WALL\nnewmtl deco\n";
    std::ofstream(dir_ / "p.obj") << kObj;
    vtc_ = (dir_ / "p.vtc").string();
    const auto r = Tool("collision import " + (dir_ / "p.obj").string() + " " + vtc_ + " --up none");
    ASSERT_EQ(r.status, 0) << r.out;
  }
  std::string Probe(float x, float y, float z) {
    std::ostringstream args;
    args << "collision probe " << vtc_ << " " << x << " " << y << " " << z;
    const auto r = Tool(args.str());
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  }
  std::string vtc_;
};

const char kNames[] = "name 0 TH_GROUND -> 0\nname 1 TH_WATER -> 4\nname 2 TH_WALL -> 6\nname 3 deco -> -1\n";

TEST_F(CollisionProbe, PrintsNamesGroundAndWalls) {
  const struct {
    float x, y, z;
    const char* want;
  } cases[] = {
      {-5, -10, 0, "ground 0.00000 TH_GROUND\nwalls 0\n"},
      {5, -3, 0, "ground 2.00000 TH_WATER\nwalls 0\n"},
      {12, -3, 0, "ground none\nwalls 1\n"},
      {-15, -35, 0, "ground 0.00000 TH_GROUND\nwalls 0\n"},  // "deco" is no attribute
      {5, 5, 0, "ground none\nwalls 0\n"},                   // below the floors
  };
  for (const auto& c : cases) EXPECT_EQ(Probe(c.x, c.y, c.z), std::string(kNames) + c.want) << c.x;
}

TEST_F(CollisionProbe, AgreesWithTheLayoutAtRandomPoints) {
  std::mt19937 rng(43);
  std::uniform_real_distribution<float> x(-19, 19), y(-18, -5), z(-9, 9);
  for (int i = 0; i < 60; i++) {
    const float px = x(rng), py = y(rng), pz = z(rng);
    if (std::abs(px) < 0.5f || std::abs(px - 10) < 0.5f || std::abs(px - 14.5f) < 0.5f) continue;
    std::string ground = "ground none";
    if (px < 0)
      ground = "ground 0.00000 TH_GROUND";
    else if (px < 10)
      ground = "ground 2.00000 TH_WATER";
    const std::string out = Probe(px, py, pz);
    EXPECT_NE(out.find(ground + "\n"), std::string::npos) << px << " " << py << " " << pz << "\n" << out;
    const bool nearWall = px > 10 && px < 14.5f;
    EXPECT_EQ(out.find("walls 0\n") == std::string::npos, nearWall) << px << " " << py << " " << pz << "\n" << out;
  }
}

TEST_F(CollisionProbe, RefusesBadInput) {
  EXPECT_EQ(Tool("collision probe " + vtc_ + " 1 2").status, 2);
  EXPECT_EQ(Tool("collision probe " + vtc_ + " 1 2 x").status, 2);
  EXPECT_EQ(Tool("collision probe " + (dir_ / "p.obj").string() + " 1 2 3").status, 1);
  EXPECT_EQ(Tool("collision probe " + (dir_ / "missing.vtc").string() + " 1 2 3").status, 1);
}

}  // namespace
