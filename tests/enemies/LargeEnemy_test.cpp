// The large-enemy base over a two-state test kind, a hit sphere double and a
// recording sound manager: hit-stop, received hits and the summed number,
// reactions, sound channels, culling and the draw passes, moves, the boss
// camera and colour tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "EnemyWorldDouble.h"
#include "KindFieldDouble.h"
#include "enemies/CTLargeEnemy.h"
#include "iface/CMActorHits.h"
#include "iface/CMSoundMng.h"
#include "iface/DefeatFlags.h"
#include "rules/CTCharStatus.h"
#include "tests/common/ActorHitsDouble.h"
#include "tests/common/SoundMngDouble.h"

namespace {

using enemies::CTLargeEnemy;
using enemies_test::PointObj;

// One hit sphere with whatever the test puts in it.
struct HitsDouble final : CMActorHitsDouble {
  // The tests use three bits: 1 for a live record, 0x80 for a hit received and 0x08 for recently
  // hit.
  uint32_t flags = 1;
  uint8_t attackKind = 0, attackByte = 0;
  float power = 0;
  int32_t kindClass = 0;
  // Any value but 0 makes QuerySpheres report one neighbour that pushes this far along x.
  float pushX = 0;
  // The two act on different queries: wall cuts SweepSphere short, ground gives SphereQuery a
  // plane to touch.
  bool wall = false, ground = false;
  int removed = 0;
  // The double is its own and only record, so the other methods ignore the record they are given.
  void* AddSphere(const VtgMatrix*, uint8_t, void*, float) override { return this; }
  void RemoveSphere(void*) override { ++removed, flags &= ~1u; }
  // The expected positions in MoveByPushesAndSlides are worked out from this 15.
  float GetRadius(void*) override { return 15; }
  void SetRadius(void*, float) override {}
  uint32_t GetFlags(void*) override { return flags; }
  void ChangeFlags(void*, uint32_t set, uint32_t clear) override { flags = (flags | set) & ~clear; }
  uint8_t GetAttackKind(void*) override { return attackKind; }
  uint8_t GetTouchedBy(void*) override { return 0; }
  float GetAttackPower(void*) override { return power; }
  void SetAttackPower(void*, float p) override { power = p; }
  uint8_t GetAttackByte(void*) override { return attackByte; }
  void GetHitPoint(void*, float out[4]) override { out[0] = out[1] = out[2] = out[3] = 0; }
  int32_t GetKindClass(void*) override { return kindClass; }
  void* GetOwner(void*) override { return nullptr; }
  CTCharStatus* GetOwnerStatus(void*) override { return nullptr; }
  void SetHitHandler(void*, CTActorHitHandler) override {}
  int32_t AttackSphere(void*, uint32_t, const CTActorAttack&) override { return 0; }
  // Keeps just the latest attack and answers with a record each time, so there is no miss to test
  // here.
  void* AttackSphereRecord(void*, uint32_t mask, const CTActorAttack& a) override {
    lastMask = mask, lastAttack = a;
    return &struck;
  }
  int struck = 0;
  int32_t AttackCapsule(void*, uint32_t, const CTActorAttack&) override { return 0; }
  const VtgMatrix* GetOwnerMatrix(void*) override { return nullptr; }
  void SetOwnerMatrix(void*, const VtgMatrix*) override {}
  int32_t QuerySpheres(void*, uint32_t, CTActorSphereVisit visit, void* arg) override {
    if (pushX == 0) return 0;
    CTActorSphere other{};
    other.push[0] = pushX;
    // The neighbour is handed over already marked as pushing, so the visitor has only to take up
    // the push.
    other.pushed = 1;
    visit(&other, arg);
    return 1;
  }
  // A wall at x = 10 facing -x.
  int32_t SphereQuery(void*, int32_t, uint32_t, const VtgVector& centre, float radius, CTActorContact* c) override {
    // With radius 15 a centre at x -6 reaches 9 and is clear, while one at x -4 reaches 11 and
    // touches.
    if (!ground || centre.x + radius <= 10.0f) return 0;
    c->point[0] = 10, c->point[1] = centre.y, c->point[2] = centre.z;
    c->normal[0] = -1, c->normal[1] = 0, c->normal[2] = 0;
    return 1;
  }
  int32_t QueryGround(void*, uint32_t, const VtgVector&, const VtgVector&, CTActorContact*) override { return 0; }
  int32_t QuerySegment(void*, uint32_t, const VtgVector&, const VtgVector&) override { return 0; }
  int32_t SweepSphere(void*, uint32_t, const VtgVector&, const VtgVector&, float* t) override {
    // When nothing is in the way t is not written, so the caller has to go by the return value.
    if (!wall) return 0;
    *t = 0.5f;
    return 1;
  }
  uint32_t lastMask = 0;
  CTActorAttack lastAttack{};
};

class TestKind final : public CTLargeEnemy {
 public:
  TestKind() : CTLargeEnemy(nullptr, nullptr, nullptr, nullptr, 0) {
    // The table is static because the enemy keeps a pointer to it after the constructor returns.
    // Its order gives the state numbers: 0 is Idle, 1 is Leave.
    static const StateHandler kStates[] = {enemies::KindState(&TestKind::Idle), enemies::KindState(&TestKind::Leave)};
    m_pStateTable = kStates;
    // Has to match the length of kStates.
    m_nStateCount = 2;
  }
  uint32_t Idle() {
    ++handled;
    return 0;
  }
  uint32_t Leave() { return 1; }
  void Think() override { ++thought; }
  // Only counts, so no hit takes HP or adds to the damage sum; tests that need a sum add it by
  // hand.
  void OnHit() override { ++hits; }
  void UpdateExtras() override { ++extras; }
  void DrawModel(VtgPacket*) override { ++drawn; }
  int handled = 0, thought = 0, hits = 0, extras = 0, drawn = 0;
};

class LargeEnemy : public ::testing::Test {
 protected:
  void SetUp() override {
    enemies::ResetEnemyState();
    world_.hasPlayer = true;
    BindEnemyWorld(&world_);
    SetActorHits(&hits_);
    SetSoundMng(&sound_);
  }
  // The enemies are locals of the test bodies, so they are gone before this runs and their
  // destructors still find the doubles bound. The second reset keeps their traces out of later
  // tests.
  void TearDown() override {
    SetSoundMng(nullptr);
    SetActorHits(nullptr);
    BindEnemyWorld(nullptr);
    enemies::ResetEnemyState();
  }
  // Sets the received bit on top of the others, leaving the live bit alone. The enemy sees it only
  // if its m_pHitObj points at hits_.
  void Hit(uint8_t type) {
    hits_.attackKind = type;
    hits_.flags |= 0x80;
  }
  enemies_test::WorldDouble world_;
  HitsDouble hits_;
  enemies_test::KindSound sound_;
};

TEST_F(LargeEnemy, HitStopFreezesTheHandlerForTwoFrames) {
  TestKind e;
  e.m_pHitObj = &hits_;
  e.Update();
  EXPECT_EQ(e.handled, 1);
  Hit(5);
  e.Update();
  EXPECT_EQ(e.hits, 1);
  // The update that takes the hit still runs the handler, which makes handled 2; the stop covers
  // the two updates after it.
  EXPECT_EQ(e.m_nHitStop, 2);
  // The mask 0x88 picks out both bits, so one comparison checks that 0x80 went and 0x08 came.
  EXPECT_EQ(hits_.flags & 0x88, 0x08u) << "received bit cleared, recently-hit bit set";
  const int extras = e.extras;
  const uint16_t tick = e.m_nTick;
  e.Update();
  e.Update();
  EXPECT_EQ(e.handled, 2) << "no handler during hit-stop";
  EXPECT_EQ(e.thought, 2);
  EXPECT_EQ(e.m_nTick, tick) << "the rest of the update stands still";
  EXPECT_EQ(e.extras, extras + 2) << "only the extras run";
  e.Update();
  EXPECT_EQ(e.handled, 3);
  // State 1 is Leave in the table, whose return value Update passes on.
  e.state = 1;
  EXPECT_EQ(e.Update(), 1u) << "a handler's 1 removes the enemy";
}

TEST_F(LargeEnemy, TwoHitsShowOneSummedNumber) {
  TestKind e;
  e.m_pHitObj = &hits_;
  e.m_bInvincible = 0;
  Hit(5);
  e.Update();
  // The sum has to be something other than 0 for the number to be pending; the second blow brings
  // it from 7 to 12.
  e.m_nDamageSum = uint16_t(e.m_nDamageSum + 7);  // what the first blow did
  for (int i = 0; i < 2; ++i) e.Update();         // hit-stop
  Hit(5);
  e.Update();
  e.m_nDamageSum = uint16_t(e.m_nDamageSum + 5);
  EXPECT_EQ(e.m_nDamageDelay, 54) << "every hit starts the delay again";
  // These two hit-stop updates do not use up the delay, which is why the loop below still needs
  // all 54.
  for (int i = 0; i < 2; ++i) e.Update();
  // The limit of 100 ends the loop if the sum never returns to 0, so the test fails instead of
  // hanging.
  int frames = 0;
  while (e.m_nDamageSum != 0 && frames < 100) e.Update(), ++frames;
  EXPECT_EQ(frames, 54) << "shown 54 full updates after the second hit";
}

// Hit sounds pass the actors' gate 5 below type 12 and gate 8 from 12 on,
// once per gate period, and leave the enemies' own gates alone.
TEST_F(LargeEnemy, HitSoundsPassTheActorsGatesFiveAndEight) {
  const struct {
    uint8_t type;
    int32_t gate, sound;
  } cases[] = {{5, 5, 22}, {11, 5, 22}, {12, 8, 34}, {20, 8, 34}};
  for (const auto& c : cases) {
    // Cleared for each case but not between the two passes, because the second pass needs the gate
    // that the first one closed.
    std::memset(world_.actorGates, 0, sizeof world_.actorGates);
    for (int closed = 0; closed < 2; ++closed) {
      // A new enemy for each pass shows that the gate is shared: the second enemy is silent
      // because of the first one's sound.
      TestKind e;
      e.m_pHitObj = &hits_;
      sound_.played.clear();
      // The hit is given again because processing the first one cleared the received bit.
      // ProcessHit answers 1 on the silent pass too, as the gate holds back only the sound.
      Hit(c.type);
      EXPECT_EQ(e.ProcessHit(), 1) << int(c.type);
      EXPECT_EQ(sound_.played, closed ? std::vector<int32_t>{} : std::vector<int32_t>{c.sound}) << int(c.type);
      EXPECT_EQ(world_.actorGates[c.gate], 4) << int(c.type);
    }
    EXPECT_EQ(world_.actorGates[c.gate == 5 ? 8 : 5], 0) << int(c.type);
    for (uint8_t g : world_.enemyGates) EXPECT_EQ(g, 0) << int(c.type);
  }
}

TEST_F(LargeEnemy, TypeTwentySixIsNeverProcessed) {
  TestKind e;
  e.m_pHitObj = &hits_;
  Hit(26);
  // Asked repeatedly because the bit is never cleared, so each call meets the same hit again and
  // must turn it down again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e.ProcessHit(), 0);
  EXPECT_NE(hits_.flags & 0x80, 0u) << "the received bit stays";
  EXPECT_EQ(e.hits, 0);
}

TEST_F(LargeEnemy, DerivedReactions) {
  TestKind e;
  e.m_pHitObj = &hits_;
  // Types are picked from both sides of 12, where the default reaction changes from 0 to 2, along
  // with those that have one of their own. Type 26 has a reaction although ProcessHit does not
  // take it.
  const struct {
    uint8_t type;
    int32_t reaction;
  } cases[] = {{9, 4}, {10, 3}, {22, 6}, {23, 4}, {26, 7}, {0, 0}, {11, 0}, {12, 2}, {30, 2}};
  for (const auto& c : cases) {
    hits_.attackKind = c.type;
    EXPECT_EQ(e.DeriveReaction(), c.reaction) << int(c.type);
  }
  e.status = new CTCharStatus(0x4B, 0);
  // With no HP left the result is 10 for the whole list, so defeat outranks the types' own
  // reactions.
  e.status->hp = 0;
  for (const auto& c : cases) {
    hits_.attackKind = c.type;
    EXPECT_EQ(e.DeriveReaction(), 10) << "HP 0, whatever the type " << int(c.type);
  }
}

TEST_F(LargeEnemy, ReactionSoundsGolden) {
  // Indexed by reaction; the empty entries 5, 10 and 11 stand for reactions that play nothing.
  const std::vector<int32_t> golden[12] = {{22}, {63}, {35}, {23}, {25}, {}, {27}, {34}, {63}, {120}, {}, {}};
  for (int32_t r = 0; r < 12; ++r) {
    TestKind e;
    e.m_pHitObj = &hits_;
    sound_.played.clear();
    // Opened again for each reaction, or the gate closed by one sound would silence the next.
    std::memset(world_.enemyGates, 0, sizeof world_.enemyGates);
    e.ReactToHit(2, e.position, r);
    EXPECT_EQ(sound_.played, golden[r]) << "reaction " << r;
  }
  // A gated reaction sound closes the enemies' gate 3 for the next one.
  TestKind first, second;
  sound_.played.clear();
  std::memset(world_.enemyGates, 0, sizeof world_.enemyGates);
  first.ReactToHit(2, first.position, 0);
  // Reaction 2 would play 35 by the list above, but the first enemy's sound has just closed the
  // gate they share.
  second.ReactToHit(2, second.position, 2);
  EXPECT_EQ(sound_.played, std::vector<int32_t>{22});
  EXPECT_EQ(world_.enemyGates[3], 4);
  TestKind e;
  sound_.played.clear();
  e.ReactToHit(2, e.position, 12);
  EXPECT_TRUE(sound_.played.empty()) << "12 and up do nothing";
}

TEST_F(LargeEnemy, ABusyChannelIsReplacedAndStoppedOnTheThirdUpdate) {
  TestKind e;
  // The sound double is new for each test, so this handle is 100 and the one that replaces it is
  // 101.
  const int32_t first = e.PlayChannelSe(40, nullptr, 0);
  EXPECT_EQ(e.m_aSeStop[0], 0) << "a free channel's sound ends by itself";
  e.Update();
  EXPECT_TRUE(sound_.moved.empty()) << "and is not moved";
  // Taking over a busy channel stops the old sound at once and puts the new one on a timer: two
  // updates move it, the third stops it and sets the channel's handle and id back to -1.
  const int32_t second = e.PlayChannelSe(41, nullptr, 0);
  ASSERT_EQ(sound_.stopped, std::vector<int32_t>{first});
  EXPECT_EQ(e.m_aSeHandle[0], second);
  e.Update();
  e.Update();
  EXPECT_EQ(sound_.moved, (std::vector<int32_t>{second, second}));
  EXPECT_EQ(sound_.stopped.size(), 1u);
  e.Update();
  EXPECT_EQ(sound_.stopped, (std::vector<int32_t>{first, second}));
  EXPECT_EQ(e.m_aSeHandle[0], -1);
  EXPECT_EQ(e.m_aSeId[0], -1);
}

TEST_F(LargeEnemy, CullingConeAndDrawPasses) {
  const VtgVector eye{0, 0, 0, 0}, dir{0, 0, 1, 0};  // looking down +z
  world_.eye = &eye, world_.dir = &dir;
  TestKind e;
  // With s completing the unit vector, the enemy is 100 away and c is exactly its cosine to the
  // view direction. The two values lie just either side of the limit 0.7, about 45.6 degrees off
  // the axis.
  const float c = 0.7001f, s = std::sqrt(1 - c * c);
  e.position = {s * 100, 0, c * 100, 0};
  e.Update();
  EXPECT_EQ(e.m_bCulled, 0) << "at the edge of the cone";
  const float c2 = 0.6999f, s2 = std::sqrt(1 - c2 * c2);
  e.position = {s2 * 100, 0, c2 * 100, 0};
  e.Update();
  EXPECT_EQ(e.m_bCulled, 1);
  const struct {
    float alpha;
    int opaque, translucent;
  } passes[] = {{1.0f, 1, 0}, {0.5f, 0, 1}, {0.999f, 0, 1}, {0.0f, 0, 0}};
  // The enemy is still culled from the step above, so the passes go by alpha alone. Exactly 1 is
  // opaque, so 0.999 already belongs to the translucent pass, and 0 is drawn in neither.
  for (const auto& p : passes) {
    e.alpha = p.alpha;
    e.drawn = 0;
    e.DrawOpaque(nullptr);
    EXPECT_EQ(e.drawn, p.opaque) << p.alpha;
    e.drawn = 0;
    e.DrawTranslucent(nullptr);
    EXPECT_EQ(e.drawn, p.translucent) << p.alpha;
  }
  // Both point to locals of this test, so they are taken back before those go out of scope.
  world_.eye = world_.dir = nullptr;
}

TEST_F(LargeEnemy, MoveByPushesAndSlides) {
  TestKind e;
  e.m_pHitObj = &hits_;
  hits_.pushX = 2;
  e.MoveBy({1, 0, 0, 0});
  EXPECT_FLOAT_EQ(e.position.x, 3.0f) << "pushed out of the other sphere";
  hits_.pushX = 0;
  hits_.wall = true;
  e.position = {0, 0, 0, 0};
  e.MoveBy({4, 0, 0, 0});
  // The sweep along 4 + 15 stops half way: back by 9.5.
  EXPECT_FLOAT_EQ(e.position.x, -5.5f);
  hits_.wall = false;
  hits_.ground = true;
  // The step would bring x to -4, where the sphere of 15 reaches 11, past the wall at 10. The move
  // is held to about -5 in x while the part along z remains.
  e.position = {-6, 0, 0, 0};
  e.MoveBy({2, 0, 3, 0});
  EXPECT_LT(e.position.x, 10.0f - 15.0f + 0.01f) << "kept off the wall";
  EXPECT_GT(e.position.z, 0.0f) << "slid along it";
  // The neighbour would push by 5, so an x of exactly 1 shows that the flag left the push out.
  e.m_bNoPush = 1;
  hits_.ground = false;
  hits_.pushX = 5;
  e.position = {0, 0, 0, 0};
  e.MoveBy({1, 0, 0, 0});
  EXPECT_FLOAT_EQ(e.position.x, 1.0f) << "no push";
}

TEST_F(LargeEnemy, TheBossCameraKeepsTheEyeFiveAboveThePlayer) {
  PointObj player;
  world_.playerObject = &player;
  TestKind e;
  e.position = {10, -300, 0, 0};  // far above: the plain eye would sink below the player
  // Set beforehand so that the 0 below can only come from InitBossCamera.
  world_.bossCameraWord = 1;
  e.InitBossCamera();
  EXPECT_FLOAT_EQ(e.m_vCamEye.y, -5.0f);
  EXPECT_EQ(world_.bossCameraWord, 0) << "the start clears the field's boss-camera word";
  e.position = {40, 0, 0, 0};  // level: the eye stays where it is
  e.InitBossCamera();
  EXPECT_LT(e.m_vCamEye.y, -5.0f);
  // The enemy is at x = 40, so an eye at -70 has the player between the two.
  EXPECT_NEAR(e.m_vCamEye.x, -70.0f, 0.5f) << "behind the player";
  // The camera is given 60 updates to settle before its direction is checked, which must still be
  // of unit length.
  for (int i = 0; i < 60; ++i) e.UpdateBossCamera();
  const VtgVector& d = world_.bossDir;
  EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-4f);
  EXPECT_GT(d.x, 0.9f) << "toward the enemy";
}

TEST_F(LargeEnemy, AttackSphereMarksAndAsks) {
  TestKind e;
  e.m_pHitObj = &hits_;
  EXPECT_EQ(e.AttackSphere({1, 2, 3, 0}, 9, 20, 6, nullptr), &hits_.struck) << "the record struck";
  EXPECT_EQ(hits_.flags & 0x02000004u, 0x02000004u);
  EXPECT_EQ(hits_.lastMask, 0x100C8Bu);
  // The fourth argument travels in the last element of the attack's vector.
  EXPECT_EQ(hits_.lastAttack.vector[3], 6.0f);
  EXPECT_EQ(hits_.lastAttack.kind, 9u);
  e.m_bWideHitMask = 1;
  e.AttackSphere({1, 2, 3, 0}, 9, 20, 6, nullptr);
  // The wide mask adds to the usual one and replaces nothing: the result is 0x100CFB.
  EXPECT_EQ(hits_.lastMask, 0x100C8Bu | 0x78u);
}

TEST_F(LargeEnemy, TheDestructorRecordsTheDefeatAndLetsGo) {
  enemies_test::EventFlagsDouble events;
  BindEventFlags(&events);
  {
    // The inner block makes the destructor run while the doubles are still bound and can be
    // checked.
    TestKind e;
    EXPECT_EQ(enemies::GetEnemyState().liveCount, 1);
    e.m_pHitObj = &hits_;
    e.m_nDefeatFlag = 33;
    PointObj target;
    e.m_cSense.m_pTarget = &target;
    enemies::GetEnemyState().slots[4] = 1;
    e.m_cSense.m_nSlot = 4, e.m_cSense.m_bSlotHeld = 1;
    e.m_cSense.m_bAttacking = 1;
    // Starts at 2 so that the check for 1 shows the enemy giving back its own share and not
    // clearing the count.
    enemies::GetEnemyState().attackerCount = 2;
    e.PlayChannelSe(5, nullptr, 1);
  }
  EXPECT_EQ(enemies::GetEnemyState().liveCount, 0);
  EXPECT_TRUE(TestDefeatFlag(33));
  EXPECT_TRUE(events.flags[33]);
  EXPECT_EQ(enemies::GetEnemyState().slots[4], 0);
  EXPECT_EQ(enemies::GetEnemyState().attackerCount, 1u);
  EXPECT_EQ(hits_.flags & 1u, 0u) << "the record is let go";
  EXPECT_EQ(sound_.stopped.size(), 1u);
  // The flags double is local to this test and TearDown does not unbind it.
  BindEventFlags(nullptr);
}

TEST(ActPalette, EntriesFromTheTable) {
  std::vector<uint8_t> data(800);
  // Neighbouring bytes differ, so swapped channels would show: the first three are 3, 10 and 17,
  // which makes entry 0 0xFF110A03.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  uint32_t out[256];
  ASSERT_TRUE(enemies::ActPaletteEntries(data.data(), uint32_t(data.size()), out));
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t r = data[i * 3], g = data[i * 3 + 1], b = data[i * 3 + 2];
    ASSERT_EQ(out[i], 0xFF000000u | b << 16 | g << 8 | r) << i;
  }
  uint32_t untouched[256];
  std::memset(untouched, 0xAB, sizeof untouched);
  // 256 entries of three bytes need 768, so 700 is refused; the 0xAB fill shows that nothing was
  // written before the refusal.
  EXPECT_FALSE(enemies::ActPaletteEntries(data.data(), 700, untouched));
  EXPECT_EQ(untouched[0], 0xABABABABu) << "a short table changes nothing";
  // A null table is turned down even when the size given would be enough.
  EXPECT_FALSE(enemies::ActPaletteEntries(nullptr, 800, untouched));
}

}  // namespace
