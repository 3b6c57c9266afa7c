// The event voice lists' writer and manifest, read back by the game's reader,
// and vosktool evelist build and dump.
#include "tools/writers/EventListWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sound/CMEventLists.h"

namespace {

using Numbers = std::vector<int32_t>;

// Shortens the tables below. The defaults are a line with no curves, no marks, no mouth end (-1)
// and a hold of 0.
writers::EventListLine L(const char* id, Numbers expression = {}, Numbers mouth = {}, Numbers detail = {},
                         Numbers marks = {}, int32_t mouthEnd = -1, int32_t hold = 0) {
  return {id, expression, mouth, detail, marks, mouthEnd, hold};
}

TEST(EventListWriter, WhatItWritesTheReaderReadsBack) {
  const std::vector<writers::EventListLine> lines = {
      L("EVM_01_01_sui", {10, 2, 20, 3}, {0, 4, 30, 1}, {}, {15, 40}, 30, 20),
      L("EVM_01_01_sen", {}, {}, {5, 1, 9, 0}),
      L("EVM_02_01_zzz", {0, 1}, {}, {}, {7}, 12, -3),
  };
  std::string text, error;
  ASSERT_TRUE(writers::WriteEventList(lines, &text, &error)) << error;
  // The inner find gives the end of the first row and the outer one the end of the second, so both
  // rows are compared with their line breaks. The last step, 20, is written again with value 0 to
  // close the curve.
  EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2),
            "EVM_01_01_sui 10 2 20 3 20 0\r\n0 4 30 1 30 0\r\n")
      << "a terminator at the last step";
  CMEventLists lists;
  lists.Parse(text.data(), static_cast<int32_t>(text.size()));
  // The leading part of the id, such as EVM_01_01, makes the bank, and lines count from 0 within
  // it. Find(1, 0) is therefore the third line written.
  ASSERT_EQ(lists.GetBankCount(), 2);
  ASSERT_EQ(lists.GetBankLineCount(0), 2);
  const EventLine& a = *lists.Find(0, 0);
  EXPECT_EQ(a.speaker, 24);
  EXPECT_EQ(a.markCount, 2);
  EXPECT_EQ(a.mouthEnd, 30);
  EXPECT_EQ(a.hold, 20);
  bool ended = false;
  // At 19 the pair 10:2 still holds, since the next begins at 20. At 40 the mouth curve is past
  // its closing pair at 30, so the scan reports the end but still returns the last real value, 1.
  EXPECT_EQ(lists.ScanCurve(a.expression, 19, &ended), 2);
  EXPECT_EQ(lists.ScanCurve(a.mouth, 40, &ended), 1);
  EXPECT_TRUE(ended);
  const EventLine& b = *lists.Find(0, 1);
  // A curve with no pairs is marked by -1, so it must be tested before it is passed to ScanCurve.
  EXPECT_EQ(b.expression, -1);
  EXPECT_EQ(b.mouth, -1);
  EXPECT_EQ(lists.ScanCurve(b.detail, 6, &ended), 1) << "given with its terminator, kept";
  // Each line takes two values more than its curves and marks. The first has 6 + 6 for the closed
  // curves and 2 marks, so 16. The second has 4 + 2 = 6, with no second terminator added, and the
  // third 4 + 1 + 2 = 7.
  EXPECT_EQ(lists.GetValueCount(), 16 + 6 + 7);
  const EventLine& c = *lists.Find(1, 0);
  EXPECT_EQ(c.speaker, 256);
  EXPECT_EQ(c.hold, -3);

  // The hold list sets what it holds over another list's holds.
  CMEventLists other;
  const std::vector<writers::EventListLine> plain = {L("EVM_01_01_sui"), L("EVM_01_01_sen"), L("EVM_02_01_zzz")};
  ASSERT_TRUE(writers::WriteEventList(plain, &text, &error)) << error;
  other.Parse(text.data(), static_cast<int32_t>(text.size()));
  const std::string holds = writers::WriteEventHolds(lines);
  // Holds are set on lines that exist already, so Parse has to run first. GetLine counts across
  // banks, which makes index 2 the only line of the second bank.
  other.ParseHolds(holds.data(), static_cast<int32_t>(holds.size()));
  EXPECT_EQ(other.GetLine(0)->hold, 20);
  EXPECT_EQ(other.GetLine(2)->hold, -3);
}

TEST(EventListWriter, RefusalsNameTheirProblem) {
  // Values must fit a signed 16-bit number, so 40000, -40000 and 70000 are all out. A 0 value is
  // allowed only in the last pair, because it closes the curve.
  const struct {
    const char* what;
    writers::EventListLine line;
    const char* error;
  } cases[] = {
      {"a short id", L("EVM_01_01"), "not a line id"},
      {"a bank without digits", L("EVM_0a_01_sui"), "not a line id"},
      {"an odd curve", L("EVM_01_01_sui", {1, 2, 3}), "pairs"},
      {"a 0 value inside", L("EVM_01_01_sui", {}, {1, 0, 3, 4}), "0 value"},
      {"past 16 bits", L("EVM_01_01_sui", {}, {}, {40000, 1}), "16 bits"},
      {"a mark past 16 bits", L("EVM_01_01_sui", {}, {}, {}, {-40000}), "16 bits"},
      {"a hold past 16 bits", L("EVM_01_01_sui", {}, {}, {}, {}, -1, 70000), "16 bits"},
  };
  for (const auto& c : cases) {
    // The output starts with known text to show that a refused list leaves the caller's string as
    // it was.
    std::string text = "kept", error;
    EXPECT_FALSE(writers::WriteEventList({c.line}, &text, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(text, "kept") << c.what;
  }
}

TEST(EventListWriter, Manifests) {
  std::vector<writers::EventListLine> lines;
  std::string error;
  ASSERT_TRUE(
      writers::ReadEventListManifest("# two lines\n"
                                     "line EVM_01_01_sui  # the first\n"
                                     "expression 0 1 60 2\n"
                                     "mouth 0 3\n"
                                     "marks 30 31\n"
                                     "end 40\n"
                                     "hold 20\n"
                                     "\n"
                                     "line EVM_01_02_yui\n"
                                     "detail -5 +2\n",
                                     &lines, &error))
      << error;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].id, "EVM_01_01_sui");
  // The manifest reader returns the pairs as given. Closing a curve is left to WriteEventList.
  EXPECT_EQ(lines[0].expression, (std::vector<int32_t>{0, 1, 60, 2}));
  EXPECT_EQ(lines[0].marks, (std::vector<int32_t>{30, 31}));
  EXPECT_EQ(lines[0].mouthEnd, 40);
  EXPECT_EQ(lines[0].hold, 20);
  // Numbers may carry either sign, so "+2" reads as 2.
  EXPECT_EQ(lines[1].detail, (std::vector<int32_t>{-5, 2}));
  // Without an "end" row the mouth end stays at -1, the same default the writer's lines use.
  EXPECT_EQ(lines[1].mouthEnd, -1);
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"mouth 1 2\n", "line 1: \"mouth\" before the first line"},
      {"line EVM_01_01_sui\nmouth 1 x\n", "line 2: \"x\" is not a 16-bit number"},
      {"line EVM_01_01_sui\nhold 1 2\n", "line 2: hold takes one number"},
      {"line EVM_01_01_sui\n\nmouth 1 2 3\n", "line 3: mouth: pairs"},
      {"line EVM_01_01_sui\nlips 1\n", "line 2: unknown \"lips\""},
      {"line EVM_1_1_sui\n", "line 1: \"EVM_1_1_sui\" is not a line id"},
      {"line\n", "line 1: line takes one id"},
      {"line EVM_01_01_sui\nend 99999999999\n", "is not a 16-bit number"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(writers::ReadEventListManifest(b.text, &lines, &error)) << b.text;
    EXPECT_NE(error.find(b.error), std::string::npos) << b.text << ": " << error;
  }
}

// Returns the command's output and errors together, followed by "exit 0" or "exit 1". Any failing
// status becomes 1. If the command cannot be started the result is empty, with no exit text, so it
// matches none of the expectations below.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  out += "exit " + std::to_string(pclose(p) == 0 ? 0 : 1);
  return out;
}

TEST(EventListWriter, VosktoolBuildsAndShowsAList) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // files.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("evelist-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the tool reads it.
  std::ofstream(dir / "m.txt") << "line EVM_01_01_sui\nexpression 0 1 60 2\nmouth 0 3 8 1\nmarks 30\nend 40\nhold 2\n";
  const std::string tool = VOSKTOOL_PATH;
  const std::string list = (dir / "l.txt").string(), holds = (dir / "h.txt").string();
  // An exact match, so a successful build must also print nothing.
  EXPECT_EQ(Shell(tool + " evelist build " + (dir / "m.txt").string() + " " + list + " --holds " + holds), "exit 0");
  // The 15 values are two closed curves of 6, one mark and the line's two extra. The dump leaves
  // out the closing pairs and shows an empty curve as "-".
  EXPECT_EQ(Shell(tool + " evelist dump " + list + " --holds " + holds),
            "banks 1 lines 1 values 15\n"
            "0/0 speaker 24 expression 0:1 60:2 mouth 0:3 8:1 detail - marks 30 end 40 hold 2\n"
            "exit 0");
  std::ofstream(dir / "bad.txt") << "line EVM_01_01_sui\nmouth 1\n";
  // The tool must pass on the manifest reader's message with its line number and also fail, so
  // that a build script stops.
  const std::string refused = Shell(tool + " evelist build " + (dir / "bad.txt").string() + " " + list);
  EXPECT_NE(refused.find("line 2: mouth: pairs"), std::string::npos) << refused;
  EXPECT_NE(refused.find("exit 1"), std::string::npos) << refused;
  std::filesystem::remove_all(dir);
}

}  // namespace
