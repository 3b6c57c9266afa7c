// The vosk program from the outside: --help, headless runs with their
// screenshots and frame dumps, and bad options.
#include <gtest/gtest.h>


#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/RunCommand.h"

namespace {

using Result = testutil::CommandResult;

Result RunVosk(const std::string& args) { return testutil::RunCommand(std::string(VOSK_BINARY) + " " + args); }

TEST(VoskProgram, HelpListsTheOptions) {
  Result r = RunVosk("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* opt : {"--help", "--frames", "--disc", "--host", "--ms", "--record", "--replay", "--ge-dump-at",
                          "--screenshot-at", "--start-process", "--map", "--trace", "--no-memory-stick", "--draw-debug"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  EXPECT_NE(r.out.find("a bare name (keys.bin) is a file in the\nhost0: folder"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("see \"Controls\" in README.md"), std::string::npos) << r.out;
  // The widget screen and the forms of its widgets.
  for (const char* form : {"--widget NAME[:ARGS]", "caption:ID[:in|out:FRAMES]", "guide:ID,ID,...", "prompt", "notice:",
                           "navimap"})
    EXPECT_NE(r.out.find(form), std::string::npos) << form;
}

TEST(VoskProgram, VersionPrintsTheHeapItSetUp) {
  const struct {
    const char* heapSize;  // VOSK_HEAP_SIZE, null for none
    const char* expected;
  } cases[] = {
      {nullptr, "heap: total 19050496 bytes, used 0"},
      {"0x2000000", "heap: total 33554432 bytes, used 0"},
      {"12", "heap: total 19050496 bytes, used 0"},  // below the default: refused, not used
  };
  for (const auto& c : cases) {
    if (c.heapSize)
      setenv("VOSK_HEAP_SIZE", c.heapSize, 1);
    else
      unsetenv("VOSK_HEAP_SIZE");
    Result r = RunVosk("--version");
    unsetenv("VOSK_HEAP_SIZE");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(("\n" + r.out).find("\nvosk "), std::string::npos) << "a version line";
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
  }
}

TEST(VoskProgram, RunsThreeHundredFramesHeadlessAndReportsThem) {
  Result r = RunVosk("--frames 300");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("frames: 300 in "), std::string::npos) << r.out;
}

// Headless output: the screenshots asked for land in host0: as 24-bit BMPs,
// and every flipped frame becomes a PNG.
TEST(VoskProgram, ScreenshotsAndFrameDumpsOfAHeadlessRun) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("vosk-shots-" + std::to_string(::getpid()));
  fs::create_directories(dir / "host");
  fs::create_directories(dir / "png");
  std::string args = "--frames 6 --screenshot-at 2,4 --host " + (dir / "host").string() + " --dump-png " +
                     (dir / "png").string();
  Result r = RunVosk(args);
  EXPECT_EQ(r.status, 0) << r.out;
  int shots = 0;
  for (const auto& e : fs::directory_iterator(dir / "host")) {
    EXPECT_EQ(e.path().extension(), ".bmp") << e.path();
    EXPECT_EQ(e.path().filename().string().rfind("vosk", 0), 0u) << e.path();
    EXPECT_EQ(fs::file_size(e.path()), 391734u) << e.path();
    ++shots;
  }
  EXPECT_EQ(shots, 2);
  for (int i = 1; i <= 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.png", i);
    EXPECT_TRUE(fs::exists(dir / "png" / name)) << name;
  }
  fs::remove_all(dir);
}

// A replay that cannot be read ends with exit 2 before the first frame (no
// frame count printed) instead of playing on the live pad; a recording that
// cannot be written makes the run fail at its end.
TEST(VoskProgram, UnusablePadFilesFail) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("vosk-keys-" + std::to_string(::getpid()));
  fs::create_directories(dir / "host");
  const std::string host = " --host " + (dir / "host").string();
  const struct {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"--replay missing.bin", 2, "cannot read the replay file missing.bin (no such file) in the host0: folder"},
      {"--replay " + (dir / "missing.bin").string(), 2, "(no such file)"},
      {"--replay ./no-such-folder/keys.bin", 2, "cannot read the replay file ./no-such-folder/keys.bin"},
      {"--replay " + dir.string(), 2, "(a folder)"},
      {"--record " + (dir / "no-such-folder" / "keys.bin").string(), 1, "was not written"},
  };
  for (const auto& c : cases) {
    Result r = RunVosk(c.args + host + " --frames 3");
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
    EXPECT_EQ(r.out.find("frames: ") != std::string::npos, c.status == 1) << c.args << ": " << r.out;
  }
  // The same file by an absolute path, recorded and then replayed.
  const std::string keys = (dir / "keys.bin").string();
  Result rec = RunVosk("--record " + keys + host + " --frames 3");
  EXPECT_EQ(rec.status, 0) << rec.out;
  EXPECT_EQ(fs::file_size(keys), 24u) << "three idle frames: one run per stream";
  Result play = RunVosk("--replay " + keys + host + " --frames 3");
  EXPECT_EQ(play.status, 0) << play.out;
  fs::remove_all(dir);
}

TEST(VoskProgram, BadOptionsFailWithAMessage) {
  for (const char* args : {"--bogus", "--frames", "--frames x", "--frames 0", "--ge-dump-at 3", "--start-process 0",
                           "--start-process 35", "--start-process 4:", "--start-process 4:x", "--trace process", "--widget",
                           "--widget clock", "--widget caption", "--widget caption:37", "--widget caption:1:up:4",
                           "--widget caption:1:in", "--widget guide:", "--widget guide:0,,1", "--widget prompt:2",
                           "--widget notice:3x", "--widget caption:1 --start-process 4"}) {
    Result r = RunVosk(args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_NE(r.out.find("vosk: "), std::string::npos) << args << ": " << r.out;
  }
}

TEST(VoskProgram, AnUnknownTraceTopicNamesTheKnownOnes) {
  Result r = RunVosk("--trace process,weather - --frames 2");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("unknown trace topic 'weather' (known topics: process,field)"), std::string::npos) << r.out;
}

}  // namespace
