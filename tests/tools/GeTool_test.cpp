// vosktool ge from the outside: a frame that vosk dumped replays to a PNG and
// disassembles, and bad input ends with a message and a non-zero exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/common/RunCommand.h"

namespace {

namespace fs = std::filesystem;

using Result = testutil::CommandResult;

// Drives vosktool's ge commands on a real dump: the game runs a few frames and writes one of them
// out, which the tool then renders to a PNG and lists as text. Bad arguments and bad files follow,
// and must leave no picture behind. Commands pass through this helper, which removes
// VOSK_HEAP_SIZE from the child's environment so a value set for the test run does not reach it.
Result Shell(const std::string& cmd) { return testutil::RunCommand("env -u VOSK_HEAP_SIZE " + cmd); }

TEST(GeTool, DumpedFrameReplaysAndDisassembles) {
  const fs::path dir = fs::temp_directory_path() / ("vosk-getool-" + std::to_string(::getpid()));
  fs::create_directories(dir / "host");
  const std::string tool = VOSKTOOL_PATH;
  // Five frames carry the run past frame 3, whose number appears in the dump's name padded to five
  // digits.
  Result game = Shell(std::string(VOSK_BINARY) + " --frames 5 --host " + (dir / "host").string() + " --ge-dump-at 3 " +
                    dir.string());
  ASSERT_EQ(game.status, 0) << game.out;
  const fs::path dump = dir / "frame00003.gedump";
  ASSERT_TRUE(fs::exists(dump)) << game.out;

  Result run = Shell(tool + " ge run " + dump.string() + " " + (dir / "out.png").string());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_GT(fs::file_size(dir / "out.png"), 100u);
  Result disasm = Shell(tool + " ge disasm " + dump.string());
  EXPECT_EQ(disasm.status, 0) << disasm.out;
  EXPECT_GT(std::count(disasm.out.begin(), disasm.out.end(), '\n'), 10) << disasm.out;

  std::FILE* junk = std::fopen((dir / "junk").c_str(), "wb");
  ASSERT_NE(junk, nullptr);
  std::fputs("not a frame dump", junk);
  std::fclose(junk);
  // Three different failures: no subcommand, a file with the wrong contents, and a file that does
  // not exist.
  for (const std::string& args : std::initializer_list<std::string>{"ge", "ge run " + (dir / "junk").string() + " " + (dir / "o.png").string(),
                                 "ge disasm " + (dir / "missing").string()}) {
    Result r = Shell(tool + " " + args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_FALSE(r.out.empty()) << args;
  }
  EXPECT_FALSE(fs::exists(dir / "o.png"));
  // A failed ASSERT returns before this line, which leaves the folder in place for inspection.
  fs::remove_all(dir);
}

}  // namespace
