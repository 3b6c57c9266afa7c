// vosktool lzs, archive, disc and package list from the outside: a tree goes
// through an archive and a disc image and comes back byte for byte, a package
// laid out by hand lists, and bad input ends with a message and a non-zero exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/ImageBuilder.h"
#include "tests/common/HandPackage.h"
#include "tests/common/RunCommand.h"
#include "tests/common/ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;

using Result = testutil::CommandResult;

// With the heap a user's run gets, not the test runner's larger one.
Result Tool(const std::string& args) {
  return testutil::RunCommand("env -u VOSK_HEAP_SIZE " + std::string(VOSKTOOL_PATH) + " " + args);
}

// Gives an empty vector when the file cannot be opened or is read short, so a comparison with
// non-empty expected data then fails.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::vector<uint8_t> v;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    v.resize(fs::file_size(path));
    if (std::fread(v.data(), 1, v.size(), f) != v.size()) v.clear();
    std::fclose(f);
  }
  return v;
}

class DiscTools : public ScratchFolderTest {
 protected:
  DiscTools() : ScratchFolderTest("disctools") {}
  void SetUp() override {
    // The base class goes first, before anything is created under dir_.
    ScratchFolderTest::SetUp();
    fs::create_directories(dir_ / "tree/mapdata/char");
    // The fixed seed gives the same bytes on each run. They hold next to no repetition, in
    // contrast to the text below.
    std::mt19937 rng(5);
    random_.resize(50000);
    for (auto& b : random_) b = static_cast<uint8_t>(rng());
    // The lines repeat after 37, so the text is long but highly compressible: 78,916 bytes in all.
    for (int i = 0; i < 4000; ++i) text_ += "line " + std::to_string(i % 37) + " of the text\n";
    ASSERT_TRUE(writers::WriteWholeFile((dir_ / "tree/mapdata/a.bin").string(), random_, nullptr));
    ASSERT_TRUE(writers::WriteWholeFile((dir_ / "tree/mapdata/char/t.txt").string(),
                                        std::vector<uint8_t>(text_.begin(), text_.end()), nullptr));
  }

  std::vector<uint8_t> random_;
  std::string text_;
};

TEST_F(DiscTools, LzsRoundTripsAndCompresses) {
  ASSERT_EQ(Tool("lzs compress " + Path("tree/mapdata/char/t.txt") + " " + Path("t.lzs")).status, 0);
  // For this text the limit is 19,729 bytes, which output that merely stored the literals could
  // not meet.
  EXPECT_LT(fs::file_size(Path("t.lzs")), text_.size() / 4) << "a real encoder uses references";
  ASSERT_EQ(Tool("lzs decompress " + Path("t.lzs") + " " + Path("t.out")).status, 0);
  EXPECT_EQ(ReadAll(Path("t.out")), std::vector<uint8_t>(text_.begin(), text_.end()));
  // A map pack's size, the worst case for the encoder's memory: random bytes.
  std::vector<uint8_t> pack(4 << 20);
  std::mt19937 rng(9);
  for (auto& b : pack) b = static_cast<uint8_t>(rng());
  ASSERT_TRUE(writers::WriteWholeFile(Path("pack.bin"), pack, nullptr));
  Result r = Tool("lzs compress " + Path("pack.bin") + " " + Path("pack.lzs"));
  // The tool's own output is attached, so that a failure such as running out of heap shows its
  // message.
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(Tool("lzs decompress " + Path("pack.lzs") + " " + Path("pack.out")).status, 0);
  EXPECT_EQ(ReadAll(Path("pack.out")), pack);
}

TEST_F(DiscTools, ArchiveAndDiscImageGiveTheTreeBack) {
  // disc build refuses a folder without PSP_GAME, and the archive is written straight into this
  // tree so that the image build picks it up.
  fs::create_directories(dir_ / "disc/PSP_GAME/USRDIR");
  ASSERT_EQ(Tool("archive create " + Path("tree") + " " + Path("disc/PSP_GAME/USRDIR/REZOZIZ.ODO")).status, 0);
  Result list = Tool("archive list " + Path("disc/PSP_GAME/USRDIR/REZOZIZ.ODO"));
  ASSERT_EQ(list.status, 0) << list.out;
  // Looks for each path anywhere in the output, so neither order nor columns matter here. Folders
  // are listed with a trailing slash.
  for (const char* path : {"mapdata/", "mapdata/a.bin", "mapdata/char/", "mapdata/char/t.txt"})
    EXPECT_NE(list.out.find(path), std::string::npos) << path;
  ASSERT_EQ(Tool("archive extract " + Path("disc/PSP_GAME/USRDIR/REZOZIZ.ODO") + " " + Path("out")).status, 0);
  // Both files are compared with what SetUp made: the binary with the bytes in memory, the text
  // with the source file on disk.
  EXPECT_EQ(ReadAll(Path("out/mapdata/a.bin")), random_);
  EXPECT_EQ(ReadAll(Path("out/mapdata/char/t.txt")), ReadAll(Path("tree/mapdata/char/t.txt")));
  Result disc = Tool("disc build " + Path("disc") + " " + Path("game.iso"));
  ASSERT_EQ(disc.status, 0) << disc.out;
  // Only the size of the image is checked here: a whole number of 2048-byte sectors.
  EXPECT_EQ(fs::file_size(Path("game.iso")) % 2048, 0u);
}

// A folder's size need not cover its children's data; the package's end bounds them.
TEST_F(DiscTools, PackageListWalksFoldersOfEitherSize) {
  // This is a format string: %10u takes the folder's size, the only part of the listing that
  // differs between the two packages. The children's rows stay the same whatever size the folder
  // states.
  const char* tree =
      "20  %10u  dir/\n"
      "  0            3  a.bin\n"
      "  0            2  b.bin\n"
      "0            4  top.bin\n";
  for (uint32_t size : {testutil::kHandPackageListOnly, testutil::kHandPackageWithData}) {
    ASSERT_TRUE(writers::WriteWholeFile(Path("hand.pak"), testutil::HandPackage(size), nullptr));
    Result r = Tool("package list " + Path("hand.pak"));
    EXPECT_EQ(r.status, 0) << size << ": " << r.out;
    char expected[200];
    std::snprintf(expected, sizeof expected, tree, size);
    EXPECT_EQ(r.out, expected);
  }
  struct Case {
    const char* message;
    // Each store is 32 bits wide and may span two fields. Writing 20 at 96 + 2 puts 20, the type
    // the listing shows for a folder, in the lower 16 bits and clears the 16 bits after it, the
    // low half of the offset.
    std::vector<std::pair<uint32_t, uint32_t>> put32;  // (offset, value) stores over the package
  } cases[] = {
      {"entry b.bin runs past the package", {{144 + 8, 9}}},
      // a.bin's type and the low half of its offset: a folder whose list is the child list itself
      {"folder leads back to the list at 96", {{96 + 2, 20}}},
      {"list at 200 runs past the package", {{4, 200}, {8, 0}}},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh package, so the damage of one does not carry over into the
    // next.
    std::vector<uint8_t> b = testutil::HandPackage();
    for (auto [at, value] : c.put32) writers::Put32(b, at, value);
    ASSERT_TRUE(writers::WriteWholeFile(Path("bad.pak"), b, nullptr));
    Result r = Tool("package list " + Path("bad.pak"));
    // Damage has to end in an orderly exit with status 1; a crash would give another status.
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

TEST_F(DiscTools, BadInputEndsWithAMessage) {
  // 3,000 bytes of 0xFF serve as a file that exists and can be read but is no archive, so the
  // refusal comes from its content.
  ASSERT_TRUE(writers::WriteWholeFile(Path("junk"), std::vector<uint8_t>(3000, 0xFF), nullptr));
  struct Case {
    // The arguments cover a missing subcommand, an unknown one, missing files, files of the wrong
    // kind and a tree without the needed folder.
    std::string args;
    const char* message;
  } cases[] = {
      {"lzs", "usage"},
      {"lzs squash a b", "usage"},
      {"lzs decompress " + Path("none") + " " + Path("x"), "cannot open"},
      {"lzs decompress " + Path("tree/mapdata/a.bin") + " " + Path("x"), "not an .lzs file"},
      {"archive list " + Path("junk"), "not a valid archive"},
      {"archive list " + Path("none"), "vosktool archive"},
      {"archive create " + Path("none") + " " + Path("x.odo"), "vosktool archive"},
      {"archive extract " + Path("junk") + " " + Path("x"), "not a valid archive"},
      {"disc build " + Path("tree") + " " + Path("x.iso"), "no PSP_GAME folder"},
      {"disc", "usage"},
  };
  for (const auto& c : cases) {
    Result r = Tool(c.args);
    // Any non-zero status will do here; the message tells the cases apart.
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
  }
  // Asking for help succeeds with status 0, whereas the bare "lzs" and "disc" in the table above
  // print the usage and fail.
  for (const char* cmd : {"lzs", "archive", "disc"}) {
    Result r = Tool(std::string(cmd) + " --help");
    EXPECT_EQ(r.status, 0) << cmd;
    EXPECT_NE(r.out.find("usage: vosktool " + std::string(cmd)), std::string::npos) << cmd;
  }
}

}  // namespace
