// vosktool motion import from the outside: a glTF animation turning one joint
// a quarter turn over a second, played through the motion player on the model
// imported from the same file, turns it an eighth at half a second, also where
// the joint's channels are keyed at different times; one file per animation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "tests/common/RunCommand.h"
#include "tests/common/ScratchFolderTest.h"
#include "tests/tools/Base64.h"
#include "tools/writers/PackageWriter.h"
#include "vtg/VtgModel.h"

namespace {

namespace fs = std::filesystem;

testutil::CommandResult Tool(const std::string& args) {
  return testutil::RunCommand("env -u VOSK_HEAP_SIZE " + std::string(VOSKTOOL_PATH) + " " + args);
}

std::vector<uint8_t> Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// "Root" holds "Arm", which carries a triangle. Animation "turn" turns Arm about
// y from nothing to a quarter turn over one second; animation "wave" keys its
// rotation at 0 and 1 s and its translation at 0, 0.25 and 1 s.
std::string Source() {
  const float s = std::sqrt(0.5f);
  std::vector<float> data = {0, 0,     0, 1, 0, 0, 0, 1, 0,   // positions, 36 bytes
                             0, 1,                            // times 0 and 1, at 36
                             0, 0,     0, 1, 0, s, 0, s,      // rotations, at 44
                             0, 0.25f, 1,                     // times, at 76
                             0, 0,     0, 0, 2, 0, 0, 8, 0};  // translations, at 88
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
 "nodes": [{"name": "Root", "children": [1]}, {"name": "Arm", "mesh": 0}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
 "buffers": [{"byteLength": 124, "uri": "data:application/octet-stream;base64,)" +
         testutil::Base64(data) + R"("}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 8},
                 {"buffer": 0, "byteOffset": 44, "byteLength": 32}, {"buffer": 0, "byteOffset": 76, "byteLength": 12},
                 {"buffer": 0, "byteOffset": 88, "byteLength": 36}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
               {"bufferView": 1, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
               {"bufferView": 2, "componentType": 5126, "count": 2, "type": "VEC4"},
               {"bufferView": 3, "componentType": 5126, "count": 3, "type": "SCALAR", "min": [0], "max": [1]},
               {"bufferView": 4, "componentType": 5126, "count": 3, "type": "VEC3"}],
 "animations": [
   {"name": "turn", "samplers": [{"input": 1, "output": 2}], "channels": [{"sampler": 0, "target": {"node": 1, "path": "rotation"}}]},
   {"name": "wave", "samplers": [{"input": 1, "output": 2}, {"input": 3, "output": 4}],
    "channels": [{"sampler": 0, "target": {"node": 1, "path": "rotation"}},
                 {"sampler": 1, "target": {"node": 1, "path": "translation"}}]}]})";
}

// The rotation angle of a node matrix, in degrees.
float Degrees(const VtgMatrix& m) {
  const float trace = m.col[0].x + m.col[1].y + m.col[2].z;
  return std::acos(std::clamp((trace - 1) / 2, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

class MotionImport : public ScratchFolderTest {
 protected:
  MotionImport() : ScratchFolderTest("motionimport") {}
  void SetUp() override {
    ScratchFolderTest::SetUp();
    fs::create_directories(dir_ / "motions");
    std::ofstream(dir_ / "arm.gltf") << Source();
  }
};

TEST_F(MotionImport, QuarterTurnOverASecondIsAnEighthAtHalf) {
  const auto motions = Tool("motion import " + (dir_ / "arm.gltf").string() + " " + (dir_ / "motions").string());
  ASSERT_EQ(motions.status, 0) << motions.out;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "motions")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"turn.vtm", "wave.vtm"}));
  const auto model = Tool("model import " + (dir_ / "arm.gltf").string() + " " + (dir_ / "arm.vtr").string());
  ASSERT_EQ(model.status, 0) << model.out;

  std::vector<writers::PackageEntry> entries = {
      {writers::kPackModel, "arm.vtr", Read(dir_ / "arm.vtr"), {}},
      {writers::kPackMotion, "turn.vtm", Read(dir_ / "motions/turn.vtm"), {}},
      {writers::kPackMotion, "wave.vtm", Read(dir_ / "motions/wave.vtm"), {}},
  };
  const std::vector<uint8_t> bytes = writers::WritePackage(entries);
  std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
  std::memcpy(data.get(), bytes.data(), bytes.size());
  CMPackage package(data.get(), uint32_t(bytes.size()), nullptr, 1);
  auto* file = static_cast<VtgModelFile*>(CMPackage::FindData(&package, "arm.vtr"));
  ASSERT_NE(file, nullptr);
  const int arm = VtgModelFile__FindNodeIndex(file, "Arm");
  ASSERT_GE(arm, 0);

  const struct {
    uint32_t motion;
    float time, degrees;
    float y;  // the arm's translation in y (the source's 2 at 0.25 s is -2 once turned y-down)
  } cases[] = {
      {0, 0.0f, 0, 0}, {0, 0.5f, 45, 0}, {0, 1.0f, 90, 0}, {1, 0.25f, 22.5f, -2}, {1, 0.5f, 45, -4}, {1, 1.0f, 90, -8},
  };
  const char* list[] = {"turn.vtm", "wave.vtm", nullptr};
  CTMotionPlayer player;
  player.SetupFromList(file, &package, list);
  ASSERT_EQ(player.incomplete, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(list[c.motion]) + " at " + std::to_string(c.time));
    player.Play(c.motion, 0.0f);
    player.channels[player.current].time = c.time;
    player.EvaluatePose(player.current);
    const VtgMatrix& m = player.localMatrices[arm];
    EXPECT_NEAR(Degrees(m), c.degrees, 0.2f);
    EXPECT_NEAR(m.col[1].y, 1.0f, 1e-4f) << "the turn is about y";
    EXPECT_NEAR(m.col[3].y, c.y, 1e-4f);
  }
}

}  // namespace
