// Key recordings from text: the bytes laid by hand, the game's own key player
// replaying what the text says, the text form read back, and the faults named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/CMPadMng.h"
#include "tests/common/RunCommand.h"
#include "tests/common/ScratchFolderTest.h"
#include "tools/writers/KeyText.h"

namespace fs = std::filesystem;

namespace {

using writers::KeyStreams;

// Checks the text form of key recordings against their binary form from several sides. Text is
// parsed into three streams of runs, for the buttons and the two stick axes, laid out as bytes,
// and compared with bytes written by hand, with what the game's CMPadPlayer replays, and with the
// text made from those bytes again. Damaged text and files must be refused with a stated reason.
// The KeyTool tests repeat this through the vosktool command line, and the last one holds the tool
// and the game to the same verdict.
const char kWalk[] =
    "# a short walk\n"
    "3-4 START\n"
    "\n"
    "6-7 up right stick 255 0   # lower case is fine\n";

// kWalk laid by hand: per stream a u32 run count, then {u16 repeat, u16 value}.
// clang-format off
const std::vector<uint8_t> kWalkBytes = {
    5, 0, 0, 0,        // buttons: 5 runs
    1, 0, 0, 0,        //   frames 1-2 nothing
    1, 0, 0, 0x20,     //   frames 3-4 START
    0, 0, 0, 0,        //   frame 5 nothing
    1, 0, 0x0C, 0,     //   frames 6-7 RIGHT UP
    0, 0, 0, 0,        //   then nothing for good
    3, 0, 0, 0,        // stick x: 3 runs
    4, 0, 0, 0,        //   frames 1-5 centre
    1, 0, 0x7F, 0,     //   frames 6-7 at 255 (+127)
    0, 0, 0, 0,        //   centre for good
    3, 0, 0, 0,        // stick y: 3 runs
    4, 0, 0, 0,
    1, 0, 0x80, 0,     //   frames 6-7 at 0 (-128)
    0, 0, 0, 0,
};
// clang-format on

KeyStreams Parse(const std::string& text) {
  // A parse failure is recorded but does not stop the caller, which then goes on with whatever was
  // filled in.
  KeyStreams keys;
  std::string error;
  EXPECT_TRUE(writers::ParseKeyText(text, &keys, &error)) << error;
  return keys;
}

// A stored repeat is one less than the frames it covers, so START over frames 3-4 is laid as 1.
// Stick positions are stored less 128: 255 becomes 127 (0x7F) and 0 becomes -128 (0x80).
TEST(KeyText, BuildsTheHandLaidBytes) { EXPECT_EQ(writers::KeyFileImage(Parse(kWalk)), kWalkBytes); }

TEST(KeyText, TheGamesPlayerReplaysWhatTheTextSays) {
  const std::vector<uint8_t> bytes =
      writers::KeyFileImage(Parse("2-3 CONFIRM\n"
                                  "5 L R SELECT\n"
                                  "8-10 stick 0 200\n"
                                  "12- LEFT\n"));
  auto player = std::make_unique<CMPadPlayer>(bytes.data(), bytes.size());
  // Text frames count from 1, so want[0] is frame 1. Buttons held together are or-ed: L 0x100, R
  // 0x400 and SELECT 0x1000 give 0x1500. Stick 0 200 reads as -128 and 72. The open range "12-"
  // still holds LEFT on frame 14, the last one checked.
  struct Frame {
    uint16_t buttons;
    int8_t x, y;
  } want[] = {{0, 0, 0},     {0x40, 0, 0},  {0x40, 0, 0},  {0, 0, 0}, {0x1500, 0, 0}, {0, 0, 0}, {0, 0, 0},
              {0, -128, 72}, {0, -128, 72}, {0, -128, 72}, {0, 0, 0}, {1, 0, 0},      {1, 0, 0}, {1, 0, 0}};
  for (size_t f = 0; f < std::size(want); ++f) {
    // One Update moves the player on by one frame, and the first one yields frame 1, so it comes
    // before the comparisons.
    player->Update();
    EXPECT_EQ(player->buttons.current, want[f].buttons) << "frame " << f + 1;
    EXPECT_EQ(player->stickX, want[f].x) << "frame " << f + 1;
    EXPECT_EQ(player->stickY, want[f].y) << "frame " << f + 1;
  }
}

TEST(KeyText, LongRunsSplitAtTheRepeatLimitAndReadBackWhole) {
  // 70000 frames: one run of 65536 frames and one of the remaining 4464.
  const KeyStreams keys = Parse("1-70000 L\n70001-70002 L R\n");
  // The repeat is 16 bits wide, so a run holds at most 65535 + 1 = 65536 frames. The rest, 70000 -
  // 65536 = 4464, is stored as 4463. The closing {0, 0} releases the buttons.
  const std::vector<writers::KeyRun> want = {{65535, 0x100}, {4463, 0x100}, {1, 0x500}, {0, 0}};
  EXPECT_EQ(keys.streams[writers::kKeyButtons], want);
  // A text that never mentions the stick gives its axes no runs at all, not a run at centre.
  EXPECT_TRUE(keys.streams[writers::kKeyStickX].empty());
  // Writing the text joins neighbouring runs of equal value, so the split does not show.
  EXPECT_EQ(writers::KeyText(keys), "1-70000 L\n70001-70002 L R\n");
}

TEST(KeyText, TextFormReadsBackToTheSameRuns) {
  // The second text mixes a raw hex button mask with a name. In the third, 128 is the centre of
  // the x axis, so only y leaves its rest position.
  const char* texts[] = {
      kWalk,
      "1 UP\n2 DOWN\n3 0x4000 START\n",
      "10-20 stick 128 0\n21- stick 128 0 CONFIRM\n",  // the stick alone, then an open end
      "",
  };
  for (const char* text : texts) {
    const KeyStreams keys = Parse(text);
    const std::vector<uint8_t> bytes = writers::KeyFileImage(keys);
    KeyStreams back;
    std::string error;
    ASSERT_TRUE(writers::ReadKeyFile(bytes.data(), bytes.size(), &back, &error)) << error;
    const KeyStreams again = Parse(writers::KeyText(back));
    // Runs are compared, not text, because comments, letter case and button order are not kept on
    // the way through the bytes.
    for (int s = 0; s < writers::kKeyStreamCount; ++s) EXPECT_EQ(again.streams[s], keys.streams[s]) << text;
  }
}

TEST(KeyText, MalformedTextNamesTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"0 START\n", "line 1: '0' is not a frame"},
      {"5 START\n3 UP\n", "line 2: frame 3 comes after frame 5"},
      {"5-9 START\n\n9 UP\n", "line 3: frame 9 comes after frame 9"},
      {"9-5 UP\n", "line 1: '9-5' is not a range"},
      {"5 JUMP\n", "line 1: unknown button 'JUMP'"},
      {"5 stick 256 0\n", "line 1: stick needs X Y"},
      {"5 stick 1\n", "line 1: stick needs X Y"},
      {"5 stick 1 2 stick 3 4\n", "line 1: the stick is given twice"},
      {"5- UP\n9 DOWN\n", "line 2: nothing may follow a range open to the end"},
      {"UP 5\n", "line 1: 'UP' is not a frame"},
      {"99999999999 UP\n", "line 1: '99999999999' is not a frame"},
  };
  for (const Case& c : cases) {
    KeyStreams keys;
    std::string error;
    EXPECT_FALSE(writers::ParseKeyText(c.text, &keys, &error)) << c.text;
    // rfind from position 0 matches only at the start, so the message must begin with the expected
    // words but may go on after them.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
  }
}

TEST(KeyText, TooManyRunsForThePlayerIsRefused) {
  std::string text;
  // Pressing UP on even frames only leaves a gap before each press, so no two presses can merge,
  // and the 40000 presses alone exceed the limit of 32768 runs.
  for (int f = 1; f <= 40000; ++f) text += std::to_string(f * 2) + " UP\n";
  KeyStreams keys;
  std::string error;
  EXPECT_FALSE(writers::ParseKeyText(text, &keys, &error));
  EXPECT_NE(error.find("more than 32768 runs"), std::string::npos) << error;
}

TEST(KeyFile, DamagedFilesAreRefusedWithTheReason) {
  // Lays a run count low byte first, as the file has it: 32769 is 0x8001 and becomes 01 80 00 00.
  auto count = [](uint32_t n) {
    return std::vector<uint8_t>{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  };
  // Two bytes fewer leaves half of the final four-byte run, so just two whole runs remain of the
  // three declared.
  std::vector<uint8_t> cut(kWalkBytes.begin(), kWalkBytes.end() - 2);
  std::vector<uint8_t> huge = count(32769);
  struct Case {
    std::vector<uint8_t> bytes;
    // In the second case one button run is complete, but the two bytes after it are too few for
    // the next four-byte count. The huge case has no runs at all, yet must be refused for its
    // count, so the limit is tested before the length.
    const char* error;
  } cases[] = {
      {{}, "the button section's run count is missing"},
      {{1, 0, 0, 0, 4, 0, 1, 0, 0, 0}, "the stick x section's run count is missing"},
      {cut, "the stick y section declares 3 runs but only 2 follow"},
      {huge, "the button section declares 32769 runs, more than the 32768"},
  };
  for (const Case& c : cases) {
    KeyStreams keys;
    std::string error;
    EXPECT_FALSE(writers::ReadKeyFile(c.bytes.data(), c.bytes.size(), &keys, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // Bytes after the three sections are padding, not a fault.
  std::vector<uint8_t> padded = kWalkBytes;
  padded.resize(kWalkBytes.size() + 2032, 0);
  KeyStreams whole, read;
  std::string error;
  ASSERT_TRUE(writers::ReadKeyFile(kWalkBytes.data(), kWalkBytes.size(), &whole, &error)) << error;
  ASSERT_TRUE(writers::ReadKeyFile(padded.data(), padded.size(), &read, &error)) << error;
  EXPECT_EQ(writers::KeyFileImage(read), writers::KeyFileImage(whole));
}

class KeyTool : public ScratchFolderTest {
 protected:
  KeyTool() : ScratchFolderTest("keytool") {}
};

TEST_F(KeyTool, BuildThenDump) {
  const std::string text = Write("walk.txt", kWalk), keys = (dir_ / "walk.keys").string();
  const auto built = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " keys build " + text + " " + keys);
  ASSERT_EQ(built.status, 0) << built.out;
  std::ifstream in(keys, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, kWalkBytes);
  const auto dumped = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " keys dump " + keys);
  ASSERT_EQ(dumped.status, 0) << dumped.out;
  // The dump is in the tool's own form, not the input's: the comment is gone, names are upper case
  // and RIGHT comes before UP.
  EXPECT_EQ(dumped.out,
            "# runs: buttons 5, stick x 3, stick y 3\n"
            "3-4 START\n"
            "6-7 RIGHT UP stick 255 0\n");
}

TEST_F(KeyTool, FaultsExitNonZeroWithTheReason) {
  const std::string bad = Write("bad.txt", "10 UP\n5 DOWN\n");
  // The length is given because the literal contains zero bytes; without it the string would end
  // after the first byte. It declares 9 runs and supplies none.
  const std::string damaged = Write("damaged.keys", std::string("\x09\0\0\0", 4));
  const std::string tool = VOSKTOOL_PATH;
  struct Case {
    std::string command;
    int status;
    const char* says;
  } cases[] = {
      {tool + " keys build " + bad + " " + (dir_ / "out.keys").string(), 1, "line 2: frame 5 comes after frame 10"},
      {tool + " keys dump " + damaged, 1, "is not a key file: the button section declares 9 runs but only 0 follow"},
      {tool + " keys dump " + (dir_ / "none.keys").string(), 1, "none.keys"},
      {tool + " keys", 2, "usage: vosktool keys build"},
  };
  for (const Case& c : cases) {
    const auto r = testutil::RunCommand(c.command);
    EXPECT_EQ(r.status, c.status) << c.command;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  // The refused build must not leave an output file behind.
  EXPECT_FALSE(fs::exists(dir_ / "out.keys"));
}

// The tool and the game's --replay read a key file alike: what one refuses
// the other refuses for the same reason, and a whole file passes both.
TEST_F(KeyTool, DumpAndReplayGiveOneVerdict) {
  std::vector<uint8_t> cut(kWalkBytes.begin(), kWalkBytes.end() - 2);
  std::vector<uint8_t> padded = kWalkBytes;  // as on a disc, to its sector
  padded.resize(2048, 0);
  // Low byte first this is 0x8001, or 32769, one run above the limit.
  const std::vector<uint8_t> tooMany = {0x01, 0x80, 0, 0};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // null: a key file
  } cases[] = {
      {"whole.keys", kWalkBytes, nullptr},
      {"cut.keys", cut, "the stick y section declares 3 runs but only 2 follow"},
      {"padded.keys", padded, nullptr},
      {"too-many.keys", tooMany, "the button section declares 32769 runs, more than the 32768"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, std::string(c.bytes.begin(), c.bytes.end()));
    const auto dumped = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " keys dump " + path);
    // Eight frames are enough to play past the walk's last input, on frame 7.
    const auto played = testutil::RunCommand(std::string(VOSK_BINARY) + " --headless --frames 8 --host " +
                                             dir_.string() + " --replay " + path);
    if (!c.reason) {
      EXPECT_EQ(dumped.status, 0) << dumped.out;
      EXPECT_EQ(played.status, 0) << played.out;
      continue;
    }
    // The reason is shared but the exit status is not: the tool ends with 1, the game with 2.
    EXPECT_EQ(dumped.status, 1) << dumped.out;
    EXPECT_EQ(played.status, 2) << played.out;
    EXPECT_NE(dumped.out.find(std::string("is not a key file: ") + c.reason), std::string::npos) << dumped.out;
    EXPECT_NE(played.out.find(std::string("is not a key file: ") + c.reason), std::string::npos) << played.out;
    EXPECT_EQ(played.out.find("frames: "), std::string::npos) << "refused before the first frame\n" << played.out;
  }
}

}  // namespace
