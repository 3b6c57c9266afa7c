// The development spawns' text and what one asks of the factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnemyWorldDouble.h"
#include "enemies/DevSpawns.h"

namespace {

TEST(DevSpawns, Parse) {
  // The accepted form is kind, an optional colon and variant, then @ and exactly three finite
  // coordinates. Numbers may be decimal or hex: "87:3@1,2,3" is kind 0x57, variant 3, x 1 and z 3.
  const struct {
    const char* text;
    bool ok;
    uint8_t kind, variant;
    float x, z;
  } cases[] = {
      {"0x23@305,-0.16,300", true, 0x23, 0, 305, 300},
      {"87:3@1,2,3", true, 87, 3, 1, 3},
      {"0x57:0x4@-1.5,0,2e1", true, 0x57, 4, -1.5f, 20},
      {"256@0,0,0", false, 0, 0, 0, 0},
      {"0x23", false, 0, 0, 0, 0},
      {"0x23@1,2", false, 0, 0, 0, 0},
      {"0x23@1,2,3,4", false, 0, 0, 0, 0},
      {"0x23:@1,2,3", false, 0, 0, 0, 0},
      {"0x23@1,nan,3", false, 0, 0, 0, 0},
      {"-1@1,2,3", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    enemies::DevSpawn s;
    EXPECT_EQ(enemies::ParseDevSpawn(c.text, &s), c.ok) << c.text;
    // For refused text only the return value is checked, not what the spawn then holds.
    if (!c.ok) continue;
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.variant, c.variant) << c.text;
    EXPECT_FLOAT_EQ(s.at.x, c.x) << c.text;
    EXPECT_FLOAT_EQ(s.at.z, c.z) << c.text;
  }
}

TEST(DevSpawns, EachGoesToTheFactory) {
  enemies_test::WorldDouble world;
  BindEnemyWorld(&world);
  enemies::ResetEnemyKinds();
  // A class for the kind, which the empty chain gives no model.
  enemies::RegisterEnemyKind(0x4b, [](const enemies::EnemyMakeArgs&) -> CTObj* { return nullptr; });
  std::vector<std::string> log;
  enemies::SetEnemyLogSink([&](const char* t) { log.push_back(t); });
  enemies::DevSpawn s;
  ASSERT_TRUE(enemies::ParseDevSpawn("0x4b@1,2,3", &s));
  enemies::AddDevSpawn(s);
  enemies::PlaceDevSpawns();
  EXPECT_EQ(world.loads, std::vector<std::string>{"mapdata/char/bul.lzs"});
  EXPECT_EQ(log, std::vector<std::string>{"kind 0x4B: model bul_00.vtr missing after its pack"});
  enemies::ClearDevSpawns();
  enemies::PlaceDevSpawns();
  // The count is still one from the first placing, so a cleared list asks the factory for nothing.
  EXPECT_EQ(world.loads.size(), 1u);
  enemies::ResetEnemyKinds();
  // The sink refers to the local log, so it must be taken off before the test returns.
  enemies::SetEnemyLogSink(nullptr);
  BindEnemyWorld(nullptr);
}

}  // namespace
