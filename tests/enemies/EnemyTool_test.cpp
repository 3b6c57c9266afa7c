// vosktool enemy spawns from outside: a table written by the writer, a path
// whose first spawn frames follow from the trigger radius, the cooldown and
// the spawn limit, the live limit, and a flag past the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/common/RunCommand.h"
#include "tools/writers/SpawnTableWriter.h"

namespace {

std::string RunSpawns(const std::vector<writers::SpawnPlacementRecord>& records, const std::string& path,
                      const std::string& options = "") {
  const std::string dir = testing::TempDir();
  // One pair of files per test: ctest runs the tests side by side.
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string table = dir + name + ".bin", walk = dir + name + ".txt";
  const std::vector<uint8_t> bytes = writers::WriteSpawnTable(records);
  std::ofstream(table, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  std::ofstream(walk) << path;
  const testutil::CommandResult r =
      testutil::RunCommand(std::string(VOSKTOOL_PATH) + " enemy spawns " + table + " --path " + walk + " " + options);
  std::remove(table.c_str());
  std::remove(walk.c_str());
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out;
}

TEST(EnemyTool, SpawnFramesFollowFromRadiusCooldownAndLimit) {
  writers::SpawnPlacementRecord a;
  a.x = 100, a.radius = 60, a.kind = 0x23, a.spawnLimit = 2, a.respawnDelay = 3, a.defeatFlag = 12;
  // The player walks +x at 2.5 a frame: within 60 of x 100 from frame 17
  // (x 42.5); the first point's serial is 1, so the next spawn waits
  // 3 + 1 + 1 frames.
  EXPECT_EQ(RunSpawns({a}, "0 0 0 0 0\n40 100 0 0 0\n", "--frames 40"),
            "spawn 17 0 0x23 100 0 0\n"
            "spawn 23 0 0x23 100 0 0\n"
            "finish 23 0\n"
            "flag 23 12\n");
}

TEST(EnemyTool, ALiveLimitOfOneSpawnsOnceAndFlagsPastTheTableAreIgnored) {
  writers::SpawnPlacementRecord a;
  a.radius = 60, a.kind = 0x4b, a.liveLimit = 1, a.flags = 0x80 | 3, a.defeatFlag = 600, a.spawnLimit = 5;
  const std::string out = RunSpawns({a}, "0 30 0 0 0\n", "--frames 200");
  EXPECT_EQ(out,
            "log 0 spawn point at 0.0,0.0,0.0: flag 600 is past the 512 flags, ignored\n"
            "spawn 0 0 0x4B 0 0 0\n");
}

TEST(EnemyTool, BadPathsAreRefused) {
  const std::string dir = testing::TempDir();
  const testutil::CommandResult r =
      testutil::RunCommand(std::string(VOSKTOOL_PATH) + " enemy spawns " + dir + "no_table.bin --path " + dir + "none");
  EXPECT_NE(r.status, 0);
}

// The table's text gives the bytes the writer gives for the same record.
TEST(EnemyTool, TableTextWritesTheRecords) {
  std::vector<writers::SpawnPlacementRecord> records;
  std::string err;
  ASSERT_TRUE(writers::ReadSpawnTableText("# a comment\n\n"
                                          "x=305 y=-0.16 z=300 radius=60 kind=0x23 live=1  # the corner\n"
                                          "kind=0xFE word=77 second=12 phase=2 flags=0x84 defeat=511 offset=-1.5\n",
                                          &records, &err))
      << err;
  writers::SpawnPlacementRecord a;
  a.x = 305, a.y = -0.16f, a.z = 300, a.radius = 60, a.kind = 0x23, a.liveLimit = 1;
  writers::SpawnPlacementRecord b;
  b.kind = 0xFE, b.parameterWord = 77, b.secondWord = 12, b.phase = 2, b.flags = 0x84, b.defeatFlag = 511;
  b.yawOffset = -1.5f;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(writers::WriteSpawnTable(records), writers::WriteSpawnTable({a, b}));
  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {{"kind=0x23 colour=3\n", "line 1: bad \"colour=3\""},
             {"\nlive=256\n", "line 2: bad \"live=256\""},
             {"x=1e\n", "line 1: bad \"x=1e\""},
             {"radius\n", "line 1: bad \"radius\""}};
  for (const Bad& c : bad) {
    EXPECT_FALSE(writers::ReadSpawnTableText(c.text, &records, &err)) << c.text;
    EXPECT_EQ(err, c.error) << c.text;
  }
  std::string many;
  for (int i = 0; i < 129; ++i) many += "kind=1\n";
  EXPECT_FALSE(writers::ReadSpawnTableText(many, &records, &err));
  EXPECT_EQ(err, "line 129: more than 128 records");
}

}  // namespace
