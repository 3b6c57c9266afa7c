// The party character driven frame by frame: a scripted motion player (a
// motion advances by a fixed phase step and ends at 1 when played once), a
// small hit registry of spheres at fixed points, and a leader whose record,
// trail and input lock the tests set.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "actors/CTMotionSlots.h"
#include "actors/CTPartyChar.h"
#include "actors/CTPlayer.h"
#include "actors/PlayerLoader.h"
#include "iface/CMActorHits.h"
#include "rules/CTCharStatus.h"
#include "tests/actors/FakePhase.h"
#include "tests/common/ActorHitsDouble.h"

namespace {

using namespace actors;

struct Sphere {
  const VtgMatrix* matrix = nullptr;
  VtgVector at{0, 0, 0, 1};  // without a matrix
  void* owner = nullptr;
  float radius = 4.0f;
  uint8_t kind = 0, touchedBy = 0;
  uint32_t flags = 0;
  VtgVector Position() const { return matrix ? matrix->col[3] : at; }
};

// Kinds by the masks' bits; the ground is one height under every point.
class Hits final : public CMQuietActorHitsDouble {
 public:
  void* AddSphere(const VtgMatrix* m, uint8_t kind, void* owner, float radius) override {
    auto s = std::make_unique<Sphere>();
    s->matrix = m, s->kind = kind, s->owner = owner, s->radius = radius;
    spheres.push_back(std::move(s));
    return spheres.back().get();
  }
  Sphere* AddTarget(VtgVector at, float radius, uint8_t kind = 3) {
    void* s = AddSphere(nullptr, kind, nullptr, radius);
    static_cast<Sphere*>(s)->at = at;
    return static_cast<Sphere*>(s);
  }
  void RemoveSphere(void* s) override { S(s)->flags = 0, S(s)->kind = 255; }
  float GetRadius(void* s) override { return S(s)->radius; }
  void SetRadius(void* s, float r) override { S(s)->radius = r; }
  uint32_t GetFlags(void* s) override { return S(s)->flags; }
  void ChangeFlags(void* s, uint32_t set, uint32_t clear) override { S(s)->flags = (S(s)->flags | set) & ~clear; }
  uint8_t GetTouchedBy(void* s) override { return S(s)->touchedBy; }
  void SetTouchedBy(void* s, uint8_t k) override { S(s)->touchedBy = k; }
  void SetKind(void* s, uint8_t k) override { S(s)->kind = k; }
  uint8_t GetKind(void* s) override { return S(s)->kind; }
  void* GetOwner(void* s) override { return S(s)->owner; }
  int32_t AttackSphere(void*, uint32_t mask, const CTActorAttack& a) override {
    attacks.push_back({mask, a.kind, a.vector[3]});
    return 0;
  }
  const VtgMatrix* GetOwnerMatrix(void* s) override { return S(s)->matrix; }
  void SetOwnerMatrix(void* s, const VtgMatrix* m) override { S(s)->matrix = m; }
  int32_t QueryGround(void*, uint32_t, const VtgVector&, const VtgVector&, CTActorContact* hit) override {
    if (!ground) return 0;
    hit->point[1] = groundY;
    return 1;
  }
  void* FindNearby(void* self, uint32_t mask, float reach, float out[4]) override {
    const VtgVector own = S(self)->Position();
    Sphere* best = nullptr;
    float bestDist = reach;
    for (auto& s : spheres) {
      if (s.get() == self || s->kind > 19 || !(mask >> s->kind & 1) || (s->flags & 0x10000000)) continue;
      const VtgVector p = s->Position();
      const float d = std::sqrt((p.x - own.x) * (p.x - own.x) + (p.y - own.y) * (p.y - own.y) +
                                (p.z - own.z) * (p.z - own.z));
      if (d <= bestDist) best = s.get(), bestDist = d;
    }
    if (best) {
      const VtgVector p = best->Position();
      out[0] = p.x, out[1] = p.y, out[2] = p.z, out[3] = 1;
    }
    return best;
  }

  struct Attack {
    uint32_t mask, kind;
    float radius;
  };
  std::vector<std::unique_ptr<Sphere>> spheres;
  std::vector<Attack> attacks;
  bool ground = false;
  float groundY = 0.0f;

 private:
  static Sphere* S(void* s) { return static_cast<Sphere*>(s); }
};

class Party : public CTPartyChar {
 public:
  // The companion's own pair of tables.
  explicit Party(int32_t type = 2) : CTPartyChar(nullptr, nullptr, nullptr, 0, kSuiTables.slots.slot) {
    altMotionTable = kSuiTables.scene.slot;
    status->Init(type, 0);
    statusType = uint32_t(type);
    SetupByCharacter();
    rec.state = 1;
    rec.frame = 100;
    rec.maxSpeed = 1.0f;
  }
  void PlaySlot(int32_t slot, float, float, float from, bool playOnce) override {
    if (slot < 0 || slot >= kPartySlotCount) return;
    PlayMotion(motionTable[slot], 1.0f, 0.0f, from, playOnce);
  }
  void PlayMotion(int32_t m, float, float, float from, bool playOnce) override {
    playing = m, phase = from, once = playOnce, ended = false;
    plays.push_back(m);
  }
  int32_t PlayingSlot() override { return FindMotionSlot(playing); }
  int32_t CurrentMotion() override { return playing; }
  float MotionLength(int32_t) override { return 1.0f; }
  float GetMotionPhase() override { return phase; }
  bool IsMotionEnded() override { return ended; }
  void SetMotionLoop(bool on) override { once = !on; }
  void SetMotionSpeed(float) override {}
  float GetMotionBlend() override { return 1.0f; }
  uint32_t Random(uint32_t range) override {
    if (rolls.empty()) return 0;
    const uint32_t v = rolls.front();
    rolls.pop_front();
    return range ? v % range : v;
  }
  bool ProjectToScreen(const VtgVector& w, int32_t* x, int32_t* y, int32_t* z) override {
    // In view: x within 100 of the origin.
    *x = std::fabs(w.x) <= 100.0f ? 0 : 1000, *y = 0, *z = 10;
    return true;
  }
  int32_t MoveWithCollision(VtgVector* v) override {
    position.x += 2.0f * v->x, position.y += 2.0f * v->y, position.z += 2.0f * v->z;
    BuildWorld();
    return 0;
  }
  void Frame() {
    ++rec.frame;
    PreUpdate(rec);
    RunState(rec);
    StepFakePhase(phase, step, once, ended);
  }
  void Place(float x, float z) {
    position = {x, 0, z, 1};
    BuildWorld();
  }

  int32_t playing = -1;
  float phase = 0.0f, step = 0.01f;
  bool once = false, ended = false;
  std::vector<int32_t> plays;
  std::deque<uint32_t> rolls;
};

class PartyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActorHits(&hits);
    leaderActor = std::make_unique<actors::CTValObj>(nullptr, nullptr, nullptr, 0);
    leaderActor->position = {0, 0, 0, 1};
    leader.actor = leaderActor.get();
    leader.inputLock = &inputLock;
    leader.stanceMode = &stanceMode;
    leader.inBattle = &inBattle;
    leader.breadcrumbs = breadcrumbs;
    leader.breadcrumbSlot = &breadcrumbSlot;
    leader.partyBeastCaller = &beastCaller;
    leader.swordPropInHand = &inHand;
    leader.eye = &eye;
    SetPartyLeader(&leader);
  }
  void TearDown() override {
    SetPartyLeader(nullptr);
    SetActivationScene(false);
    leaderActor.reset();
    SetActorHits(nullptr);
  }
  void PlayerSheathed(bool on) {
    if (on)
      leaderActor->rec.flags |= AF_SHEATHED;
    else
      leaderActor->rec.flags &= ~AF_SHEATHED;
  }

  Hits hits;
  std::unique_ptr<actors::CTValObj> leaderActor;
  CTPartyLeader leader;
  uint8_t inputLock = 0, stanceMode = 0, inBattle = 0, breadcrumbSlot = 0, inHand = 1;
  VtgVector breadcrumbs[4] = {};
  void* beastCaller = nullptr;
  VtgVector eye{0, -50, -200, 1};
};

TEST_F(PartyTest, TheGameLeftTheActivationIndexAndTheWarpCooldownUnsetTheyStartAtZero) {
  Party p;
  EXPECT_EQ(p.activationIndex, 0);
  EXPECT_EQ(p.warpCooldown, 0);
  EXPECT_EQ(p.chainLength, 1);
  EXPECT_EQ(p.followCounter, 0);
  EXPECT_EQ(p.beastCooldown, 0);
}

// Idle on the player's side: how far it keeps and whether it walks or runs.
TEST_F(PartyTest, KeepDistanceFromThePlayerSheathedAndDrawn) {
  struct Row {
    bool sheathed;
    float distance;
    int32_t state;    // after Think
    int32_t moves;    // 2 runs, 1 walks, 0 stays
  } rows[] = {
      {true, 33.0f, 2, 2},  {true, 32.0f, 2, 1}, {true, 25.0f, 2, 1},  {true, 24.0f, 1, 0},
      {true, 10.0f, 1, 0}, {false, 65.0f, 2, 2}, {false, 64.0f, 1, 0}, {false, 40.0f, 1, 0},
  };
  for (const Row& row : rows) {
    Party p;
    PlayerSheathed(row.sheathed);
    if (row.sheathed) p.rec.flags |= AF_SHEATHED;
    p.Place(row.distance, 0);
    const int32_t r = p.Think(p.rec);
    EXPECT_EQ(p.rec.state, row.state) << row.distance << " sheathed " << row.sheathed;
    const int32_t slot = row.moves == 2 ? p.GetRunMotion() : row.moves == 1 ? p.GetWalkMotion() : -1;
    EXPECT_EQ(p.playing, slot < 0 ? -1 : int32_t(p.motionTable[slot])) << row.distance << " sheathed " << row.sheathed;
    EXPECT_EQ(r, row.state == 2 ? 0 : 1) << row.distance;
    if (row.state == 2) {
      EXPECT_EQ(p.rec.target, &leaderActor->position);
    }
  }
}

TEST_F(PartyTest, ThinkOffOnlyStandsAndTheHostileSideSwitchesSphereKindAndStance) {
  Party p;
  p.Place(100, 0);
  p.thinkOff = 1;
  EXPECT_EQ(p.Think(p.rec), 1);
  EXPECT_EQ(p.rec.state, 1);
  p.thinkOff = 0;
  p.hostile = 1;
  p.Think(p.rec);
  EXPECT_EQ(hits.GetKind(p.hitSphere), 4);
  EXPECT_EQ(stanceMode, 1);
  EXPECT_EQ(p.TargetMask(), kPlayerSideMask);
  p.hostile = 0;
  p.Think(p.rec);
  EXPECT_EQ(hits.GetKind(p.hitSphere), 7);
  EXPECT_EQ(p.TargetMask(), kEnemySideMask);
}

// The player sheathes: the companion follows on the fourth frame; the player
// draws: on the ninth, or on the frame an enemy's sphere touches it.
TEST_F(PartyTest, FollowsThePlayersSheatheAndDraw) {
  const struct {
    bool sheathes;  // the player's move; the companion starts the other way
    int32_t frames, frame, state;
    uint32_t flag;
  } follows[] = {{true, 10, 4, 9, AF_SHEATHED}, {false, 12, 9, 10, AF_DREW_WITH_PLAYER}};
  for (const auto& f : follows) {
    SCOPED_TRACE(f.sheathes);
    Party p;
    if (!f.sheathes) p.rec.flags |= AF_SHEATHED;
    PlayerSheathed(f.sheathes);
    int32_t frame = 0;
    for (int32_t i = 1; i <= f.frames && !frame; ++i)
      if (p.FollowStance(p.rec)) frame = i;
    EXPECT_EQ(frame, f.frame);
    EXPECT_EQ(p.rec.state, f.state);
    EXPECT_TRUE(p.rec.flags & f.flag);
    if (f.sheathes) {
      EXPECT_TRUE(hits.GetFlags(p.hitSphere) & 0x10000000);
    }
  }
  {
    Party p;
    p.rec.flags |= AF_SHEATHED;
    p.hostile = 1;
    EXPECT_EQ(p.FollowStance(p.rec), 0);
    hits.SetTouchedBy(p.hitSphere, 4);
    EXPECT_EQ(p.FollowStance(p.rec), 1);
    EXPECT_EQ(inBattle, 1);
  }
  {
    // Early frames and the input lock hold it.
    Party p;
    PlayerSheathed(true);
    p.rec.frame = 29;
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(p.FollowStance(p.rec), 0);
    p.rec.frame = 100;
    inputLock = 1;
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(p.FollowStance(p.rec), 0);
    inputLock = 0;
  }
}

// An enemy of radius 4 near an idle, drawn companion: it closes in while
// farther than 30 (4 x 1.5 + 24) and attacks from 30 on.
TEST_F(PartyTest, ClosesInOnAnEnemyAndAttacksWithinItsReach) {
  struct Row {
    float distance;
    int32_t state;
  } rows[] = {{31.0f, 2}, {30.5f, 2}, {30.0f, 102}, {20.0f, 102}};
  for (const Row& row : rows) {
    Party p(9);
    ASSERT_GT(p.status->CountEnemyChains(), 0);
    p.beastCooldown = 1;  // no beast this time
    p.Place(0, 0);
    Sphere* enemy = hits.AddTarget({row.distance, 0, 0, 1}, 4.0f);
    p.Think(p.rec);
    EXPECT_EQ(p.rec.state, row.state) << row.distance;
    if (row.state == 102) {
      EXPECT_EQ(p.playing, CTPartyChar::GetTechniqueMotion(p.chain[0])) << row.distance;
      EXPECT_EQ(p.stateStep, 0);
      EXPECT_EQ(p.cheerArmed, 1);
    }
    enemy->kind = 255;
  }
}

// The game drew GetRandom(0), the raw word, for a type without chains: such
// a character does not attack.
TEST_F(PartyTest, WithoutAttackChainsItDoesNotAttack) {
  Party p(101);
  ASSERT_EQ(p.status->CountEnemyChains(), 0);
  p.Place(0, 0);
  hits.AddTarget({10, 0, 0, 1}, 4.0f);
  p.rolls = {0xFFFFFFFFu};
  EXPECT_EQ(p.Think(p.rec), 1);
  EXPECT_EQ(p.rec.state, 1);
}

// A chain of length 5 plays at most five techniques; a -1 entry, a downed
// target or a target 20 away ends it after the current technique.
TEST_F(PartyTest, ChainPlaysItsLengthAndEndsEarly) {
  struct Row {
    const char* when;
    int32_t minusOneAt;   // entry that is -1, or 11
    int32_t downAfter;    // techniques after which the target is down, or 99
    float targetDistance;
    int32_t played;
  } rows[] = {
      {"full chain", 11, 99, 10.0f, 5},
      {"a -1 entry", 3, 99, 10.0f, 3},
      {"a downed target", 11, 2, 10.0f, 2},
      {"a target 20 away", 11, 99, 20.0f, 1},
  };
  for (const Row& row : rows) {
    Party p(9);
    p.chainLength = 5;
    p.Place(0, 0);
    Sphere* enemy = hits.AddTarget({row.targetDistance, 0, 0, 1}, 4.0f);
    for (int32_t i = 0; i < 11; ++i) p.chain[i] = i < row.minusOneAt ? 1 + i : -1;
    p.rec.state = 102;
    p.rec.target = &p.targetPoint;
    p.targetPoint = {row.targetDistance, 0, 0, 1};
    p.PlayMotion(CTPartyChar::GetTechniqueMotion(p.chain[0]), 1, 0.2f, 0, true);
    p.plays.clear();
    int32_t techniques = 1;
    for (int32_t f = 0; f < 2000 && p.rec.state == 102; ++f) {
      const size_t before = p.plays.size();
      p.Frame();
      if (p.plays.size() > before && p.rec.state == 102) ++techniques;
      if (techniques >= row.downAfter) enemy->flags |= 0x2000;
    }
    EXPECT_EQ(techniques, row.played) << row.when;
    EXPECT_EQ(p.rec.state, 1) << row.when;
    enemy->kind = 255;
  }
}

// Character 9 at full HP: 90 - 30 x beasts - 50 is the chance.
TEST_F(PartyTest, BeastChanceFallsWithEveryBeastCalled) {
  struct Row {
    uint8_t beastsBefore;
    uint32_t roll;
    bool calls;
  } rows[] = {{0, 40, true}, {0, 41, false}, {1, 10, true}, {1, 11, false}, {2, 0, true}, {2, 1, false}};
  for (const Row& row : rows) {
    Party p(9);
    ASSERT_EQ(p.status->GetHpPercent(), 100);
    p.beastCount = row.beastsBefore;
    p.rolls = {row.roll, 0};
    EXPECT_EQ(p.TryBeastActivation(), row.calls ? 1 : 0) << int(row.beastsBefore) << " " << row.roll;
    if (row.calls) {
      EXPECT_EQ(p.rec.state, 104);
      EXPECT_EQ(p.beastLevel, 2);
      EXPECT_EQ(p.beastCooldown, 5);
      EXPECT_EQ(beastCaller, &p);
    }
  }
}

TEST_F(PartyTest, BeastElementsByCharacterAndTheCooldownRefusesFiveTries) {
  auto elementsCalled = [](Party& p, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
      p.beastCount = 0, p.beastCooldown = 0, p.rec.state = 1;
      p.rolls = {0, 0, 0};
      if (p.TryBeastActivation()) out.push_back(p.beastElement);
    }
    return out;
  };
  Party eight(8);
  eight.charMode = 1;
  eight.SetupByCharacter();
  EXPECT_EQ(elementsCalled(eight, 3), (std::vector<int>{4, 4, 4}));
  CTCharStatus player(kPlayerTypeId, 0);
  player.level = 2;
  ASSERT_EQ(GetPlayerStatus(), &player);
  Party ten(10);
  EXPECT_EQ(elementsCalled(ten, 4), (std::vector<int>{0, 3, 0, 3}));
  // After a call five attempts are refused.
  Party nine(9);
  nine.rolls = {0, 0};
  ASSERT_EQ(nine.TryBeastActivation(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(nine.TryBeastActivation(), 0) << i;
  nine.rolls = {0, 0};
  EXPECT_EQ(nine.TryBeastActivation(), 1);
  Party plain(3);
  EXPECT_EQ(plain.elementCount, 0);
  EXPECT_EQ(plain.TryBeastActivation(), 0);
}

// The beast's strike takes the side's mask: the game's always hit the
// player's side, also for a companion.
TEST_F(PartyTest, BeastStrikeTakesTheSidesMaskAndTheLevelsRadius) {
  struct Row {
    uint8_t hostile, level;
    uint32_t mask, kind;
    float radius;
  } rows[] = {{0, 1, 0x100C78, 18, 10.0f}, {0, 3, 0x100C78, 20, 25.0f}, {1, 2, 0x100C8B, 19, 15.0f}};
  for (const Row& row : rows) {
    Party p(9);
    p.hostile = row.hostile;
    p.beastLevel = row.level;
    hits.attacks.clear();
    p.OnBeastHit({1, 2, 3, 1}, 10.0f);
    ASSERT_EQ(hits.attacks.size(), 1u);
    EXPECT_EQ(hits.attacks[0].mask, row.mask);
    EXPECT_EQ(hits.attacks[0].kind, row.kind);
    EXPECT_FLOAT_EQ(hits.attacks[0].radius, row.radius);
    EXPECT_FALSE(hits.GetFlags(p.hitSphere) & 0x4);
  }
}

// The player's beast strikes for the party member that called it, with the
// member's side.
TEST_F(PartyTest, ThePlayersBeastHitGoesToThePartyMemberThatCalledIt) {
  Party p(9);
  actors::CTPlayer player(nullptr, nullptr, nullptr, "sin", kPlayerMotionCount, 0x80000001u);
  p.beastLevel = 2;
  player.partyBeastCaller = &p;
  hits.attacks.clear();
  player.OnBeastHit({0, 0, 0, 1}, 10.0f);
  ASSERT_EQ(hits.attacks.size(), 1u);
  EXPECT_EQ(hits.attacks[0].mask, 0x100C78u);
  EXPECT_FLOAT_EQ(hits.attacks[0].radius, 15.0f);
}

// The beast call plays 46, holds 47, strikes with 50 + element and ends
// above phase 0.8 back in idle.
TEST_F(PartyTest, BeastSceneRunsItsMotionsAndEndsInIdle) {
  Party p(9);
  p.StartBeast(2, 4);
  ASSERT_EQ(p.rec.state, 104);
  EXPECT_EQ(p.PlayingSlot(), 46);
  EXPECT_TRUE(ActivationScene());
  p.step = 0.02f;
  // By motion: the releases and the idle share theirs with other slots.
  std::vector<int32_t> motions;
  for (int32_t f = 0; f < 400 && p.rec.state == 104; ++f) {
    p.Frame();
    if (motions.empty() || motions.back() != p.playing) motions.push_back(p.playing);
    if (p.PlayingSlot() == 47 && p.phase > 0.5f) p.ended = true;
  }
  EXPECT_EQ(p.rec.state, 1);
  const uint8_t* t = p.motionTable;
  EXPECT_EQ(motions, (std::vector<int32_t>{t[46], t[47], t[54], t[p.GetIdleMotion()]}));
  EXPECT_EQ(p.stateStep, 3);
  EXPECT_FALSE(ActivationScene());
}

// Down a ledge: only a ground more than 8 below, after four airborne frames.
TEST_F(PartyTest, DropsDownOnlyPastEightAfterFourAirborneFrames) {
  struct Row {
    uint8_t air;
    float fall;
    bool ground;
    int32_t result;
  } rows[] = {{4, 8.0f, true, 0}, {4, 8.1f, true, 1}, {3, 20.0f, true, 0}, {4, 20.0f, false, 0}};
  for (const Row& row : rows) {
    Party p;
    p.Place(0, 0);
    p.rec.airFrames = row.air;
    p.rec.speed = 0.9f;
    hits.ground = row.ground;
    hits.groundY = row.fall;
    EXPECT_EQ(p.TryDropDown(p.rec), row.result) << row.fall << " " << int(row.air);
    if (row.result) {
      EXPECT_EQ(p.rec.state, 106);
      EXPECT_EQ(p.PlayingSlot(), 26);
      EXPECT_FLOAT_EQ(p.phase, 0.3334f);
      EXPECT_FLOAT_EQ(p.rec.speed, 1.0f);
      // Airborne it keeps falling; landed it stops with the landing motion.
      p.rec.flags |= AF_AIRBORNE;
      p.Frame();
      EXPECT_EQ(p.rec.state, 106);
      p.rec.flags = (p.rec.flags & ~AF_AIRBORNE) | AF_LANDED;
      p.Frame();
      EXPECT_EQ(p.rec.state, 3);
      EXPECT_EQ(p.PlayingSlot(), 13);
    }
  }
  hits.ground = false;
}

// Out of view and far behind: onto the newest trail point out of view.
TEST_F(PartyTest, CatchUpWarpNeedsFourBreadcrumbsAndOneOutOfView) {
  struct Row {
    const char* when;
    uint8_t slot;
    float crumbX[4];
    float x;           // where it stands after
    int32_t result;
  } rows[] = {
      {"three breadcrumbs", 3, {0, 0, 0, 0}, 500.0f, 0},
      {"all in view", 4, {0, 10, 20, 30}, 500.0f, 0},
      {"the newest out of view", 6, {0, 400, 20, 30}, 400.0f, 1},
      {"the older one out of view", 6, {300, 50, 20, 30}, 300.0f, 1},
  };
  for (const Row& row : rows) {
    Party p;
    p.Place(500.0f, 0);
    p.rec.frame = 800;
    breadcrumbSlot = row.slot;
    for (int i = 0; i < 4; ++i) breadcrumbs[i] = {row.crumbX[i], 0, 0, 1};
    EXPECT_EQ(p.CatchUpWarp(), row.result) << row.when;
    EXPECT_FLOAT_EQ(p.position.x, row.x) << row.when;
    if (row.result) {
      EXPECT_EQ(p.warpCooldown, 16) << row.when;
    }
  }
  Party near;
  near.Place(0, 0);  // in view
  near.rec.frame = 800;
  breadcrumbSlot = 8;
  for (int i = 0; i < 4; ++i) breadcrumbs[i] = {1000, 0, 0, 1};
  EXPECT_EQ(near.CatchUpWarp(), 0);
  near.Place(500, 0);
  near.rec.frame = 801;  // not a multiple of 8
  EXPECT_EQ(near.CatchUpWarp(), 0);
  near.rec.frame = 808;
  near.hostile = 1;
  EXPECT_EQ(near.CatchUpWarp(), 0);
  near.hostile = 0;
  EXPECT_EQ(near.CatchUpWarp(), 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(near.CatchUpWarp(), 0) << i;
}

// The guard: solid now and then in the first ten frames of every 128, and
// for a hostile character while the player's sword is out of its hand.
TEST_F(PartyTest, GuardFlagByFrameAndAgainstASwordlessPlayer) {
  struct Row {
    uint32_t frame;
    uint32_t roll;
    uint8_t hostile, inHand;
    bool solid;
  } rows[] = {{128, 0, 0, 1, true},  {137, 0, 0, 1, true},  {138, 0, 0, 1, false}, {130, 1, 0, 1, false},
              {200, 0, 1, 0, true},  {200 | 0x3D, 0, 1, 0, false}, {200, 0, 1, 1, false}};
  for (const Row& row : rows) {
    Party p;
    p.hostile = row.hostile;
    inHand = row.inHand;
    p.rec.frame = row.frame;
    p.rolls = {row.roll};
    p.PreUpdate(p.rec);
    EXPECT_EQ((hits.GetFlags(p.hitSphere) & 0x800) != 0, row.solid) << row.frame << " hostile " << int(row.hostile);
  }
  inHand = 1;
}

// While slot 16 plays, characters 3 to 21 open the left hand between
// phases 0.13 and 0.8 and close it outside; others keep theirs.
TEST_F(PartyTest, SlotSixteenOpensAndClosesTheLeftHandByPhase) {
  struct Row {
    int32_t type;
    float phase;
    int32_t shape;
  } rows[] = {{3, 0.5f, 0}, {3, 0.13f, 2}, {21, 0.79f, 0}, {21, 0.8f, 2}, {2, 0.5f, 1}, {22, 0.5f, 1}};
  for (const Row& row : rows) {
    Party p(row.type);
    p.SetLeftHandShape(1);
    p.PlaySlot(16, 1.0f, 0.0f, row.phase, false);
    p.PreUpdate(p.rec);
    EXPECT_EQ(p.leftHandShape, row.shape) << "type " << row.type << " at " << row.phase;
  }
}

// A downed foe within reach: a hostile character that attacked before
// cheers (slot 42, state 103) once; after the cheer it attacks in armour.
TEST_F(PartyTest, CheerAfterAFoeIsDownThenAttackInArmour) {
  Party p(9);
  p.hostile = 1;
  p.cheerArmed = 1;
  p.beastCooldown = 200;
  p.Place(0, 0);
  Sphere* foe = hits.AddTarget({10, 0, 0, 1}, 4.0f, 1);  // kind 1: the player's side
  hits.ChangeFlags(leaderActor->hitSphere, 0x10000000, 0);  // the player itself is not the foe here
  foe->flags |= 0x2000;
  p.rolls = {0, 5};
  p.Think(p.rec);
  EXPECT_EQ(p.rec.state, 103);
  EXPECT_EQ(p.playing, p.motionTable[42]);
  EXPECT_EQ(p.cheerArmed, 0);
  // No second cheer without an attack between.
  p.rec.state = 1;
  p.rolls = {0, 5};
  p.Think(p.rec);
  EXPECT_EQ(p.rec.state, 1);
  // The cheer ends; the foe stands again: the attack starts in armour.
  p.rec.state = 103;
  foe->flags &= ~0x2000u;
  p.ended = true;
  p.Frame();
  EXPECT_EQ(p.rec.state, 102);
  EXPECT_TRUE(p.rec.flags & AF_ARMOUR);
}

TEST_F(PartyTest, ClassStatesHundredAndHundredOneSwapTheTablesAndSwitchThinkOn) {
  Party p;
  p.thinkOff = 1;
  p.rec.flags |= AF_SPAWNED;
  p.ResetClassState();
  EXPECT_EQ(p.motionTable, p.altMotionTable);
  EXPECT_EQ(p.thinkOff, 1);
  p.SetIdle();
  EXPECT_EQ(p.motionTable, p.baseMotionTable);
  EXPECT_EQ(p.thinkOff, 0);
  EXPECT_EQ(p.rec.state, 1);
}

// Every byte of every story character's tables names one of the motions of
// its own (below the named-motion slots), up to the end; the slots the beast
// scene finds by motion are the first to name it, and no release is taken
// for the call or the hold.
TEST(PartyTables, EveryByteNamesABoundMotionAndTheSearchedSlotsAreUnique) {
  for (const StoryCharacter& c : kStoryCharacters) {
    const bool hero = c.motionTable == kSinTables.slots.slot;  // the built-in table and all his motions
    for (const uint8_t* t : {c.motionTable, c.altMotionTable}) {
      for (int32_t s = 0; s < kPartySlotCount; ++s) {
        EXPECT_LT(uint32_t(t[s]), hero ? kHeroMotions : kPartyOwnMotions) << c.model << " " << s;
      }
      EXPECT_EQ(t[kPartySlotCount], 255) << c.model;
      actors::CTValObj probe(nullptr, nullptr, nullptr, 0);
      probe.motionTable = t, probe.motionSlotCount = kPartySlotCount;
      for (int32_t slot : {46, 47}) EXPECT_EQ(probe.FindMotionSlot(t[slot]), slot) << c.model << " " << slot;
      for (int32_t e = 0; e < 5; ++e) {
        const int32_t found = probe.FindMotionSlot(t[50 + e]);
        EXPECT_TRUE(found != 46 && found != 47) << c.model << " element " << e;
      }
    }
  }
}

}  // namespace
