// --pad-script: the script's lines, its steps, and its exits from outside.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "boot/PadScript.h"
#include "core/CMPadMng.h"
#include "tests/common/RunCommand.h"

namespace {

using padscript::Command;

// Checks pad scripts at three levels: text parsed into commands, commands played step by step, and
// the built program run on script files. The first two call the parser and player in this process,
// with a lambda standing in for the game's probes. The last sees only exit status and output.
TEST(PadScript, LinesAndTheirFaults) {
  std::vector<Command> c;
  std::string error;
  ASSERT_TRUE(padscript::Parse("# drive\npress confirm\nhold left+l 3  # both\nidle 4\n\nwait pairs 30 60\nquit\n", &c,
                               &error))
      << error;
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].kind, Command::kPress);
  EXPECT_EQ(c[0].buttons, kPadConfirm);
  EXPECT_EQ(c[0].steps, 1);
  EXPECT_EQ(c[1].buttons, static_cast<uint32_t>(kPadLeft | kPadL));
  EXPECT_EQ(c[1].steps, 3);
  EXPECT_EQ(c[3].probe, "pairs");
  EXPECT_EQ(c[3].steps, 60);
  EXPECT_EQ(c[3].line, 6);
  const struct {
    const char* text;
    const char* error;
  } bad[] = {{"press jump", "1: unknown buttons"},  {"hold up", "1: hold needs"},
             {"idle", "1: idle needs"},             {"idle -2", "1: idle needs"},
             {"\nwait weather 1", "2: unknown probe weather"}, {"wait group", "1: wait needs"},
             {"dance", "1: unknown command dance"}, {"quit now", "1: quit takes"}};
  for (const auto& b : bad) {
    EXPECT_FALSE(padscript::Parse(b.text, &c, &error)) << b.text;
    // rfind at position 0 is a prefix test, so the rest of the message may change freely.
    EXPECT_EQ(error.rfind(b.error, 0), 0u) << b.text << ": " << error;
  }
}

// press N: down for N steps, then up for one; a wait that holds plays the
// next command in the same step; wait on pairs is reached at or above.
TEST(PadScript, StepsAsTheLinesSay) {
  std::vector<Command> c;
  std::string error;
  ASSERT_TRUE(padscript::Parse("press confirm 2\nwait pairs 5 3\nhold up 2\nquit", &c, &error));
  padscript::Player p(c);
  int pairs = 0;
  const padscript::ProbeFn probe = [&](const std::string&) { return std::to_string(pairs); };
  std::string steps;
  for (int i = 0; i < 9; ++i) {
    uint32_t b = 0;
    const auto v = p.Step(probe, &b);
    // Set after the step, so step 5 is the first to see 7. The wait fails in steps 3 and 4, then
    // holds on its third look, within its limit of 3.
    if (i == 4) pairs = 7;
    // The verdict is tested before the buttons; the second Q shows that quit repeats once reached.
    steps += v == padscript::Player::Verdict::kQuit ? "Q" : b == kPadConfirm ? "c" : b == kPadUp ? "u" : ".";
  }
  EXPECT_EQ(steps, "cc...uuQQ");
  // The probe now answers 7 to every name, so group never becomes 9: two steps run, the third
  // reports the timeout.
  ASSERT_TRUE(padscript::Parse("wait group 9 2", &c, &error));
  padscript::Player late(c);
  uint32_t b = 0;
  EXPECT_EQ(late.Step(probe, &b), padscript::Player::Verdict::kRunning);
  EXPECT_EQ(late.Step(probe, &b), padscript::Player::Verdict::kRunning);
  EXPECT_EQ(late.Step(probe, &b), padscript::Player::Verdict::kWaitRanOut);
  EXPECT_TRUE(padscript::Holds("pairs", "31", "30"));
  // Other probes need an exact match; at-or-above would accept 10 for 1.
  EXPECT_FALSE(padscript::Holds("group", "10", "1"));
}

TEST(PadScript, FromOutside) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vosk-pad-script-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto write = [&](const char* name, const char* text) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is used.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  const std::string vosk = std::string(VOSK_BINARY) + " --headless --audio null ";
  const struct {
    const char* what;
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"unreadable", "--pad-script " + (dir / "none.txt").string(), 2, "--pad-script cannot read"},
      {"a bad line", "--pad-script " + write("bad.txt", "idle 3\npress jump\n"), 2, "bad.txt:2: unknown buttons"},
      {"a wait runs out", "--start-process 24 --pad-script " + write("wait.txt", "idle 2\nwait group 5 20\n"), 3,
       "wait.txt:2: wait group 5 ran out after 20 steps"},
      {"quit", "--start-process 24 --pad-script " + write("quit.txt", "wait process 24\nidle 30\nquit\n"), 0, ""},
  };
  for (const auto& c : cases) {
    const testutil::CommandResult r = testutil::RunCommand(vosk + c.args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
    // An empty text is found at position 0, so the quit case rests on its status alone.
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
  }
  fs::remove_all(dir);
}

}  // namespace
