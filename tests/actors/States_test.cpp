// The common states driven frame by frame with a scripted motion player: a
// motion advances by a fixed phase step and ends at 1 when played once. No
// field is bound, so nothing is below an actor and nothing stops it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "core/Random.h"
#include "field/CTActorHitsImp.h"
#include "iface/COFieldProc.h"
#include "rules/CTCharStatus.h"
#include "tests/common/FieldProcDouble.h"
#include "tests/field/ActorRoom.h"
#include "tests/field/SyntheticRoom.h"

namespace {

using namespace actors;

class Scripted : public actors::CTValObj {
 public:
  Scripted() : actors::CTValObj(nullptr, nullptr, nullptr, 0) { rec.maxSpeed = 1.0f; }
  void PlaySlot(int32_t slot, float, float, float from, bool playOnce) override {
    playing = slot;
    phase = from;
    once = playOnce;
    ended = false;
    plays.push_back(slot);
  }
  int32_t PlayingSlot() override { return playing; }
  float GetMotionPhase() override { return phase; }
  bool IsMotionEnded() override { return ended; }
  void SetMotionSpeed(float s) override { motionSpeed = s; }
  float GetMotionSpeed() override { return motionSpeed; }
  void SetMotionLoop(bool on) override { once = !on; }
  float GetMotionBlend() override { return 1.0f; }
  bool IsMotionLoop() override { return !once; }
  uint32_t PlayingMotion() override { return motionIndex; }
  int32_t Think(ActorRecord&) override { return think; }
  void DropItems() override { ++drops; }
  void SetSwordInHand(bool in) override { swordInHand = in; }
  int32_t MoveWithCollision(VtgVector* v) override {
    position.x += v->x, position.y += v->y, position.z += v->z;
    ++moves;
    return 0;
  }
  // One frame: the state's handler, then the motion moves on.
  void Frame() {
    RunCommonState(rec);
    ++rec.frame;
    phase += step;
    if (phase >= 1.0f) {
      if (once) {
        phase = 1.0f;
        ended = true;
      } else {
        phase -= 1.0f;
      }
    }
  }
  int32_t RunUntilLeaves(int32_t state, int32_t limit) {
    int32_t n = 0;
    while (rec.state == state && n < limit) Frame(), ++n;
    return n;
  }

  int32_t playing = -1, think = 1, drops = 0, moves = 0;
  uint32_t motionIndex = 0;
  float phase = 0.0f, step = 0.01f, motionSpeed = 1.0f;
  bool once = false, ended = false, swordInHand = true;
  std::vector<int32_t> plays;
};

// A scripted actor with its own status, alive or dead, starting in a state.
class LivingActor : public Scripted {
 public:
  LivingActor(bool alive, int32_t state) : life_(2, 0) {
    if (!alive) life_.flags &= ~kStatusAlive, life_.hp = 0;
    status = &life_;
    rec.state = state;
  }

 private:
  CTCharStatus life_;
};

std::vector<int32_t>& Sounds() {
  static std::vector<int32_t> s;
  return s;
}
int32_t RecordSound(int32_t id, const VtgVector&) {
  Sounds().push_back(id);
  return 1;
}

TEST(CommonStates, TransitionTable) {
  struct Row {
    const char* when;
    int32_t from, to;
    int32_t limit;  // frames it may take
    bool alive;
    std::function<void(Scripted&)> setup;
  } rows[] = {
      {"spawn, first frame", 0, 1, 1, true, [](Scripted&) {}},
      {"move without a target", 2, 3, 1, true, [](Scripted& a) { a.rec.speed = 0.5f; }},
      {"move arrived", 2, 3, 200, true,
       [](Scripted& a) {
         static const VtgVector goal{100, 0, 0, 1};
         a.rec.target = &goal;
       }},
      {"stop reaches idle", 3, 1, 22, true, [](Scripted& a) { a.rec.speed = 1.0f; }},
      {"down-slide ended alive", 4, 1, 102, true, [](Scripted& a) { a.once = true; }},
      {"down-slide ended dead", 4, 7, 102, false, [](Scripted& a) { a.once = true; }},
      {"get up ended", 6, 1, 102, true, [](Scripted& a) { a.once = true; }},
      {"lying alive 65 frames", 7, 6, 65, true, [](Scripted&) {}},
      {"stagger without the sword hold, no knock-down", 8, 4, 1, true, [](Scripted& a) { a.knockdownEnabled = 0; }},
      {"stagger without the sword hold, launch", 8, 5, 1, true, [](Scripted&) {}},
      {"stagger without the sword hold, dead", 8, 7, 1, false, [](Scripted&) {}},
      {"sheathe at 0.8", 9, 1, 82, true, [](Scripted&) {}},
      {"draw at the motion's end", 10, 1, 102, true, [](Scripted& a) { a.once = true; }},
      {"walk to arrived", 13, 11, 300, true,
       [](Scripted& a) {
         static const VtgVector goal{20, 0, 0, 1};
         a.rec.target = &goal;
       }},
      {"held released, launch", 15, 5, 1, true, [](Scripted& a) { a.rec.stateCounter = 255; }},
      {"held released, no knock-down", 15, 4, 1, true,
       [](Scripted& a) { a.rec.stateCounter = 255, a.knockdownEnabled = 0; }},
      {"held released, dead", 15, 7, 1, false, [](Scripted& a) { a.rec.stateCounter = 255; }},
  };
  for (const Row& row : rows) {
    LivingActor a(row.alive, row.from);
    row.setup(a);
    const int32_t frames = a.RunUntilLeaves(row.from, row.limit + 5);
    EXPECT_EQ(a.rec.state, row.to) << row.when;
    EXPECT_LE(frames, row.limit) << row.when;
  }
}

TEST(CommonStates, IdleCounterAndLongIdle) {
  Scripted a;
  a.rec.state = 1;
  a.think = 0;
  for (int32_t i = 0; i < 300; ++i) a.Frame();
  EXPECT_EQ(a.idleFrames, 0);
  EXPECT_TRUE(a.plays.empty());
  // Sheathed on its own table, a type-2 actor starts the long idle at 180.
  static const uint8_t table[30] = {};
  a.motionTable = table, a.motionSlotCount = 30;
  a.think = 1;
  a.statusType = 2;
  a.rec.flags |= AF_SHEATHED;
  a.ended = true;
  for (int32_t i = 0; i < 179; ++i) a.Frame();
  EXPECT_EQ(a.playing, 28);
  a.Frame();
  EXPECT_EQ(a.playing, 29);
}

// A derived table may name one motion in several slots, and the search finds
// the first: the sheathed idle that plays as slot 13 is slot 28 playing too,
// so the idle is not started over each time it ends.
TEST(CommonStates, ASlotPlaysWhenItsMotionDoesThoughAnEarlierSlotNamesIt) {
  uint8_t table[30] = {};
  for (int32_t s = 0; s < 30; ++s) table[s] = uint8_t(s);
  table[28] = table[13];
  Scripted a;
  a.motionTable = table, a.motionSlotCount = 30;
  a.rec.state = 1;
  a.rec.flags |= AF_SHEATHED;
  a.playing = 13;  // what the search reports for the shared motion
  a.ended = true;
  a.Frame();
  EXPECT_TRUE(a.plays.empty()) << "slot " << (a.plays.empty() ? -1 : a.plays.back()) << " started again";
  table[28] = 28;  // its own motion: the idle blends to it
  a.Frame();
  ASSERT_FALSE(a.plays.empty());
  EXPECT_EQ(a.plays.back(), 28);
}

// A field whose lift floor is moving or not.
class LiftField final : public COQuietFieldDouble {
 public:
  bool IsFloorMoving() override { return moving; }
  bool moving = false;
};

TEST(CommonStates, AStillActorMovesOnlyWhileTheFloorCarriesIt) {
  LiftField field;
  SetFieldProc(&field);
  Scripted a;
  a.rec.state = 1;
  a.Frame();
  EXPECT_EQ(a.moves, 0) << "no push, no fall, a still floor";
  field.moving = true;
  a.Frame();
  EXPECT_EQ(a.moves, 1);
  field.moving = false;
  a.push[0] = 0.5f;
  a.Frame();
  EXPECT_EQ(a.moves, 2) << "a push moves it whatever the floor";
  SetFieldProc(nullptr);
}

TEST(CommonStates, StaggerHoldsWhileTheSwordHoldIsSet) {
  for (const bool alive : {true, false}) {
    LivingActor a(alive, 8);
    a.rec.flags |= AF_EVENT_SWORD;
    for (int32_t i = 0; i < 200; ++i) a.Frame();
    EXPECT_EQ(a.rec.state, 8) << alive;
    EXPECT_EQ(a.playing, 17) << alive;  // the hold motion after phase 0.3
  }
}

// Nothing below: the launch flies along the stored wander yaw with the walls
// off, and they are back once it falls faster than 0.2. On the ground the
// actor stays down 2 to 31 frames after the slide stopped, then gets up.
TEST(CommonStates, LaunchFlightAndTimeDown) {
  SeedRandom();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    Scripted a;
    a.rec.state = 8;
    a.wanderPoint.w = 0.5f;
    a.Frame();
    ASSERT_EQ(a.rec.state, 5);
    EXPECT_TRUE(a.rec.flags & AF_NO_WALLS);
    EXPECT_FLOAT_EQ(a.rec.velocity.y, -1.6f);
    EXPECT_FLOAT_EQ(a.rec.speed, 0.8f);
    EXPECT_NEAR(a.yaw, 0.5f + 3.14159265f - 6.2831853f, 1e-5f);
    const int32_t down = a.rec.stateCounter;
    EXPECT_GE(down, 2);
    EXPECT_LE(down, 31);
    a.rec.flags |= AF_AIRBORNE;
    a.rec.velocity.y = 0.2f;
    a.Frame();
    EXPECT_TRUE(a.rec.flags & AF_NO_WALLS);
    a.rec.velocity.y = 0.25f;
    a.Frame();
    EXPECT_FALSE(a.rec.flags & AF_NO_WALLS);
    // Landed; the motion ends and the slide decays to 0.
    a.rec.flags &= ~AF_AIRBORNE;
    a.rec.velocity.y = 0.0f;
    a.once = true;
    int32_t stopped = 0;
    for (int32_t i = 0; i < 300 && a.rec.state == 5; ++i) {
      const bool still = a.ended && a.rec.speed == 0.0f;
      a.Frame();
      if (still && a.rec.state == 5) ++stopped;
    }
    EXPECT_EQ(a.rec.state, 6);
    EXPECT_EQ(stopped, down) << seed;
  }
}

TEST(CommonStates, SheatheAndDraw) {
  Scripted a;
  a.rec.state = 9;
  float out = -1.0f;
  for (int32_t i = 0; i < 100 && a.rec.state == 9; ++i) {
    const float p = a.phase;
    a.Frame();
    if (!a.swordInHand && out < 0) out = p;
  }
  EXPECT_GT(out, 0.25f);
  EXPECT_LT(out, 0.27f);
  EXPECT_EQ(a.rec.state, 1);
  EXPECT_GT(a.phase, 0.8f);
  EXPECT_LT(a.phase, 0.83f);

  Scripted d;
  d.rec.state = 10;
  d.swordInHand = false;
  d.once = true;
  float in = -1.0f;
  while (d.rec.state == 10 && d.rec.frame < 200) {
    const float p = d.phase;
    d.Frame();
    if (d.swordInHand && in < 0) in = p;
  }
  EXPECT_GT(in, 0.15f);
  EXPECT_LT(in, 0.17f);
  EXPECT_EQ(d.rec.state, 1);
  EXPECT_EQ(d.playing, 0);
}

// Landing sounds share guard byte 9: once per four steps for all actors.
TEST(CommonStates, LandingSoundOncePerFourSteps) {
  ClearVoiceGuards();
  Sounds().clear();
  SetSe3DPlayer(RecordSound);
  auto land = [] {
    Scripted a;
    a.rec.state = 5;
    a.rec.flags |= AF_LANDED;
    a.Frame();
    EXPECT_TRUE(a.rec.flags & AF_LANDING_DONE);
  };
  land();
  land();
  EXPECT_EQ(Sounds().size(), 1u);
  for (int32_t i = 0; i < 3; ++i) CountDownVoiceGuards();
  land();
  EXPECT_EQ(Sounds().size(), 1u);
  CountDownVoiceGuards();
  land();
  EXPECT_EQ(Sounds().size(), 2u);
  EXPECT_EQ(Sounds()[0], 36);
  SetSe3DPlayer(nullptr);
  ClearVoiceGuards();
}

TEST(CommonStates, DeadEnemyDropsOnceAndGoes) {
  LivingActor a(false, 7);
  a.rec.flags |= AF_ENEMY;
  int32_t frames = 0;
  float alphaAtDrop = -1.0f;
  while (!(a.rec.flags & AF_REMOVE) && frames < 200) {
    const int32_t before = a.drops;
    a.Frame();
    ++frames;
    if (a.drops != before) alphaAtDrop = a.alpha;
  }
  EXPECT_EQ(a.drops, 1);
  EXPECT_LT(alphaAtDrop, 0.7f);
  EXPECT_GT(alphaAtDrop, 0.66f);
  EXPECT_TRUE(a.rec.flags & AF_REMOVE);
  EXPECT_EQ(a.alpha, 0.0f);
  EXPECT_GT(frames, 50 + 30);

  // A dead party member or field character keeps lying, whole.
  LivingActor p(false, 7);
  p.rec.flags |= AF_SPAWNED;
  for (int32_t i = 0; i < 500; ++i) p.Frame();
  EXPECT_EQ(p.rec.state, 7);
  EXPECT_EQ(p.drops, 0);
  EXPECT_EQ(p.alpha, 1.0f);
  EXPECT_FALSE(p.rec.flags & AF_REMOVE);
}

// The walk ends at its single point without a route; a route goes on.
TEST(CommonStates, WalkToSingleTargetAndRoute) {
  static const VtgVector points[2] = {{10, 0, 0, 1}, {10, 0, 30, 1}};
  Scripted a;
  a.rec.state = 13;
  a.rec.target = points;
  a.moveActive = 1;
  a.RunUntilLeaves(13, 400);
  EXPECT_EQ(a.rec.state, 11);
  EXPECT_EQ(a.moveActive, 0);
  EXPECT_NEAR(a.position.x, 10.0f, 4.5f);

  Scripted r;
  r.rec.state = 13;
  r.rec.target = points;
  r.rec.flags |= AF_ROUTE;
  r.moveArrive = 2;
  r.moveActive = 1;
  int32_t n = 0;
  while (r.rec.state == 13 && r.routeIndex == 0 && n < 400) r.Frame(), ++n;
  EXPECT_EQ(r.rec.state, 13);
  EXPECT_EQ(r.routeIndex, 1);
  r.RunUntilLeaves(13, 600);
  EXPECT_EQ(r.rec.state, 11);
  EXPECT_NEAR(r.position.z, 30.0f, 4.5f);
}

std::vector<CTParticleRequest>& Particles() {
  static std::vector<CTParticleRequest> p;
  return p;
}
bool RecordParticle(const CTParticleRequest& p) {
  Particles().push_back(p);
  return true;
}

// A named motion that ends goes back to the idle when asked, slot 13 on the
// alternate table; a looping or unasked one stays.
TEST(CommonStates, AScriptedNamedMotionReturnsToItsIdleWhenItEnds) {
  static const uint8_t own[2] = {0, 0}, alt[2] = {0, 0};
  const struct {
    uint32_t motion;  // the motion playing; named from 81 on
    bool once, returnToIdle, altTable;
    int32_t plays;  // the slot blended to, -1 none
  } cases[] = {
      {81, true, true, false, 28},  // no sword prop: the sheathed idle
      {82, true, true, true, 13},   {81, false, true, false, -1},
      {81, true, false, false, -1}, {17, true, true, false, -1},  // a bound motion
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.motion << c.once << c.returnToIdle << c.altTable);
    Scripted a;
    a.motionCount = 81;
    a.motionIndex = c.motion;
    a.once = c.once, a.ended = true;
    a.returnToIdle = c.returnToIdle;
    a.rootMoveActive = 1;
    a.altMotionTable = alt;
    a.motionTable = c.altTable ? alt : own;
    a.rec.state = 11;
    a.RunCommonState(a.rec);
    EXPECT_EQ(a.plays.empty() ? -1 : a.plays.back(), c.plays);
    EXPECT_EQ(a.rec.state, 11);
    EXPECT_EQ(a.rootMoveActive, c.motion >= 81 ? 0 : 1);
  }
}

// The scripted and talk states move by the motion's root alone, not in the
// frame a motion starts, and not by a jump of 3 or more.
TEST(CommonStates, ScriptedStatesMoveByTheRootOnlyAfterTheFirstFrame) {
  for (int32_t state : {11, 12}) {
    SCOPED_TRACE(state);
    Scripted a;
    a.rec.state = state;
    a.rootMoveActive = 1, a.skipRootMove = 1;
    a.motion.rootPosition = {-2, 0, 0, 0};  // the bones' x runs against the ground's, halved
    a.RunCommonState(a.rec);
    EXPECT_FLOAT_EQ(a.position.x, 0.0f) << "the first frame of a motion";
    EXPECT_EQ(a.skipRootMove, 0);
    a.motion.rootPosition = {-4, 0, 0, 0};
    a.RunCommonState(a.rec);
    EXPECT_FLOAT_EQ(a.position.x, -1.0f);
    a.motion.rootPosition = {-12, 0, 0, 0};  // 4: a jump
    a.RunCommonState(a.rec);
    EXPECT_FLOAT_EQ(a.position.x, -1.0f);
  }
}

bool g_lock = false;

TEST(CommonStates, TalkEndsTheSurpriseOfASpawnedActorAndOtherwiseReturnsToIdleClosingTheMouth) {
  SetPlayerInputLockQuery([] { return g_lock; });
  const struct {
    int32_t slot;
    bool spawned, locked;
    float phase;
    int32_t state, plays;
    uint8_t closeOnRest;
  } cases[] = {
      {13, true, false, 0.85f, 1, 13, 0},  {13, true, true, 0.85f, 12, 13, 0}, {13, false, false, 0.85f, 12, 13, 0},
      {13, true, false, 0.75f, 12, 13, 0}, {16, true, false, 0.85f, 12, 28, 1}, {16, true, false, 0.5f, 12, 16, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << c.spawned << c.locked << c.phase);
    g_lock = c.locked;
    Scripted a;
    a.PlaySlot(c.slot, 1.0f, 0.05f, c.phase, true);
    a.returnToIdle = 1;
    a.rec.speed = 0.5f;
    if (c.spawned) a.rec.flags |= AF_SPAWNED;
    a.rec.state = 12;
    a.RunCommonState(a.rec);
    EXPECT_EQ(a.rec.state, c.state);
    EXPECT_EQ(a.playing, c.plays);
    EXPECT_EQ(a.closeOnRest, c.closeOnRest);
    if (c.state == 1) {
      EXPECT_EQ(a.rec.speed, 0.0f);
    }
  }
  SetPlayerInputLockQuery(nullptr);
}

TEST(CommonStates, TurnsCrawlWhileTheActivationSceneRunsOrTheMotionIsSlowed) {
  const struct {
    bool scene;
    uint8_t slow;
    float turned;
  } cases[] = {{false, 0, 0.1f}, {true, 0, 0.002f}, {false, 1, 0.002f}};
  for (const auto& c : cases) {
    Scripted a;
    a.facingTarget = 1.0f;
    a.rec.state = 9;  // sheathe turns by 0.1 toward the facing target
    SetActivationScene(c.scene);
    a.motion.slow = c.slow;
    a.RunCommonState(a.rec);
    EXPECT_NEAR(a.yaw, c.turned, 1e-6f) << c.scene << int(c.slow);
    SetActivationScene(false);
  }
}

TEST(CommonStates, TheSpawnMakesItsSphereSnapsToTheGroundAndSheathes) {
  room::ActorRoom actorRoom;
  ASSERT_TRUE(actorRoom.file.ok());
  auto made = std::make_unique<Scripted>();  // in the game heap: the sphere reads its frame there
  Scripted& a = *made;
  a.position = {-45, -3.0f, -25, 1};  // 3 above the floor (y down)
  a.SetLeftHandShape(1);
  a.rec.state = 0;
  a.RunCommonState(a.rec);
  CMActorHits* hits = GetActorHits();
  ASSERT_NE(a.hitSphere, nullptr);
  EXPECT_FLOAT_EQ(hits->GetRadius(a.hitSphere), 4.0f);
  EXPECT_TRUE(hits->GetFlags(a.hitSphere) & 0x10000000u);
  EXPECT_NEAR(a.position.y, 0.0f, 1e-4f) << "on the floor";
  EXPECT_EQ(a.rec.state, 1);
  EXPECT_TRUE(a.rec.flags & AF_SHEATHED);
  EXPECT_FALSE(a.rec.flags & AF_INIT_PENDING);
  EXPECT_FALSE(a.swordInHand);
  EXPECT_EQ(a.leftHandShape, 0);
  EXPECT_FLOAT_EQ(a.rec.velocity.y, 0.01f);
  SetActorHits(nullptr);
}

// In water the body's fall meets the surface at phase 0.62; a dead marker
// enemy bursts into ten sparks at its 33rd frame lying.
TEST(CommonStates, LyingSplashesAtItsPhaseAndAMarkerEnemyBurstsOnce) {
  SetParticleSpawner(RecordParticle);
  Sounds().clear();
  SetSe3DPlayer(RecordSound);
  LivingActor a(true, 7);
  Particles().clear();
  a.rec.flags |= AF_IN_WATER;
  for (float p : {0.61f, 0.616f, 0.62f, 0.624f, 0.63f}) {
    a.phase = p;
    a.RunCommonState(a.rec);
  }
  ASSERT_EQ(Particles().size(), 6u) << "within 0.005 of 0.62";
  EXPECT_EQ(Particles()[0].kind, 39);
  EXPECT_EQ(Particles()[1].kind, 22);
  EXPECT_FLOAT_EQ(Particles()[1].size.y, 0.6f);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{38, 38, 38}));

  LivingActor m(false, 7);
  m.markerEnemy = 1;
  m.rec.rootPos = {0, 10, 0, 1};
  Particles().clear();
  for (int32_t i = 0; i < 40; ++i) m.Frame();
  ASSERT_EQ(Particles().size(), 10u);
  for (const CTParticleRequest& p : Particles()) {
    EXPECT_EQ(p.kind, 52);
    EXPECT_FLOAT_EQ(p.position.y, 10.6f);
    EXPECT_NEAR(std::hypot(p.velocity.x, p.velocity.z), 0.5f, 1e-5f);
    EXPECT_LE(p.velocity.y, -0.05f);
    EXPECT_GE(p.velocity.y, -0.1f);
  }
  EXPECT_NEAR(Particles()[0].velocity.x, -0.5f, 1e-5f) << "the first at -pi";
  SetParticleSpawner(nullptr);
  SetSe3DPlayer(nullptr);
}

}  // namespace
