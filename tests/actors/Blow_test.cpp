// The road of a blow through an actor: the attack windows over a scripted
// motion phase, the reaction a victim chooses, the hit effect, the damage
// number and the death's power lock.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "actors/CTHitReaction.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "math/MathUtil.h"
#include "platform/Power.h"
#include "tests/common/ParticleRequests.h"

namespace {

using namespace actors;

// An actor whose motion phase the test sets.
class Swinger : public actors::CTValObj {
 public:
  Swinger() : actors::CTValObj(nullptr, nullptr, nullptr, 0) {}
  float GetMotionPhase() override { return phase; }
  bool GetCameraPosition(VtgVector* eye) override {
    *eye = camera;
    return true;
  }
  float phase = 0.0f;
  VtgVector camera{0, 0, -100, 1};
};

using testutil::MadeParticles;
using testutil::RecordParticle;

std::string Digits() {
  std::string s;
  for (const CTParticleRequest& p : MadeParticles()) {
    EXPECT_EQ(p.kind, 5);
    s += static_cast<char>('0' + p.textureSet - 3);
  }
  return s;
}

// Technique 1's window, 0.2 to 0.31, at 50 frames: frames 10..15, where frame
// f = trunc(50 p) + 1.
TEST(AttackWindows, OpenInFramesTenToFifteen) {
  Swinger a;
  for (int32_t frame = 1; frame <= 50; ++frame) {
    a.phase = static_cast<float>(frame - 1) / 50.0f + 0.001f;
    const bool open = a.ActivateHitWindow(0, 0) != nullptr;
    EXPECT_EQ(open, frame >= 10 && frame <= 15) << "frame " << frame;
    EXPECT_EQ(a.FindActiveHitWindow(0), open ? 0 : -1) << "frame " << frame;
    if (frame == 12) {
      EXPECT_EQ(a.attackWindowBits, 1);
    }
  }
  EXPECT_EQ(a.attackWindowBits, 0x101);  // opened, then closed
  EXPECT_EQ(a.ActivateHitWindow(-1, 0), nullptr);
  EXPECT_EQ(a.ActivateHitWindow(189, 0), nullptr);
  EXPECT_EQ(a.FindActiveHitWindow(189), -1);
  EXPECT_EQ(a.FindActiveHitWindow(-1), -1);
}

TEST(AttackWindows, CancelAndComboTimes) {
  Swinger a;
  a.phase = 0.6f;
  EXPECT_TRUE(a.IsPastCancelTime(0));
  a.phase = 0.59f;
  EXPECT_FALSE(a.IsPastCancelTime(0));
  // The menu model asks with -1: no window, no combo time.
  EXPECT_FALSE(a.IsPastCancelTime(-1));
  EXPECT_FALSE(a.IsPastCancelTime(189));
  EXPECT_EQ(a.GetComboTime(-1), 0.0f);
  EXPECT_EQ(a.GetComboTime(0), 0.5f);
  a.attackFrameScale = 7.0f;  // 3.5 frames snap to 3
  EXPECT_FLOAT_EQ(a.GetComboTime(0), 3.0f / 7.0f);
}

class DamageNumber : public ::testing::Test {
 protected:
  void SetUp() override {
    MadeParticles().clear();
    SetParticleSpawner(RecordParticle);
  }
  void TearDown() override { SetParticleSpawner(nullptr); }
};

TEST_F(DamageNumber, DigitsWithoutLeadingZeros) {
  struct Case {
    int32_t value;
    const char* digits;
  } cases[] = {{12345, "9999"}, {5, "5"}, {0, "0"}, {1000, "1000"}, {907, "907"}, {40, "40"}};
  for (const Case& c : cases) {
    MadeParticles().clear();
    SpawnDamageNumber(c.value, 1, {0, 0, 0, 1}, 0x10, {0, 0, -100, 1});
    EXPECT_EQ(Digits(), c.digits) << c.value;
    for (const CTParticleRequest& p : MadeParticles()) {
      EXPECT_EQ(p.flags, 0x10u);
      EXPECT_FLOAT_EQ(p.colour.value().x, 1.0f);
      EXPECT_FLOAT_EQ(p.colour.value().y, 0.5f);
    }
  }
  // Toward an eye on -z the digits run along x, 10 in front, 3 up.
  MadeParticles().clear();
  SpawnDamageNumber(12, 0, {0, 0, 0, 1}, 0, {0, 0, -100, 1});
  ASSERT_EQ(MadeParticles().size(), 2u);
  EXPECT_NEAR(MadeParticles()[0].position.z, -10.0f, 1e-3f);
  EXPECT_NEAR(MadeParticles()[0].position.y, -3.0f, 1e-3f);
  EXPECT_NEAR(MadeParticles()[1].position.x - MadeParticles()[0].position.x, 2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(MadeParticles()[0].colour.value().x, 0.2f);
}

// Two hits of 40 within 30 frames show one 80, on the 30th frame after the
// last; the sum saturates instead of wrapping.
TEST_F(DamageNumber, PendingHitsShowOnceSummed) {
  Swinger a;
  MadeParticles().clear();  // its shadows
  a.AddPendingDamage(40, 1);
  for (int32_t i = 0; i < 10; ++i) a.ShowPendingDamage();
  a.AddPendingDamage(40, 1);
  for (int32_t i = 0; i < 29; ++i) a.ShowPendingDamage();
  EXPECT_TRUE(MadeParticles().empty());
  a.ShowPendingDamage();
  EXPECT_EQ(Digits(), "80");
  EXPECT_EQ(a.damageValue, 0);
  for (int32_t i = 0; i < 40; ++i) a.ShowPendingDamage();
  EXPECT_EQ(MadeParticles().size(), 2u);
  a.AddPendingDamage(60000, 1);
  a.AddPendingDamage(60000, 1);
  EXPECT_EQ(a.damageValue, 0xFFFF);
}

// One row per case: the blow and the victim in, the reaction out.
TEST(HitReaction, CaseTable) {
  constexpr uint32_t P = AF_PLAYER;
  struct Case {
    const char* name;
    int32_t kind;
    uint32_t victim, attacker, record;
    bool knockdown, airborne, hasHp, sin;
    int32_t dir, g;
    // Out.
    int32_t state, slot;
    float speed, vy;
    bool blocked;
  } cases[] = {
      {"light flinch from the side", 1, 0, 0, 0, true, false, true, false, 2, 0, 4, 6, 0.7f, 0.0f, false},
      {"guard from the side, blade", 1, kSphereGuard, kSphereBlade, 0, true, false, true, false, 2, 1, 4, 14, 0.7f,
       0.0f, false},
      {"guard without a blade is knocked down", 1, kSphereGuard, 0, 0, true, false, true, false, 2, 1, 5, 10, 1.2f,
       -0.1f, false},
      {"heavy class 1 knocks down", 1, 0, 0, 0, true, false, true, false, 0, 1, 5, 8, 1.2f, -0.1f, false},
      {"heavy kind 4 flies faster", 4, 0, 0, 0, true, false, true, false, 0, 1, 5, 8, 1.8f, -0.1f, false},
      {"class 2 air reaction", 1, 0, 0, 0, true, false, true, false, 1, 2, 5, 18, 0.3f, -0.1f, false},
      {"class 3", 1, 0, 0, 0, true, false, true, false, 1, 3, 5, 9, 0.4f, -1.0f, false},
      {"no knock-down: flinch", 1, 0, 0, 0, false, false, true, false, 1, 2, 4, 5, 0.7f, 0.0f, false},
      {"airborne always heavy", 1, 0, 0, 0, true, true, true, false, 3, 0, 5, 11, 0.0f, 1.0f, false},
      {"knock-on in the air", 1, 0, kSphereKnockOn, 0, true, true, true, false, 1, 0, 5, 18, 0.8f, 0.7f, false},
      {"slam in the air", 1, 0, kSphereSlamDown, 0, true, true, true, false, 1, 0, 5, 18, 1.5f, 1.5f, false},
      {"armour shrugs", 1, 0, 0, kRecordArmour, true, false, true, false, 1, 0, -1, -1, 0.0f, 0.0f, false},
      {"kind 23 front guard knocked down", 23, kSphereGuard, 0, P, true, false, true, false, 1, 0, 8, 14, 1.0f, 0.0f,
       false},
      {"kind 23 side guard blocked", 23, kSphereGuard, 0, P, true, false, true, false, 2, 0, 4, 6, 0.7f, 0.0f, true},
      {"kind 9 solid blocked", 9, kSphereSolid, 0, 0, true, false, true, false, 0, 0, 4, 4, 0.7f, 0.0f, true},
      {"kind 9 thrown", 9, 0, 0, 0, true, false, true, false, 0, 0, 8, 14, 1.0f, 0.0f, false},
      {"kind 25 thrown away", 25, kSphereGuard, 0, 0, true, false, true, false, 1, 0, 15, 14, 1.0f, 0.0f, false},
      {"sin parries", 1, kSphereGuard, kSphereBlade, P, true, false, true, true, 1, 1, 110, 43, 0.7f, 0.0f, true},
      {"sin parries kind 23 from the side", 23, kSphereGuard, 0, P, true, false, true, true, 2, 0, 110, 43, 0.7f, 0.0f,
       true},
      {"other player guard flinches", 1, kSphereGuard, kSphereBlade, P, true, false, true, false, 1, 0, 4, 5, 0.7f,
       0.0f, false},
      {"sin without HP staggers", 1, kSphereGuard, kSphereBlade, P, true, false, false, true, 1, 0, 7, 16, 0.7f, 0.0f,
       false},
      {"dead victim staggers", 1, 0, 0, 0, true, false, false, false, 0, 0, 7, 16, 0.7f, 0.0f, false},
      {"dead armoured victim staggers", 12, 0, 0, kRecordArmour, true, false, false, false, 2, 0, 7, 16, 0.7f, 0.0f,
       false},
      {"kind 8 marks a stagger", 8, 0, 0, 0, true, false, true, false, 1, 0, 7, 16, 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    HitInput in;
    in.kind = c.kind;
    in.victimSphere = c.victim;
    in.attackerSphere = c.attacker;
    in.record = c.record;
    in.knockdownEnabled = c.knockdown;
    in.airborne = c.airborne;
    in.hasHp = c.hasHp;
    in.sin = c.sin;
    in.dir = c.dir;
    in.kindClass = c.g;
    in.vy = c.airborne ? 1.0f : 0.0f;
    const HitReaction r = DecideHitReaction(in);
    EXPECT_EQ(r.state, c.state) << c.name;
    EXPECT_EQ(r.slot, c.slot) << c.name;
    EXPECT_EQ(r.blocked, c.blocked) << c.name;
    if (r.setSpeed) {
      EXPECT_FLOAT_EQ(r.speed, c.speed) << c.name;
    } else {
      EXPECT_EQ(c.speed, 0.0f) << c.name << " keeps its speed";
    }
    EXPECT_FLOAT_EQ(r.vy, c.vy) << c.name;
  }
}

TEST(HitReaction, DetailsOfThePaths) {
  HitInput in;
  in.kind = 1;
  in.kindClass = 1;
  in.haveAttacker = true;
  in.victimY = 0, in.attackerY = 20;  // 20 below: -0.5 - max(0.35, -14 x 0.035)
  in.getUpRoll = 33;
  HitReaction r = DecideHitReaction(in);
  EXPECT_FLOAT_EQ(r.vy, -0.85f);
  EXPECT_EQ(r.getUp, 2 + 3);
  EXPECT_TRUE(r.turnAround);
  EXPECT_TRUE(r.recordSet & kRecordDown);
  in.record = AF_PLAYER;
  EXPECT_EQ(DecideHitReaction(in).getUp, 8);
  in.attackerY = -40;  // 40 above: the larger lift
  EXPECT_FLOAT_EQ(DecideHitReaction(in).vy, -0.5f - 46.0f * 0.035f);

  // A heavy-reacting victim counts as class 2 unless it cannot be knocked down.
  HitInput h;
  h.heavyMotion = true;
  EXPECT_EQ(DecideHitReaction(h).kindClass, 2);
  h.knockdownEnabled = false;
  EXPECT_EQ(DecideHitReaction(h).kindClass, 0);

  // A dead victim away from the blow falls on slot 15 and drops its target.
  HitInput d;
  d.hasHp = false;
  d.faceAway = true;
  r = DecideHitReaction(d);
  EXPECT_EQ(r.slot, 15);
  EXPECT_TRUE(r.clearTarget);
  EXPECT_TRUE(r.launched);

  // Kind 26 frees the sphere for the next hit at once.
  HitInput k;
  k.kind = 26;
  r = DecideHitReaction(k);
  EXPECT_EQ(r.hitFlag8Timer, 0);
  EXPECT_EQ(r.hitFlagTimer, 6);
  EXPECT_TRUE(r.sphereSet & kSphereHit26);
  EXPECT_TRUE(r.sphereClear & kSphereNoHits);
}

TEST(HitReaction, EffectsAndSounds) {
  struct Case {
    int32_t kind;
    bool blocked, killed;
    int32_t g, dir;
    int32_t effect, sound, slot;
    bool sparks;
  } cases[] = {
      {1, true, false, 0, 1, 1, 0, 0, false},    {1, false, false, 0, 1, 0, 22, 5, true},
      {1, false, true, 1, 1, 8, 23, 5, true},    {11, false, false, 3, 1, 0, 0, 0, true},
      {2, false, false, 0, 1, 8, 23, 5, false},  {23, false, false, 0, 1, 4, 0, 0, false},
      {10, false, false, 0, 1, 3, 0, 0, false},  {22, false, false, 0, 1, 6, 0, 0, false},
      {26, false, false, 0, 1, 7, 34, 5, false}, {12, false, false, 0, 1, 2, 34, 8, false},
      {27, false, true, 2, 1, 8, 35, 8, false},
  };
  for (const Case& c : cases) {
    const HitEffectChoice e = ChooseHitEffect(c.kind, c.blocked, c.killed, c.g, c.dir);
    EXPECT_EQ(e.effect, c.effect) << c.kind;
    EXPECT_EQ(e.sound.id, c.sound) << c.kind;
    EXPECT_EQ(e.sound.slot, c.slot) << c.kind;
    EXPECT_EQ(e.sparks, c.sparks) << c.kind;
  }
  EXPECT_EQ(ChooseHitEffect(9, false, false, 0, 1).recordSet, kRecordFrontBlow);
  EXPECT_EQ(ChooseHitEffect(9, false, false, 0, 2).recordClear, kRecordFrontBlow);
}

// The player's death takes the power lock once; not during a suspend or a
// versus match.
TEST(HitReaction, DeathTakesThePowerLockOnce) {
  power::Reset();
  EXPECT_FALSE(TakeDeathLock(true, false));
  EXPECT_FALSE(TakeDeathLock(false, true));
  EXPECT_EQ(power::LockDepth(), 0);
  EXPECT_TRUE(TakeDeathLock(false, false));
  EXPECT_FALSE(TakeDeathLock(false, false));
  EXPECT_EQ(power::LockDepth(), 1);
  EXPECT_TRUE(HasDeathLock());
  ReleaseDeathLock();
  EXPECT_EQ(power::LockDepth(), 0);
  power::Reset();
}

}  // namespace

namespace {

class Thrower : public actors::CTValObj {
 public:
  Thrower() : actors::CTValObj(nullptr, nullptr, nullptr, 0) {}
  float GetMotionPhase() override { return phase; }
  void* ThrowMoonDisc(int32_t window, int32_t index) override {
    throws.push_back({window, index});
    return nullptr;
  }
  float phase = 0.0f;
  std::vector<std::pair<int32_t, int32_t>> throws;
};

TEST(AttackWindows, DiscCodesAndOneDiscPerWindow) {
  for (uint16_t code = 0; code < 60; ++code)
    EXPECT_EQ(actors::CTValObj::ThrowsDisc(code), code >= 16 && code <= 23 && code != 21) << code;
  // Index 120 throws from its blade: once while the window is open, again in
  // the next swing; technique 1 flashes its trail instead.
  Thrower a;
  for (int32_t swing = 0; swing < 2; ++swing)
    for (int32_t frame = 1; frame <= 30; ++frame) {
      a.phase = static_cast<float>(frame - 1) / 50.0f + 0.001f;
      a.UpdateAttackWindows(120, 0);
    }
  ASSERT_EQ(a.throws.size(), 2u);
  EXPECT_EQ(a.throws[0], std::make_pair(0, 120));
  Thrower b;
  b.phase = 0.25f;
  b.UpdateAttackWindows(0, 0);
  EXPECT_TRUE(b.throws.empty());
  EXPECT_FLOAT_EQ(b.trailFlash, 1.12f);
}

// A queued attack step starts in the next frame, once, and keeps its result.
TEST(AttackWindows, AQueuedAttackStepRunsInTheNextFrameOnce) {
  Thrower a;
  a.phase = 0.25f;  // inside technique 1's window
  a.attackEventArg = 0, a.attackEventParam = 0;
  a.attackEventPending = 1;
  a.attackEventResult = 7;
  a.Update();
  EXPECT_EQ(a.attackEventPending, 0);
  EXPECT_EQ(a.attackEventResult, 0) << "nothing was there to hit";
  EXPECT_TRUE(a.attackWindowBits & 1) << "the window opened";
  const float flash = a.trailFlash;
  EXPECT_GT(flash, 0.0f);
  a.Update();
  EXPECT_LT(a.trailFlash, flash) << "not started again";
}

// A technique's slash streak fires once as its phase passes 0.2.
TEST_F(DamageNumber, MotionEventsFireOncePerMotion) {
  Thrower a;
  MadeParticles().clear();  // its shadows
  a.phase = 0.1f;
  a.RunMotionEvents(0);
  EXPECT_TRUE(MadeParticles().empty());
  a.phase = 0.21f;
  a.RunMotionEvents(0);
  a.phase = 0.3f;
  a.RunMotionEvents(0);
  ASSERT_EQ(MadeParticles().size(), 2u);
  EXPECT_EQ(MadeParticles()[0].kind, 60);
  EXPECT_EQ(MadeParticles()[1].owner, &a);
  EXPECT_EQ(a.motionEventsFired, 1);
  a.RunMotionEvents(189);  // no set: nothing
  EXPECT_EQ(MadeParticles().size(), 2u);
}

// The streak lies in the swing's plane: its orientation (after the quarter
// turn) tilts +y as the plane's normal is tilted, the striking one nearly so.
TEST_F(DamageNumber, TheSlashStreakLiesInTheSwingsPlane) {
  const struct {
    VtgVector base, tip, before;  // the newest sample and the base before it
    VtgVector normal;             // of the swing's plane, up to its sign
  } cases[] = {
      {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 2, 1}, {0, 1, 0, 0}},  // a level swing
      {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 1, 0}},  // an upright one
  };
  const VtgQuat quarter{0.707107f, 0.0f, 0.0f, 0.707107f};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normal.y);
    Thrower a;
    a.trailBase[7] = c.base, a.trailTip[7] = c.tip, a.trailBase[6] = c.before;
    a.trailIndex = 0;
    MadeParticles().clear();
    a.phase = 0.21f;
    a.RunMotionEvents(0);
    ASSERT_EQ(MadeParticles().size(), 2u);
    const CTParticleRequest& wide = MadeParticles()[0];
    const CTParticleRequest& striking = MadeParticles()[1];
    EXPECT_EQ(wide.oriented, 1);
    EXPECT_EQ(wide.owner, nullptr);
    // Undo the quarter turn: what is left takes +y onto the normal.
    VtgQuat inv{-quarter.x, -quarter.y, -quarter.z, quarter.w}, swing;
    VtgQuat__Mul(&swing, &wide.orientation, &inv);
    VtgMatrix m;
    QuatToMatrix(&m, &swing);
    VtgVector up;
    const VtgVector y{0, 1, 0, 0};
    VtgMath__MtxApplyVec4(&up, &m, &y);
    // The roll turns it about the vertical, so its tilt is the plane's.
    EXPECT_NEAR(std::fabs(up.y), std::fabs(c.normal.y), 1e-4f);
    // Two hundredths of the quarter turn in the striking one.
    const VtgQuat& o = wide.orientation;
    const VtgQuat& q = striking.orientation;
    const float d = std::fabs(o.x * q.x + o.y * q.y + o.z * q.z + o.w * q.w);
    EXPECT_GT(d, 0.999f);
    EXPECT_EQ(striking.oriented, 1);
  }
}

}  // namespace
