// The program ended by SIGINT, SIGTERM and SIGHUP: the exit callback's tear-down
// writes a --record key file, the exit code is 128 + the signal, and a
// counted run cut short says so instead of printing a frame hash.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/SpawnProgram.h"

namespace fs = std::filesystem;

namespace {

// True once a file with this extension has appeared in dir.
bool Appeared(const fs::path& dir, const char* extension, double limit) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == extension) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ExitSignals, EndTheRunThroughTheTearDownWithTheSignalsExitCode) {
  const fs::path root = fs::path(::testing::TempDir()) / ("signals-" + std::to_string(::getpid()));
  struct Case {
    const char* name;
    bool counted;              // --frames 100000, else real time
    std::vector<int> signals;  // sent one straight after the other
    int status;
    const char* message;  // null: none asked for (a second signal ends at once)
  } cases[] = {
      {"SIGINT in a counted run", true, {SIGINT}, 130, "vosk: interrupted by SIGINT in frame "},
      {"SIGTERM in a counted run", true, {SIGTERM}, 143, "vosk: interrupted by SIGTERM in frame "},
      {"SIGHUP in a counted run", true, {SIGHUP}, 129, "vosk: interrupted by SIGHUP in frame "},
      {"SIGINT in a real-time run", false, {SIGINT}, 130, "vosk: interrupted by SIGINT\n"},
      {"SIGINT twice", true, {SIGINT, SIGINT}, 130, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root / "host");
    std::vector<std::string> argv = {VOSK_BINARY,
                                     "--headless",
                                     "--record",
                                     "keys.rec",
                                     "--screenshot-at",
                                     "5",
                                     "--host",
                                     (root / "host").string(),
                                     "--ms",
                                     (root / "ms").string()};
    if (c.counted) argv.insert(argv.end(), {"--frames", "100000"});
    testutil::Spawned run(argv, (root / "run").string());
    ASSERT_TRUE(run.Started());
    // The screenshot of frame 5 shows that the game loop, and so the exit
    // callback, is running.
    ASSERT_TRUE(Appeared(root / "host", ".bmp", /*limit=*/20));
    for (int s : c.signals) run.Signal(s);
    testutil::Ended e = run.Wait(/*limit=*/20);
    EXPECT_FALSE(e.hung);
    EXPECT_EQ(e.status, c.status) << "signal " << e.signal << "\n" << e.err;
    EXPECT_LT(e.seconds, 25.0);
    EXPECT_EQ(e.out.find("frame hash"), std::string::npos) << e.out;
    if (!c.message) continue;
    EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
    const fs::path keys = root / "host/keys.rec";
    EXPECT_TRUE(fs::exists(keys)) << "the recording is lost";
    if (fs::exists(keys)) {
      EXPECT_GT(fs::file_size(keys), 0u);
    }
  }
  fs::remove_all(root);
}

}  // namespace
