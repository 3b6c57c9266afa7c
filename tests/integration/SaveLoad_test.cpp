// A save loaded by the running game and saved again keeps its possessions:
// stored money the storehouse allows comes back whole, a value past every
// cap comes back clamped with one line, and nothing else is replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/RunCommand.h"

namespace {

namespace fs = std::filesystem;

std::string Field(const std::string& dump, const std::string& name) {
  const size_t at = ("\n" + dump).find("\n" + name + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 1;
  return dump.substr(from, dump.find('\n', from) - from);
}

TEST(SaveLoad, ThePossessionsSurviveALoadAndTheNextSave) {
  const fs::path dir = fs::temp_directory_path() / ("vosk-saveload-" + std::to_string(::getpid()));
  const std::string tool = VOSKTOOL_PATH, vosk = VOSK_BINARY;
  const struct Case {
    const char* stored;
    const char* restored;
    bool clampLine;  // whether the load names the clamped field
  } cases[] = {
      {"100", "100", false},        // the possessions' old cap
      {"500", "500", false},        // past it, within the storehouse's
      {"1000", "1000", false},      // the storehouse's cap at level 0
      {"1001", "1000", true},       // one past
      {"90000000", "1000", true},   // far past
  };
  std::string zeros;  // the other 168 techniques
  for (int i = 0; i < 168; ++i) zeros += " 0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    fs::remove_all(dir);
    fs::create_directories(dir / "ms");
    std::ofstream(dir / "s.txt") << "map = 0\nname = Keeper\nmoney = 5000\nstored_money = " << c.stored
                                 << "\nstore_level = 0\npouch.0 = 1 5 0\ntechniques = 3" << zeros << "\n";
    const std::string d = dir.string();
    auto r = testutil::RunCommand(tool + " save build " + d + "/s.txt " + d + "/s.bin && " + tool + " ms save " + d +
                                  "/ms 1 " + d + "/s.bin");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto run = testutil::RunCommand("cd " + d + " && " + vosk +
                                          " --headless --audio null --map 0 --ms ms --load-slot 1 --frames 100"
                                          " --save-at 90:2 --trace save -");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(" save load=-1\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("stored money") != std::string::npos, c.clampLine) << run.out;
    r = testutil::RunCommand(tool + " ms load " + d + "/ms 2 " + d + "/again.bin > /dev/null && " + tool +
                             " save dump " + d + "/again.bin");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Field(r.out, "money"), "5000");
    EXPECT_EQ(Field(r.out, "stored_money"), c.restored);
    EXPECT_EQ(Field(r.out, "pouch.0"), "1:5:0");
    EXPECT_EQ(Field(r.out, "techniques").substr(0, 5), "3,0,0");
  }
  fs::remove_all(dir);
}

}  // namespace
