// vosktool effect emitter and the emitter line of vosktool particle run, as
// their output lines give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/ProcessTempDir.h"
#include "tests/common/RunCommand.h"
#include "tools/writers/EmitterWriter.h"

namespace {

using writers::EmitterKeyData;
using writers::EmitterWriter;

std::vector<std::string> Lines(const std::string& text, const std::string& start) {
  return testutil::LinesStarting(text, start);
}

// The temporary stream is destroyed at the end of its statement, so the bytes are on disk before
// the path is handed to a tool run. An empty vector leaves an empty file, which the truncation
// test uses. A second call with the same name replaces the earlier content.
std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string dir = ProcessTempDir("vosk-emitter-tool");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

testutil::CommandResult Decode(const std::string& path) {
  return testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect emitter " + path);
}

TEST(EmitterTool, PrintsTheHeaderTheSetFieldsAndTheProgram) {
  EmitterWriter w;
  w.header.flags = 0x4A80;
  w.header.rate = 1.5f;
  w.header.emitterLifetime = 9;
  w.header.direction[1] = -2.0f;
  // The program lines give converted values, not the raw ones. The 3 written at offset 16 is a
  // time and comes back halved as the whole number 1 in "ColorTo 1". The 90 is in degrees and
  // comes back doubled in radians: 90 x pi / 180 x 2 = 3.14159. The 7 beside it is printed as
  // written.
  w.Key(28, EmitterKeyData{}.Floats(0, {1, 2, 3, 0, 1, 0}))
      .Key(67, EmitterKeyData{}.Floats(0, {1, 0, 0, 1}).U16(16, 3))
      .Key(84)
      .Key(43, EmitterKeyData{}.F32(0, 90).U16(4, 0).U16(6, 7))
      .Key(31, EmitterKeyData{}.F32(0, 5))
      .Key(81);
  const auto r = Decode(Write("program.bin", w.Bytes()));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Lines(r.out, "header flags"), (std::vector<std::string>{"header flags 0x00004a80"}));
  EXPECT_EQ(Lines(r.out, "header emitterLifetime"), (std::vector<std::string>{"header emitterLifetime 9"}));
  EXPECT_EQ(Lines(r.out, "header direction"), (std::vector<std::string>{"header direction 0 -2 0 0"}));
  EXPECT_EQ(Lines(r.out, "header keys"), (std::vector<std::string>{"header keys 6"}));
  // The count includes the "header keys" line. A field added to or taken from the printed header
  // changes this number.
  EXPECT_EQ(Lines(r.out, "header ").size(), 15u);
  EXPECT_EQ(Lines(r.out, "set "), (std::vector<std::string>{"set particleOffset 1 2 3", "set flags |0x100000",
                                                            "set particleTilt 0 1 0"}));
  EXPECT_EQ(Lines(r.out, "cmd "),
            (std::vector<std::string>{"cmd 0 0 ColorTo 1 1 0 0 1", "cmd 1 0 Spin 0 3.14159 7", "cmd 1 1 Kill 0"}));
  EXPECT_TRUE(Lines(r.out, "log ").empty());
}

TEST(EmitterTool, ATruncatedRecordEndsWithItsOffsetAndExit1) {
  EmitterWriter w;
  w.Key(80, EmitterKeyData{}.U16(0, 4)).Key(81).Key(80);
  std::vector<uint8_t> bytes = w.Bytes();
  // One byte off the end breaks the third key while the two before it stay whole. No cmd line is
  // expected even so: a broken record prints no part of its program.
  bytes.resize(bytes.size() - 1);
  const auto r = Decode(Write("short.bin", bytes));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.out, "error "), (std::vector<std::string>{"error 136 the record runs past the end of the file"}));
  EXPECT_TRUE(Lines(r.out, "cmd ").empty());
  // A file with no bytes at all fails with the same exit code; its message is not checked.
  EXPECT_EQ(Decode(Write("empty.bin", {})).status, 1);
}

TEST(EmitterTool, AThirteenthCommandIsDroppedWithOneLogLine) {
  EmitterWriter w;
  // Fourteen keys are two more than the twelve kept, so the single log line below also shows that
  // the second dropped key adds no line of its own. Key i holds 2 * i + 2 and prints as half of
  // it: the twelfth, i = 11, holds 24 and prints "Wait 12". Finding it last proves that the first
  // twelve were kept, in order.
  for (int i = 0; i < 14; ++i) w.Key(80, EmitterKeyData{}.U16(0, uint16_t(2 * i + 2)));
  const auto r = Decode(Write("thirteen.bin", w.Bytes()));
  // Dropping commands is not an error: the tool still exits with 0.
  ASSERT_EQ(r.status, 0) << r.out;
  const auto cmds = Lines(r.out, "cmd ");
  ASSERT_EQ(cmds.size(), 12u);
  EXPECT_EQ(cmds.back(), "cmd 0 11 Wait 12");
  EXPECT_EQ(Lines(r.out, "log ").size(), 1u);
}

TEST(EmitterTool, AnEmitterInASceneEmitsHalfARateEverySecondFrame) {
  EmitterWriter w;
  w.header.flags = 128 | 0x1 | 0x8;
  w.header.rate = 0.5f;
  w.header.particleLifetime = 8;  // 4 frames
  w.Key(91, EmitterKeyData{}.F32(0, 1).U16(4, 12));
  const std::string record = Write("half.bin", w.Bytes());
  const std::string scene = ProcessTempDir("vosk-emitter-tool") + "/half.scene";
  std::ofstream(scene) << "at 1 emitter " << record << " 0 0 50\n";
  const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " particle run " + scene + " --frames 9");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string pattern;
  // Every emitter line adds one mark, so the string shows on which lines a particle came out, not
  // just how many did.
  for (const std::string& line : Lines(r.out, "emitter ")) pattern += line.find("emitted 1") != std::string::npos ? 'x' : '.';
  // At a rate of 0.5 two frames add up to one whole particle, hence the marks two apart.
  EXPECT_EQ(pattern, "..x.x.x.");
  // Its particles last 4 frames: never more than 2 alive.
  EXPECT_EQ(Lines(r.out, "frame 8 live 2 3d 2").size(), 1u) << r.out;
  // One sound: the same id of a later particle starts nothing.
  EXPECT_EQ(Lines(r.out, "effect 3 sound 12").size(), 1u) << r.out;
  EXPECT_EQ(Lines(r.out, "effect ").size(), 1u + 1u) << r.out;  // and its stop at the end
}

}  // namespace
