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
                          "--screenshot-at", "--start-process", "--map", "--trace", "--no-memory-stick", "--draw-debug",
                          "--audio", "--save-answers", "--save-at", "--load-slot", "--pad-script"})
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
      {nullptr, "heap: total 19050496 bytes, used "},
      {"0x2000000", "heap: total 33554432 bytes, used "},
      {"12", "heap: total 19050496 bytes, used "},  // below the default: refused, not used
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

// --load-slot asks the save manager at start; an empty memory stick has no
// data (2), which fails the counted run with one line, as does a save the run
// ends before. Bad slots and answers are refused.
TEST(VoskProgram, TheSaveOptionsReachTheSaveManager) {
  namespace fs = std::filesystem;
  const fs::path ms = fs::temp_directory_path() / ("vosk-ms-" + std::to_string(::getpid()));
  fs::create_directories(ms);
  Result r = RunVosk("--frames 30 --ms " + ms.string() + " --load-slot 3 --trace save -");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(" save load=2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("vosk: --load-slot 3: the load failed (no data)\n"), std::string::npos) << r.out;
  r = RunVosk("--frames 30 --ms " + ms.string() + " --save-at 100:2");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("vosk: --save-at 100:2: the run ended before the save could be made\n"), std::string::npos)
      << r.out;
  for (const char* bad : {"--load-slot 5", "--save-at 0:3", "--save-at 10:7", "--save-at 10", "--save-answers maybe",
                          "--save-answers pick:../x"})
    EXPECT_EQ(RunVosk(std::string("--frames 2 ") + bad).status, 2) << bad;
  fs::remove_all(ms);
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
  std::string args =
      "--frames 6 --screenshot-at 2,4 --host " + (dir / "host").string() + " --dump-png " + (dir / "png").string();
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
                           "--widget notice:3x", "--widget caption:1 --start-process 4", "--audio", "--audio wav:",
                           "--audio loud"}) {
    Result r = RunVosk(args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_NE(r.out.find("vosk: "), std::string::npos) << args << ": " << r.out;
  }
}

// A counted run's sound goes to a WAV file: 44.1 kHz, 16-bit stereo, as
// long as the vblanks the run passed (two a frame, and the start-up's).
TEST(VoskProgram, ACountedRunRecordsItsSoundIntoAWavFile) {
  namespace fs = std::filesystem;
  const fs::path wav = fs::temp_directory_path() / ("vosk-audio-" + std::to_string(::getpid()) + ".wav");
  Result r = RunVosk("--frames 120 --audio wav:" + wav.string());
  EXPECT_EQ(r.status, 0) << r.out;
  std::FILE* f = std::fopen(wav.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char h[44] = {};
  EXPECT_EQ(std::fread(h, 1, 44, f), 44u);
  std::fclose(f);
  auto le32 = [&](int at) { return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | static_cast<uint32_t>(h[at + 3]) << 24; };
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "RIFF");
  EXPECT_EQ(le32(24), 44100u);
  EXPECT_EQ(le32(20), 1u | 2u << 16) << "PCM, two channels";
  EXPECT_EQ(le32(32) >> 16, 16u);
  EXPECT_EQ(le32(40) + 44, fs::file_size(wav));
  const double seconds = le32(40) / 4.0 / 44100.0;
  EXPECT_GE(seconds, 240 * 1001.0 / 60000.0);
  EXPECT_LT(seconds, 6.0);
  fs::remove(wav);
  EXPECT_EQ(RunVosk("--frames 5 --audio null").status, 0);
}

// Without an audio device SDL2 gives way to the null sink, said in one line.
TEST(VoskProgram, NoAudioDeviceMeansTheNullSinkAndOneMessage) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Result r = RunVosk("--frames 5 --audio sdl");
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(r.status, 0) << r.out;
  size_t lines = 0;
  for (size_t at = 0; (at = r.out.find("\n", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(r.out.rfind("audio: ", 0), 0u) << "the message comes first";
  lines -= 2;  // the frame count and the hash
  EXPECT_EQ(lines, 1u) << r.out;
  EXPECT_NE(r.out.find("no SDL2 audio device"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sound goes to the null sink"), std::string::npos) << r.out;
}

TEST(VoskProgram, AnUnknownTraceTopicNamesTheKnownOnes) {
  Result r = RunVosk("--trace process,weather - --frames 2");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("unknown trace topic 'weather' (known topics: process, save, camera, sound, field, objects, actors, status, player, hud, adhoc, enemies, spawns)"), std::string::npos) << r.out;
}

}  // namespace
