// vosktool event ids, run as a script author would: the listing of the id
// and kind conversion and its usage errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"

namespace {

const std::string kTool = VOSKTOOL_PATH;

TEST(EventTool, ListsEveryIdAndTheSixExtraKinds) {
  auto r = testutil::RunCommand(kTool + " event ids");
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream in(r.out);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 760u + 6u);
  for (int id = 0; id < 760; ++id) {
    int gotId = -1, back = -1;
    unsigned kind = 0;
    ASSERT_EQ(std::sscanf(lines[id].c_str(), "%d %u %d", &gotId, &kind, &back), 3) << lines[id];
    EXPECT_EQ(gotId, id);
    const bool shared = id == 21 || (id >= 123 && id <= 126) || id == 128 || id == 130 || id == 137;
    if (!shared) {
      EXPECT_EQ(back, id) << lines[id];
    }
  }
  const struct {
    int id;
    const char* line;
  } rows[] = {{9, "9 10 9"}, {21, "21 1 0"}, {22, "22 1073741833 22"}, {46, "46 124 46"},
              {124, "124 85 122"}, {137, "137 1 0"}, {759, "759 769 759"}};
  for (const auto& row : rows) EXPECT_EQ(lines[row.id], row.line);
  const char* extras[] = {"kind 73 -> 121", "kind 74 -> 121", "kind 79 -> 119",
                          "kind 86 -> 122", "kind 88 -> 127", "kind 90 -> 129"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[760 + i], extras[i]);
}

TEST(EventTool, HelpAndUsageErrors) {
  const struct {
    const char* args;
    int status;
    const char* says;
  } rows[] = {
      {"event --help", 0, "usage: vosktool event ids"},
      {"event", 2, "usage: vosktool event ids"},
      {"event names", 2, "usage: vosktool event ids"},
      {"event ids extra", 2, "usage: vosktool event ids"},
      {"--help", 0, "event"},
  };
  for (const auto& row : rows) {
    auto r = testutil::RunCommand(kTool + " " + row.args);
    EXPECT_EQ(r.status, row.status) << row.args;
    EXPECT_NE(r.out.find(row.says), std::string::npos) << row.args << ": " << r.out;
  }
}

}  // namespace
