// The common states driven frame by frame with a scripted motion player: a
// motion advances by a fixed phase step and ends at 1 when played once. No
// field is bound, so nothing is below an actor and nothing stops it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "core/Random.h"
#include "iface/COFieldProc.h"
#include "rules/CTCharStatus.h"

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
  float phase = 0.0f, step = 0.01f, motionSpeed = 1.0f;
  bool once = false, ended = false, swordInHand = true;
  std::vector<int32_t> plays;
};

// A status object to be alive or dead.
struct Life {
  explicit Life(bool alive) : status(2, 0) {
    if (!alive) status.flags &= ~kStatusAlive, status.hp = 0;
  }
  CTCharStatus status;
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
    Scripted a;
    Life life(row.alive);
    a.status = &life.status;
    a.rec.state = row.from;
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

// A field whose lift floor is moving or not.
class LiftField final : public COFieldProc {
 public:
  bool IsSettled() override { return true; }
  bool HasActiveEnemies() override { return false; }
  int32_t CountAlertedEnemies() override { return 0; }
  CTObj* FindObjectByKind(uint32_t) override { return nullptr; }
  CMWindow* GetNaviMapWindow() override { return nullptr; }
  void SetPictureChain(CMPictureLink*) override {}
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
    Scripted a;
    Life life(alive);
    a.status = &life.status;
    a.rec.state = 8;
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
  Scripted a;
  Life life(false);
  a.status = &life.status;
  a.rec.state = 7;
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
  Scripted p;
  Life dead(false);
  p.status = &dead.status;
  p.rec.state = 7;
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

}  // namespace
