// vosktool event ids, run as a script author would: the listing of the id
// and kind conversion and its usage errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/MachineScale.h"
#include "tests/common/RunCommand.h"

namespace {

// Runs the built vosktool as a child process and checks its exit status and printed text, so the
// argument parsing and the messages are under test as well as the conversions. The first two tests
// need no files: one reads the whole id listing, the other walks bad command lines. The EventRun
// tests write a small script into a folder of their own, run it with a scenario number, a talk id
// or a saved variable block, and compare the variables printed or saved afterwards.
const std::string kTool = VOSKTOOL_PATH;

TEST(EventTool, ListsEveryIdAndTheSixExtraKinds) {
  auto r = testutil::RunCommand(kTool + " event ids");
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream in(r.out);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // This has to stop the test on a mismatch, because the loops below index lines without a bounds
  // check.
  ASSERT_EQ(lines.size(), 760u + 6u);
  for (int id = 0; id < 760; ++id) {
    int gotId = -1, back = -1;
    unsigned kind = 0;
    ASSERT_EQ(std::sscanf(lines[id].c_str(), "%d %u %d", &gotId, &kind, &back), 3) << lines[id];
    EXPECT_EQ(gotId, id);
    // Several ids can convert to one kind, and a kind converts back to a single id, so these do
    // not return to themselves: 21 and 137 both give kind 1, which goes back to 0, and 124 gives
    // kind 85, which goes back to 122.
    const bool shared = id == 21 || (id >= 123 && id <= 126) || id == 128 || id == 130 || id == 137;
    if (!shared) {
      EXPECT_EQ(back, id) << lines[id];
    }
  }
  const struct {
    int id;
    const char* line;
  } rows[] = {{9, "9 10 9"},       {21, "21 1 0"},   {22, "22 1073741833 22"}, {46, "46 124 46"},
              {124, "124 85 122"}, {137, "137 1 0"}, {759, "759 769 759"}};
  for (const auto& row : rows) EXPECT_EQ(lines[row.id], row.line);
  const char* extras[] = {"kind 73 -> 121", "kind 74 -> 121", "kind 79 -> 119",
                          "kind 86 -> 122", "kind 88 -> 127", "kind 90 -> 129"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[760 + i], extras[i]);
}

TEST(EventTool, HelpAndUsageErrors) {
  const struct {
    const char* args;
    int status;
    const char* says;
  } rows[] = {
      {"event --help", 0, "usage: vosktool event ids"},
      {"event", 2, "usage: vosktool event ids"},
      {"event names", 2, "usage: vosktool event ids"},
      {"event ids extra", 2, "usage: vosktool event ids"},
      {"event run", 2, "usage: vosktool event ids"},
      {"event run x.sc1 --scenario", 2, "usage:"},
      {"event run x.sc1 --scenario 1 --talk 2", 2, "usage:"},
      {"event run x.sc1 --steps -1", 2, "usage:"},
      {"event run x.sc1 --steps 2x", 2, "usage:"},
      {"event run /nonexistent/event.sc1", 1, "/nonexistent/event.sc1"},
      {"--help", 0, "event"},
  };
  // Status 2 stands for a command line that cannot be run and 1 for a script that cannot be
  // opened. Numbers must be whole and not negative, so "2x" and "-1" are usage errors, as is
  // giving both --scenario and --talk.
  for (const auto& row : rows) {
    auto r = testutil::RunCommand(kTool + " " + row.args);
    EXPECT_EQ(r.status, row.status) << row.args;
    EXPECT_NE(r.out.find(row.says), std::string::npos) << row.args << ": " << r.out;
  }
}

// A scenario as an author writes it: the header numbers are commands no
// script uses (FileSize above the text's length reads the whole text), entry 1
// counts up from n10, entry 3 keeps the id it was handed.
const char kScenario[] =
    "FileSize 00009999\n"
    "LabelNum 300\n"
    "\"top: the entries\"\n"
    "6 1 10\n"
    "6 3 30\n"
    "%n5 = 55\n"
    "10\n"
    "@10\n"
    "%n11 = %n10*2\n"
    "%b3 = 1\n"
    "%c9 = -7\n"
    "10\n"
    "@30\n"
    "%n13 = %n0\n"
    "10\n";

class EventRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    dir = ::testing::TempDir() + "event-run-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    Write(dir + "/event.sc1", kScenario);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The temporary stream closes at the end of the statement, so the bytes are on file before a
  // tool run reads them.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testutil::CommandResult Run(const std::string& args) {
    return testutil::RunCommand(kTool + " event run " + dir + "/event.sc1 " + args);
  }
  std::string dir;
};

TEST_F(EventRun, TheScenarioStartsEntryOneWithN10) {
  auto r = Run("--scenario 20 --steps 3");
  ASSERT_EQ(r.status, 0) << r.out;
  // The top of the script sets n5, then entry 1 doubles n10: 20 * 2 = 40. The exact match also
  // fixes that b3 and c9, though set by the entry, are not printed.
  EXPECT_EQ(r.out, "step 0 entry 1 n0 0\nn5=55\nn10=20\nn11=40\n");
}

TEST_F(EventRun, AnUnknownTalkIdStartsEntryThree) {
  auto r = Run("--talk 77");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "step 0 entry 3 n0 77\nn0=77\nn5=55\nn13=77\n");
}

TEST_F(EventRun, TheVariableBlockComesBackByteForByte) {
  ASSERT_EQ(Run("--scenario 3 --save " + dir + "/a.bin").status, 0);
  std::string a = Read(dir + "/a.bin");
  ASSERT_EQ(a.size(), 888u);
  // The n variables take two bytes apiece, so n10 starts at byte 20. The b and c variables take
  // one byte, from offsets 120 and 376, which puts b3 at 123 and c9 at 385.
  EXPECT_EQ(a[10 * 2], 3) << "n10, low byte first";
  EXPECT_EQ(a[11 * 2], 6);
  EXPECT_EQ(a[120 + 3], 1) << "b3";
  EXPECT_EQ(static_cast<int8_t>(a[376 + 9]), -7) << "c9";
  // No scenario number is passed here, so n11=6 in the output has to stem from the loaded block.
  auto r = Run("--load " + dir + "/a.bin --save " + dir + "/b.bin");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Read(dir + "/b.bin"), a);
  EXPECT_NE(r.out.find("n11=6"), std::string::npos) << r.out;
  Write(dir + "/short.bin", a.substr(0, 887));
  r = Run("--load " + dir + "/short.bin");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("887 bytes"), std::string::npos) << r.out;
}

TEST_F(EventRun, MalformedTextsEndCleanly) {
  const char* bodies[] = {
      "",
      "FileSize",
      "FileSize 00009999\nLabelNum 300\n@1\n5 1\n",             // a jump to itself, at the top
      "FileSize 00009999\nLabelNum 300\n6 1 1\n10\n@1\n3 1\n",  // calls without end
      "FileSize 00009999\nLabelNum 300\n11 1\n{\n}\n",
      "FileSize 00009999\nLabelNum 99999999999\n}\n}\n4\n{\n\"unclosed",
      "FileSize 00000010\nLabelNum 300\n%n1 = 5\n10\n",
  };
  for (const char* body : bodies) {
    // Replaces the script that SetUp wrote, as Run names that same path.
    Write(dir + "/event.sc1", body);
    auto start = std::chrono::steady_clock::now();
    auto r = Run("--scenario 1 --steps 30");
    EXPECT_EQ(r.status, 0) << body << ": " << r.out;
    // A text that loops or recurses must be stopped by the tool itself; the time limit is widened
    // on slow machines.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5) * testutil::MachineTimeScale()) << body;
  }
}

}  // namespace
