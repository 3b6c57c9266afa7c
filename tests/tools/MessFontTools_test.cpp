// vosktool mess and font from the outside: text goes to a message file and
// back, a font is built and drawn, and bad input ends with a message and a
// non-zero exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/FontWriter.h"
#include "tools/writers/MessageWriter.h"
#include "tests/common/RunCommand.h"
#include "tests/common/ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;

// FontBuildsAndDraws skips itself where this file is absent.
const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using Result = testutil::CommandResult;

// Takes VOSK_HEAP_SIZE out of the tool's environment, so a value set in the shell that runs the
// tests does not reach it. The arguments are joined on unquoted, separated by plain spaces.
Result Tool(const std::string& args) {
  return testutil::RunCommand("env -u VOSK_HEAP_SIZE " + std::string(VOSKTOOL_PATH) + " " + args);
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class MessFontTools : public ScratchFolderTest {
 protected:
  MessFontTools() : ScratchFolderTest("messfont") {}
  // A fatal failure here makes GoogleTest skip the test body, so a test that runs can count on
  // junk.bin being in place.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    ASSERT_TRUE(writers::WriteWholeFile(Path("junk.bin"), Bytes("this is not a file of ours"), nullptr));
  }
};

TEST_F(MessFontTools, MessageTextRoundTripsThroughTheFile) {
  // Group 2 is left out on purpose: the numbers jump from 1 to 3, and the gap has to survive the
  // trip. The last entry has no line break after it.
  const std::string text = "@group 1\n@entry\nHello\\{4}name\n@entry\nsecond\\{22}yellow\n@group 3\n@entry\nlast";
  ASSERT_TRUE(writers::WriteWholeFile(Path("in.txt"), Bytes(text), nullptr));
  Result r = Tool("mess build " + Path("in.txt") + " " + Path("out.dat"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<uint8_t> file;
  ASSERT_TRUE(writers::ReadWholeFile(Path("out.dat"), &file, nullptr));
  writers::MessageGroups groups, expect;
  std::string err;
  ASSERT_TRUE(writers::ReadMessageFile(file.data(), file.size(), &groups, &err)) << err;
  // The expected groups come from parsing the same text in this process, so the file the command
  // wrote is held against the library's own reading of its input.
  ASSERT_TRUE(writers::ParseMessageText(text, &expect, &err)) << err;
  EXPECT_EQ(groups, expect);
  // Dumped to standard output and to a file: the same text, which builds the same bytes.
  Result shown = Tool("mess dump " + Path("out.dat"));
  ASSERT_EQ(shown.status, 0) << shown.out;
  // Compares the whole output, so one extra line printed by the dump would fail here.
  EXPECT_EQ(shown.out, writers::FormatMessageText(expect));
  ASSERT_EQ(Tool("mess dump " + Path("out.dat") + " " + Path("back.txt")).status, 0);
  ASSERT_EQ(Tool("mess build " + Path("back.txt") + " " + Path("again.dat")).status, 0);
  std::vector<uint8_t> again;
  ASSERT_TRUE(writers::ReadWholeFile(Path("again.dat"), &again, nullptr));
  EXPECT_EQ(again, file);
}

TEST_F(MessFontTools, FontBuildsAndDraws) {
  if (!fs::exists(kFont)) GTEST_SKIP() << kFont << " is not installed (fonts-dejavu-core)";
  // Each size overwrites f.dat and f.png from the one before, and the cell checks below show that
  // the new size took effect.
  for (int size : {16, 12, 10}) {
    Result r = Tool("font build " + std::string(kFont) + " " + Path("f.dat") + " --size " + std::to_string(size));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<uint8_t> data;
    ASSERT_TRUE(writers::ReadWholeFile(Path("f.dat"), &data, nullptr));
    writers::FontImage font;
    std::string err;
    ASSERT_TRUE(writers::ReadFontFile(data.data(), data.size(), &font, &err)) << err;
    EXPECT_EQ(font.cellWidth, static_cast<uint32_t>(size));
    EXPECT_EQ(font.cellHeight, static_cast<uint32_t>(size));
    bool hasA = false;
    for (const auto& g : font.glyphs) hasA |= g.code == 'A';
    EXPECT_TRUE(hasA) << size;
    r = Tool("font dump " + Path("f.dat") + " " + Path("f.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    // A missing picture makes file_size throw, which GoogleTest reports as a failure. The bound of
    // 100 bytes only rules out a file with next to nothing in it.
    EXPECT_GT(fs::file_size(Path("f.png")), 100u);
  }
}

TEST_F(MessFontTools, BadInputEndsWithAMessageAndANonZeroExit) {
  ASSERT_TRUE(writers::WriteWholeFile(Path("broken.txt"), Bytes("text before any group marker\n"), nullptr));
  // Status 2 goes with a wrong command line, such as no subcommand or a size of 13. Status 1 goes
  // with a well-formed command whose input cannot be used.
  const struct {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"mess", 2, "usage"},
      {"mess build " + Path("missing.txt") + " " + Path("o.dat"), 1, "missing.txt"},
      {"mess build " + Path("broken.txt") + " " + Path("o.dat"), 1, "broken.txt"},
      {"mess dump " + Path("junk.bin"), 1, "not a message file"},
      {"font", 2, "usage"},
      {"font build " + Path("junk.bin") + " " + Path("o.dat"), 1, "not a font"},
      {"font build " + std::string(kFont) + " " + Path("o.dat") + " --size 13", 2, "--size"},
      {"font dump " + Path("junk.bin") + " " + Path("o.png"), 1, "junk.bin"},
  };
  for (const auto& c : cases) {
    Result r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  for (const char* cmd : {"mess --help", "font --help"}) {
    Result r = Tool(cmd);
    EXPECT_EQ(r.status, 0) << cmd;
    EXPECT_NE(r.out.find("usage"), std::string::npos) << cmd;
  }
  // Four of the cases above name o.dat as their output, and a refused build must not leave it
  // behind.
  EXPECT_FALSE(fs::exists(Path("o.dat")));
}

}  // namespace
