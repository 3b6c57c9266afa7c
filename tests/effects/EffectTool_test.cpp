// vosktool effect: the database's listing of a file written by hand, its
// build from text, and a run of kind 0 to its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"

namespace {

// Runs vosktool as a separate process and judges it by its exit status and the lines it prints.
// Each test writes its input to the temporary directory and then lists it, or builds a database
// from source text and runs effects from the result. The printed lines are picked by how they
// start and their numbers taken out with sscanf, so the tool's output format is part of what is
// tested.
std::vector<std::string> Lines(const std::string& text, const std::string& start) {
  return testutil::LinesStarting(text, start);
}

// Low byte first; the cast to char keeps 8 bits, so the higher ones need no mask.
void Put16(std::string* b, uint32_t v) { b->push_back(char(v)), b->push_back(char(v >> 8)); }
void Put32(std::string* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(char(v >> (8 * i)));
}

// The stream is a temporary that closes at the end of its statement, so the bytes are in the file
// before the path is handed out. Binary mode keeps a 0x0A byte from being changed where line ends
// are translated.
std::string Write(const std::string& name, const std::string& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Written here byte by byte, not with the project's writer: kind 3 with
// two keys (0x54 and 0x41 with its data), kind 12 with none, kind 20 past
// the end, kind 21 whose key count runs past the end.
std::string Independent() {
  std::string b;
  Put16(&b, 4);
  // Offsets count from the start of the file: the index ends at 26, the first record takes 134
  // bytes and ends at 160, the second takes 98 and ends at 258. The listing below expects the 26
  // and the 160.
  const uint32_t first = 2 + 4 * 6;
  const uint32_t second = first + 96 + 2 + 2 + 2 + 32;
  const uint32_t third = second + 96 + 2;
  Put16(&b, 3), Put32(&b, first);
  Put16(&b, 12), Put32(&b, second);
  // The file is 356 bytes long, so this offset points far beyond it, and no record is written for
  // the kind.
  Put16(&b, 20), Put32(&b, 0x7FFFFFF0u);
  Put16(&b, 21), Put32(&b, third);
  b.append(96, '\0');
  Put16(&b, 2), Put16(&b, 0x54), Put16(&b, 0x41), b.append(32, '\1');
  b.append(96, '\0');
  Put16(&b, 0);
  b.append(96, '\0');
  Put16(&b, 9);  // nine keys promised, none there
  return b;
}

TEST(EffectTool, ListGivesEveryEntryAndAnErrorForThoseThatDoNotFit) {
  const std::string path = Write("independent.dat", Independent());
  const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect script list " + path);
  // Listed whole, and the damage makes it fail.
  ASSERT_EQ(r.status, 1) << r.out;
  // The tool's messages share r.out with the listing. An empty start takes every line, and the
  // rfind at position 0 then leaves out those that begin with the message prefix.
  std::vector<std::string> listed;
  for (const std::string& line : Lines(r.out, ""))
    if (line.rfind("vosktool effect: ", 0) != 0) listed.push_back(line);
  EXPECT_EQ(listed, (std::vector<std::string>{"kind 3 offset 26 keys 2", "kind 12 offset 160 keys 0", "error 20",
                                              "error 21"}));
  EXPECT_NE(r.out.find(": 2 record(s) do not fit the file"), std::string::npos) << r.out;
  std::remove(path.c_str());
}

TEST(EffectTool, AnUnreadableFileOrNoIndexFails) {
  // An empty file cannot hold even the 2-byte count, so it must fail like a file that is not
  // there.
  const std::string empty = Write("empty.dat", "");
  EXPECT_EQ(testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect script list " + empty).status, 1);
  EXPECT_EQ(testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect script list /no/such.dat").status, 1);
  std::remove(empty.c_str());
}

TEST(EffectTool, BuildThenRunKeepsKindZeroAliveUntilItsParticlesAreGone) {
  const std::string src = testing::TempDir() + "puff.txt";
  std::ofstream(src) << "record 0\n"
                        "  flags 0x8\n"
                        "  rate 1.0\n"
                        "  emitter_lifetime 20   # 10 frames\n"
                        "  particle_lifetime 12  # 6 frames\n";
  const std::string out = testing::TempDir() + "puff.dat";
  auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect script build " + src + " " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect run " + out + " 0 --frames 30");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto ends = Lines(r.out, "end ");
  ASSERT_EQ(ends.size(), 1u) << r.out;
  int endFrame = -1;
  ASSERT_EQ(std::sscanf(ends[0].c_str(), "end %d 0", &endFrame), 1);
  // Ten frames of emission, then the last particles' six.
  EXPECT_GE(endFrame, 15);
  EXPECT_LE(endFrame, 18);
  for (const std::string& line : Lines(r.out, "frame ")) {
    int f = 0, n = 0, p = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "frame %d effects %d particles %d", &f, &n, &p), 3);
    // The effect is counted up to the frame before its end and no longer on the end frame.
    // Particles are checked only from the frame after, so any number passes on the end frame
    // itself.
    EXPECT_EQ(n, f < endFrame ? 1 : 0) << line;
    if (f > endFrame) {
      EXPECT_EQ(p, 0) << line;
    }
  }
  // The end frame is included, with frames counted from 0: an end at 16 asks for 17 of these
  // lines.
  EXPECT_EQ(Lines(r.out, "ret ").size(), size_t(endFrame + 1));
  std::remove(src.c_str());
  std::remove(out.c_str());
}

TEST(EffectTool, ABadSourceNamesItsLine) {
  const std::string src = testing::TempDir() + "bad.txt";
  // The second line names a field but gives it no value.
  std::ofstream(src) << "record 0\n  rate\n";
  const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect script build " + src + " " +
                                      testing::TempDir() + "bad.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("line 2"), std::string::npos) << r.out;
  std::remove(src.c_str());
}


TEST(EffectTool, SealsWallBarrierAndArenaRunUntilTheFramesAreDone) {
  const std::string src = testing::TempDir() + "seals.txt";
  // The database holds kind 1 alone, so the kinds run below have no record in it and must work
  // without one.
  std::ofstream(src) << "record 1\n";
  const std::string out = testing::TempDir() + "seals.dat";
  ASSERT_EQ(testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect script build " + src + " " + out).status, 0);
  // None of them ends by itself; the barrier and the wall keep their parts.
  const struct {
    int kind;
    bool particles;
  } cases[] = {{143, false}, {144, false}, {147, true}, {148, true}, {150, false}};
  for (const auto& c : cases) {
    const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect run " + out + " " +
                                        std::to_string(c.kind) + " --frames 20");
    ASSERT_EQ(r.status, 0) << c.kind << r.out;
    EXPECT_TRUE(Lines(r.out, "end ").empty()) << c.kind;
    const auto frames = Lines(r.out, "frame ");
    ASSERT_EQ(frames.size(), 20u) << c.kind;
    int f = 0, n = 0, p = 0;
    // The last frame is enough: the effect must still be counted there, and particles must be
    // present for kinds 147 and 148 and absent for the other three.
    ASSERT_EQ(std::sscanf(frames.back().c_str(), "frame %d effects %d particles %d", &f, &n, &p), 3);
    EXPECT_EQ(n, 1) << c.kind;
    EXPECT_EQ(p > 0, c.particles) << c.kind;
  }
  std::remove(src.c_str());
  std::remove(out.c_str());
}

}  // namespace
