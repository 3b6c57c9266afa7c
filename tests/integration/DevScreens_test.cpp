// The menu and development processes from the outside: each runs 150 frames
// on the sample disc from --start-process and shows something; a pad press
// changes the viewer menu and the message test, and --draw-debug adds the
// debug overlays of processes 6 and 7.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"

namespace fs = std::filesystem;

namespace {

class DevScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = fs::path(::testing::TempDir()) / ("devscreens-" + std::to_string(getpid()));
    fs::remove_all(host_);
    fs::create_directories(host_ / "ms");
  }
  void TearDown() override { fs::remove_all(host_); }

  // The last frame of a run (frame 150) as BMP bytes; empty when the run
  // failed.
  std::vector<uint8_t> Run(int id, const std::string& extra = "") {
    for (const auto& e : fs::directory_iterator(host_))
      if (e.path().extension() == ".bmp") fs::remove(e.path());
    testutil::CommandResult r = testutil::RunCommand(
        std::string(VOSK_BINARY) + " --headless --frames 150 --screenshot-at 150 --host " + host_.string() + " --ms " +
        (host_ / "ms").string() + " --start-process " + std::to_string(id) + " " + extra);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("missing"), std::string::npos) << r.out;
    for (const auto& e : fs::directory_iterator(host_))
      if (e.path().extension() == ".bmp") {
        std::ifstream in(e.path(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
      }
    ADD_FAILURE() << "no screenshot";
    return {};
  }
  // Key file of button runs {repeat, buttons} (each lasting repeat + 1 frames).
  void WriteKeys(const std::vector<std::pair<uint16_t, uint16_t>>& runs) {
    std::vector<uint8_t> out;
    auto put16 = [&](uint16_t v) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(static_cast<uint16_t>(runs.size()));
    put16(0);
    for (auto [repeat, buttons] : runs) put16(repeat), put16(buttons);
    for (int stick = 0; stick < 2; ++stick) put16(0), put16(0);
    std::ofstream(host_ / "keys.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  }
  static bool Uniform(const std::vector<uint8_t>& bmp) {
    for (size_t i = 57; i < bmp.size(); ++i)
      if (bmp[i] != bmp[54 + (i - 54) % 3]) return false;
    return true;
  }

  fs::path host_;
};

TEST_F(DevScreens, EachProcessRunsAndShowsSomething) {
  for (int id : {1, 6, 22, 24}) {
    SCOPED_TRACE(id);
    std::vector<uint8_t> shot = Run(id);
    ASSERT_GT(shot.size(), 54u);
    EXPECT_FALSE(Uniform(shot));
  }
  // The simple process draws nothing but its debug overlay.
  EXPECT_TRUE(Uniform(Run(7)));
  EXPECT_FALSE(Uniform(Run(7, "--draw-debug")));
}

TEST_F(DevScreens, APadPressChangesTheViewerMenuAndTheMessageTest) {
  // Down on frame 60: the viewer menu's cursor moves; triangle on frame 60:
  // the message test shows the next group.
  for (auto [id, button] : {std::pair{22, 0x0002}, std::pair{1, 0x0080}}) {
    SCOPED_TRACE(id);
    std::vector<uint8_t> still = Run(id);
    WriteKeys({{58, 0}, {0, static_cast<uint16_t>(button)}, {1000, 0}});
    std::vector<uint8_t> pressed = Run(id, "--replay keys.bin");
    ASSERT_FALSE(still.empty());
    EXPECT_NE(still, pressed);
  }
}

TEST_F(DevScreens, DrawDebugAddsTheOverlaysOfSixAndSeven) {
  for (int id : {6, 7}) {
    SCOPED_TRACE(id);
    std::vector<uint8_t> plain = Run(id);
    std::vector<uint8_t> debug = Run(id, "--draw-debug");
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(plain, debug);
  }
}

}  // namespace
