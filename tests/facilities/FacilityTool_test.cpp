// vosktool facility: the price lines and the storehouse restore over a
// hand-laid block, a damaged one and a file of the wrong size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"

namespace {

// The tests run the built tool as a separate process and check its exit status and printed lines.
// WriteTemp puts a block's bytes in a fresh temporary file and returns its path, which the calling
// test must remove. The path is a local array because mkstemp writes the final name into it.
std::string WriteTemp(const std::vector<uint8_t>& bytes) {
  char path[] = "/tmp/vosk_facility_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return path;
}

std::string Tool(const std::string& args) { return std::string(VOSKTOOL_PATH) + " facility " + args; }

TEST(FacilityTool, PricesPrintsEveryRecord) {
  const auto r = testutil::RunCommand(Tool("prices"));
  ASSERT_EQ(r.status, 0) << r.out;
  // The empty prefix matches every line, so the count covers the whole output: items 0 to 75.
  const std::vector<std::string> lines = testutil::LinesStarting(r.out, "");
  ASSERT_EQ(lines.size(), 76u);
  EXPECT_EQ(lines[0], "item 0 sell=0 price=0,0,0,0 towns=000000");
  EXPECT_EQ(lines[4], "item 4 sell=1 price=180,216,270,252 towns=000100");
  EXPECT_EQ(lines[67], "item 67 sell=0 price=65000,65000,65000,65000 towns=111110");
  EXPECT_EQ(lines[74], "item 74 sell=1 price=56000,56000,56000,56000 towns=100110");
}

TEST(FacilityTool, RestorePrintsTheRebuiltStorehouse) {
  std::vector<uint8_t> block(508, 0);
  block[504] = 1;                          // level 1
  block[4] = 0x10, block[5] = 0x27;        // 10000 stored, past level 1's cap: kept
  block[302] = 14, block[304] = 3;         // entry 0: item 14 x 3
  block[306] = 2, block[308] = 10;         // entry 1: item 2 x 10
  block[310] = 200, block[312] = 4;        // entry 2: no such item
  block[314] = 40, block[316] = 10;        // entry 3: unstackable, 10 saved: kept
  const std::string path = WriteTemp(block);
  const auto r = testutil::RunCommand(Tool("restore " + path));
  // The file goes before the assertions, since a failed ASSERT leaves the test at once.
  std::remove(path.c_str());
  ASSERT_EQ(r.status, 0) << r.out;
  // Slots come out by id, not in entry order, and the unknown item 200 takes none.
  const std::vector<std::string> want = {"level 1 money 10000", "slot 0 id=2 count=10", "slot 1 id=14 count=3",
                                         "slot 2 id=40 count=10"};
  EXPECT_EQ(testutil::LinesStarting(r.out, ""), want);
}

TEST(FacilityTool, RestoreRefusesABlockOfAnotherSize) {
  // An empty file, one byte short and one byte long: a longer file is refused too, not cut to
  // size.
  for (size_t size : {0u, 507u, 509u}) {
    const std::string path = WriteTemp(std::vector<uint8_t>(size, 1));
    const auto r = testutil::RunCommand(Tool("restore " + path) + " 2>&1");
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 1) << size;
    EXPECT_NE(r.out.find("not 508"), std::string::npos) << r.out;
  }
  // A file that cannot be opened gives status 2, apart from the 1 for a wrong size.
  EXPECT_EQ(testutil::RunCommand(Tool("restore /nonexistent/block 2>&1")).status, 2);
}

}  // namespace
