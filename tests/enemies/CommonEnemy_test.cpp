// The common enemy's set-up: colour variants and their caches, visibility
// at creation, what its destruction releases, and the field-start reset.
#include <string>
#include <utility>
#include <vector>

#include "tests/enemies/CommonEnemyFixture.h"

namespace common_test {
namespace {

// Palette writes go to a recorder in place of the real writer, so the tests can see which act file
// reached which texture, and when a cached colour saved the write. The list is static and outlives
// a test, so ColourTest empties it before installing the recorder, and removes the recorder before
// the enemies are destroyed. The remaining tests use the plain fixture and compare the shared
// enemy state and the sphere registry before and after an enemy is made or erased.
std::vector<std::pair<std::string, std::string>>& Writes() {
  static std::vector<std::pair<std::string, std::string>> w;
  return w;
}
bool RecordWrite(const char* texture, const char* act) {
  Writes().emplace_back(texture, act);
  return true;
}

class ColourTest : public CommonEnemyTest {
 protected:
  void SetUp() override {
    CommonEnemyTest::SetUp();
    Writes().clear();
    SetActPaletteWriter(RecordWrite);
  }
  void TearDown() override {
    SetActPaletteWriter(nullptr);
    CommonEnemyTest::TearDown();
  }
  // The act file last written into the texture, "" when none.
  static std::string LastInto(const std::string& texture) {
    std::string last;
    // The loop does not stop at the first match, because a later write replaces an earlier one in
    // the same texture.
    for (const auto& [t, a] : Writes())
      if (t == texture) last = a;
    return last;
  }
};

TEST_F(ColourTest, KkeEnemiesShowTheColourOfTheNewestOne) {
  Enemy& a = Make(0, 0);
  a.m_nColour = 1;
  a.ApplyKkeColour();
  Enemy& b = Make(10, 0);
  b.m_nColour = 3;
  b.ApplyKkeColour();
  // The textures are shared: both bodies draw with colour 3.
  EXPECT_EQ(LastInto("kke_00_00"), "kke_03_00.act");
  EXPECT_EQ(LastInto("kke_00_01"), "kke_03_01.act");
  Writes().clear();
  // The colour is the one b has just loaded, so the cache already matches and no write may follow.
  Make(20, 0).m_nColour = 3;
  enemies.back()->ApplyKkeColour();
  EXPECT_TRUE(Writes().empty()) << "the cached colour is written again";
}

TEST_F(ColourTest, KmoColoursShareTwoTexturePairs) {
  // Colour 0 takes pair 0, colour 2 takes pair 1, and colour 4 finds both in use and goes round to
  // pair 0 again.
  const uint8_t colours[3] = {0, 2, 4};
  const uint8_t pairs[3] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MakeKmo(float(i) * 10, colours[i]).m_nTexturePair, pairs[i]) << "kmo " << i;
  // The third colour overwrote pair 0, which the first kmo still draws with.
  EXPECT_EQ(LastInto("kmo_00_00"), "kmo_04_00.act");
  EXPECT_EQ(LastInto("kmo_01_00"), "kmo_02_00.act");
  EXPECT_EQ(enemies[0]->m_nTexturePair, 0);

  Writes().clear();
  // Colour 2 is still held by pair 1, so the fourth kmo joins that pair without taking the next
  // one in turn.
  EXPECT_EQ(MakeKmo(40, 2).m_nTexturePair, 1);
  EXPECT_TRUE(Writes().empty()) << "a colour a pair holds is loaded again";
}

TEST_F(ColourTest, HalAndKboWriteOnlyANewColour) {
  Enemy& h = Make(0, 0, kHalMotionMap, 0x57);
  h.m_nVariant = 2;
  h.SetupHal();
  Enemy& h2 = Make(10, 0, kHalMotionMap, 0x57);
  h2.m_nVariant = 2;
  h2.SetupHal();
  Enemy& k = Make(20, 0, kKboMotionMap, 0x28);
  k.m_nColour = 3;
  k.SetupKbo();
  // Three writes come from three set-ups: one for the first hal, none for the second in the same
  // variant, and two for the kbo, which has two textures.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"hal_00_00", "hal_02_00.act"}, {"kbo_00_00", "kbo_03_00.act"}, {"kbo_00_01", "kbo_03_01.act"}};
  EXPECT_EQ(Writes(), want);
  EXPECT_EQ(h.m_nSubType, 3);
  EXPECT_EQ(h.rec.maxSpeed, 0.5f);
  EXPECT_EQ(h.m_cSense.m_nReslotOdds, 1);
  EXPECT_EQ(k.m_nSubType, 2);
  EXPECT_EQ(k.m_bHoldUntilHit, 1);
  EXPECT_EQ(k.m_cSense.m_fScale, 3.5f);
  EXPECT_EQ(k.SphereFlags() & kBodyNoGround, 0u) << "the floor lies under the kbo";
}

TEST_F(ColourTest, FieldStartForgetsEveryCachedColour) {
  Enemy& a = Make(0, 0);
  a.m_nColour = 2;
  a.ApplyKkeColour();
  a.m_nSubType = 1;
  a.ApplyKmoColour();
  // These fields are moved off their starting values by hand, so that the checks below can tell a
  // reset from a field nobody touched.
  GetCommonColourCache().tob = 7;
  GetCommonColourCache().kmoBoundPair = 1;
  ResetEnemyColourCache();
  const CommonColourCache& c = GetCommonColourCache();
  // 255 stands for no colour loaded. No enemy here uses it as a colour, so the next set-up after a
  // reset differs from the cache and writes.
  EXPECT_EQ(c.kke, 255);
  EXPECT_EQ(c.hal, 255);
  EXPECT_EQ(c.kbo, 255);
  EXPECT_EQ(c.kmoPair[0], 255);
  EXPECT_EQ(c.kmoPair[1], 255);
  EXPECT_EQ(c.kmoNextPair, 0u);
  EXPECT_EQ(c.kmoBoundPair, 0xFFFFFFFFu);
  EXPECT_EQ(c.tob, 0);
  Writes().clear();
  // The same enemy asks for the same colour 2 as before. Without the reset this would be a cache
  // hit and write nothing.
  a.ApplyKkeColour();
  EXPECT_EQ(Writes().size(), 2u) << "the first kke of a field writes its palettes";
}

TEST_F(CommonEnemyTest, ACommonEnemyFadesInUnlessThePlayerIsInTheSpecialPose) {
  Enemy& normal = Make(0, 0);
  EXPECT_FLOAT_EQ(normal.alpha, 0.05f);
  EXPECT_EQ(normal.distanceFade, 1);
  // The pose is read while the enemy is constructed, so it has to be set before Make. The enemy
  // made earlier is not affected.
  field.pose = true;
  Enemy& posed = Make(10, 0);
  EXPECT_FLOAT_EQ(posed.alpha, 1.0f);
  EXPECT_EQ(posed.distanceFade, 0);
}

TEST_F(CommonEnemyTest, ConstructionLeavesIdleWithItsBodySphere) {
  Enemy& e = Make(0, 0);
  EXPECT_EQ(e.rec.state, 1);
  ASSERT_NE(e.hitSphere, nullptr);
  const Sphere* body = static_cast<const Sphere*>(e.hitSphere);
  EXPECT_EQ(body->kind, 4);
  EXPECT_FLOAT_EQ(body->radius, 4.5f);
  EXPECT_EQ(body->owner, &e);
  int live = 0;
  // Removed spheres remain in the registry without an owner, so only owned ones count. Exactly one
  // may be left, the body sphere checked above.
  for (const auto& s : hits.spheres) live += s->owner != nullptr;
  EXPECT_EQ(live, 1) << "the actor's own sphere is left behind";
  EXPECT_NE(e.rec.flags & actors::AF_ENEMY, 0u);
  EXPECT_EQ(GetEnemyState().liveCount, 1);
}

TEST_F(CommonEnemyTest, DestructionReleasesSlotCountAndRecordsTheDefeat) {
  Enemy& e = Make(0, 0);
  Make(5, 0);
  e.m_nDefeatFlag = 40;
  ASSERT_GE(SenseAcquireSlot(e.m_cSense), 0);
  // The slot number is copied out because e is a dangling reference once the enemy is erased.
  const int32_t slot = e.m_cSense.m_nSlot;
  // The count is set by hand to this enemy and one other attacker, so a correct release leaves 1
  // and not 0.
  GetEnemyState().attackerCount = 2;
  e.m_cSense.m_bAttacking = 1;
  enemies.erase(enemies.begin());
  EXPECT_EQ(GetEnemyState().slots[slot], 0);
  EXPECT_EQ(GetEnemyState().attackerCount, 1u);
  EXPECT_EQ(GetEnemyState().liveCount, 1);
  // The answer 1 means the flag was set before this call, which the destructor must have done.
  EXPECT_EQ(TestAndSetDefeatFlag(40), 1);
  EXPECT_EQ(field.exitCode, 13) << "a positive defeat counter ends the field with 13";
  EXPECT_EQ(LiveCommonEnemies().size(), 1u);
}

TEST_F(CommonEnemyTest, ARoleOutsideTheMotionSetPlaysNothing) {
  // A real motion player without motions: nothing may be started.
  CTCommonEnemy e(nullptr, nullptr, nullptr, 0, kYatMotionMap);
  e.PlayRole(46, 1.0f, 0.1f, false);  // the 0xff role
  e.PlayRole(55, 1.0f, 0.1f, false);
  e.PlayRole(200, 1.0f, 0.1f, false);
  // Two kinds of missing motion are told apart. Role 46 is in the map but holds 0xff, while role
  // 200 lies beyond it and gives -1. Neither may reach the motion player.
  EXPECT_EQ(e.RoleMotion(46), 0xff);
  EXPECT_EQ(e.RoleMotion(200), -1);
  EXPECT_EQ(e.motion.GetMotion(), 0u);
}

}  // namespace
}  // namespace common_test
