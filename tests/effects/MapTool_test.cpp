// vosktool effect run DB map N AREA: a row's create and sound lines, and
// nothing for a row that makes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"
#include "tools/writers/EffectScriptWriter.h"

namespace {

// Runs the built tool as a separate process on an empty effect script in the temporary directory,
// and compares its exit status and whole output for each map and area.
TEST(MapTool, PrintsWhatARowMakes) {
  const std::vector<uint8_t> db = writers::WriteEffectScript({});
  const std::string path = testing::TempDir() + "map-tool.dat";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(db.data()), std::streamsize(db.size()));
  const struct {
    const char* args;
    std::string out;
  } cases[] = {
      {"map 12 9",
       "sound 0 213 0.000 0.000 0.000 1\nsound 0 213 0.000 0.000 0.000 1\nsound 0 213 0.000 0.000 0.000 1\n"
       "create 0 68\nsound 0 214 2028.760 -125.690 291.800 1\nsound 0 214 1704.270 -125.690 327.170 1\n"},
      {"map 12 3", ""},
      {"map 2 0", ""},
      {"map 200 0", ""},
  };
  for (const auto& c : cases) {
    const testutil::CommandResult r =
        testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect run " + path + " " + c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  // Leaving out the area is a usage error with status 2, while a map without a row, such as 200,
  // still exits with 0.
  EXPECT_EQ(testutil::RunCommand(std::string(VOSKTOOL_PATH) + " effect run " + path + " map 12").status, 2);
  std::remove(path.c_str());
}

}  // namespace
