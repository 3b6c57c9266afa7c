// --gimmick from the outside: on map 0 the gimmick maker makes each asked
// gimmick on the field's first step and the objects trace shows it, except a
// breakable asked for next to player 1, which the maker skips as it does for
// a script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "field/DevDrops.h"
#include "tests/common/RunCommand.h"

namespace fs = std::filesystem;

namespace {

TEST(DevGimmick, MadeOnTheFirstStepAndTraced) {
  const fs::path host = fs::path(::testing::TempDir()) / ("devgimmick-" + std::to_string(getpid()));
  fs::remove_all(host);
  fs::create_directories(host);
  const fs::path trace = host / "objects.txt";
  // Map 0's entry point is (70.57, -0.16, 526.71): the last pot stands on it.
  const testutil::CommandResult r = testutil::RunCommand(
      std::string(VOSK_BINARY) + " --disc " + VOSK_SAMPLE_DISC_FOLDER + " --host " + host.string() +
      " --headless --frames 40 --map 0 --gimmick 660@100,-10,500 --gimmick 707@40,-8,320 --gimmick 697@0,0,0"
      " --gimmick 765@1,2,3 --gimmick 667@70.57,-0.16,526.71 --trace objects " +
      trace.string());
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  const std::string lines = text.str();
  struct Case {
    const char* seen;
    bool made;
  };
  const Case cases[] = {
      {"kind=breakable pos=100.00,-10.00,500.00", true},
      {"kind=chest pos=40.00,", true},
      {"kind=seal pos=0.00,0.00,0.00", true},
      {"kind=crack pos=0.00,0.00,0.00", true},  // the seal's crack, made on its first step
      {"pos=70.57,", false},
  };
  for (const Case& c : cases) EXPECT_EQ(lines.find(c.seen) != std::string::npos, c.made) << c.seen << "\n" << lines;
  fs::remove_all(host);
}

TEST(DevGimmick, ParsesIdAndPoint) {
  struct Case {
    const char* text;
    bool ok;
    int32_t id;
    float z;
  };
  const Case cases[] = {
      {"660@1,2,3", true, 660, 3.0f},  {"0@0,0,-4.5", true, 0, -4.5f},  {"65535@1,1,1", true, 65535, 1.0f},
      {"65536@1,1,1", false, 0, 0.0f}, {"-1@1,1,1", false, 0, 0.0f},    {"660@1,2", false, 0, 0.0f},
      {"660@1,2,3,4", false, 0, 0.0f}, {"660@1,nan,3", false, 0, 0.0f}, {"660", false, 0, 0.0f},
      {"@1,2,3", false, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    field::DevGimmick g;
    ASSERT_EQ(field::ParseDevGimmick(c.text, &g), c.ok);
    if (c.ok) {
      EXPECT_EQ(g.id, c.id);
      EXPECT_EQ(g.at.z, c.z);
      EXPECT_EQ(g.at.w, 1.0f);
    }
  }
}

}  // namespace
