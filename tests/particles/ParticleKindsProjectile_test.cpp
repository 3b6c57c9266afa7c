// The projectiles: the arrow struck back and its attacks by texture set,
// the energy ball's launch, homing, dive and what stops it, a ball or arrow
// killed from outside, the fireshot's after-images and the safe ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CombatFixture.h"
#include "iface/CMSoundMng.h"
#include "tests/common/SoundMngFake.h"
#include "particles/ParticleKindsProjectile.h"

namespace {

using ctest::Combat;
using ctest::Joined;
using ptest::BehaviourSwap;

// Makes arrows, balls, fireshots and spit bombs in a faked world, steps the manager and checks
// what the fakes logged: field holds the records and map attacks, hits the attacks on characters,
// attacker and effects the bursts. Tests steer a projectile between updates through its velocity
// and flags, its record's flags, or the floor and wall it will meet. Where cases share one world,
// the old projectile is ended and one more update run before the next is made.
constexpr float kPi = 3.14159265f;

// Swapped in for the kinds a projectile spawns: it only moves phase 0 on to 1, so those particles
// add no attacks, sounds or further particles to the logs under test.
void Quiet(CTParticleBase& p) {
  if (p.m_nPhase == 0) p.m_nPhase = 1;
}

TEST_F(Combat, AnArrowStruckBackFliesOffAndThenHitsTheEnemySide) {
  BehaviourSwap flash(8, Quiet);
  struct Case {
    const char* name;
    float strikerYaw;  // the striker faces -pi/2 - yaw
    bool straightBack;
  } cases[] = {
      // Flying along +x; a striker facing 80 degrees off its flight sends it
      // along its own facing, one facing it (yaw pi/2) straight back.
      {"striker facing its flight", -kPi * 0.5f - 1.4f, false},
      {"striker facing it", kPi * 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field.mapAttacks.clear(), hits.attacks.clear();
    CTParticle* p = Make3D(71, 87, {0, -10, 0, 1});
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(field.records.empty());
    ctest::CombatWorld::Record& record = field.records.back();
    EXPECT_EQ(record.kind, 5);
    EXPECT_EQ(record.radius, 4.0f);
    p->m_vVelocity = {5.0f, -1.0f, 0.0f, 0.0f};
    mng->Update();
    EXPECT_EQ(field.mapAttacks.back(), "4,5");
    EXPECT_EQ(hits.attacks.back().mask, 0x100C8Bu) << "the player side";
    EXPECT_EQ(hits.attacks.back().attack.kind, 22u);
    // Yaw -pi/2 - 1.4 gives a facing of 1.4 rad, the h used below; yaw pi/2 gives -pi, straight
    // against the flight.
    field.strikerYaw = c.strikerYaw;
    // Plays the striker's part: the arrow finds 0x80 in its record at the next update, clears it,
    // and sets 0x8 as it changes sides.
    record.flags |= 0x80;
    // Copied before the update, which overwrites the velocity the expected values are built from.
    const VtgVector v = p->m_vVelocity;
    mng->Update();
    EXPECT_EQ(record.flags & 0x80, 0u);
    EXPECT_NE(record.flags & 0x8, 0u);
    // The move adds gravity after the turn.
    const float speed = std::sqrt(v.x * v.x + v.y * v.y);
    const float h = 1.4f;
    // For v = (5, -0.9, 0) the speed is 5.08. Straight back gives (-5, 1.0, 0); along the
    // striker's facing, at half speed, it gives about (0.43, 0.55, 2.50).
    const VtgVector expected = c.straightBack ? VtgVector{-v.x, -v.y + 0.1f, 0.0f, 0.0f}
                                              : VtgVector{std::cos(h) * speed * 0.5f, -v.y * 0.5f + 0.1f,
                                                          std::sin(h) * speed * 0.5f, 0.0f};
    EXPECT_NEAR(p->m_vVelocity.x, expected.x, 1e-4f);
    EXPECT_NEAR(p->m_vVelocity.y, expected.y, 1e-4f);
    EXPECT_NEAR(p->m_vVelocity.z, expected.z, 1e-4f);
    EXPECT_EQ(field.mapAttacks.back(), "8,0");
    EXPECT_EQ(hits.attacks.back().mask, 0x100C78u) << "now the enemy side";
    EXPECT_EQ(hits.attacks.back().attack.kind, 23u);
    // Clearing the flags ends the arrow, and the update after it lets the manager finish with it
    // before the next case.
    p->m_nFlags = 0;
    mng->Update();
  }
}

TEST_F(Combat, ArrowTextureSetsGiveTheirAttackSubKinds) {
  const struct {
    uint16_t set;
    const char* attack;
  } rows[] = {{87, "4,5"}, {88, "4,6"}, {86, "4,2"}, {50, "4,2"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.set);
    // Emptied for each row because the check joins the whole log: one update must add exactly one
    // attack.
    field.mapAttacks.clear();
    CTParticle* p = Make3D(71, row.set, {0, -10, 0, 1});
    ASSERT_NE(p, nullptr);
    mng->Update();
    EXPECT_EQ(Joined(field.mapAttacks), row.attack);
    p->m_nFlags = 0;
    mng->Update();
  }
}

TEST_F(Combat, AnArrowEndsOnAHitOrTheMapOrAfterItsSafeLife) {
  BehaviourSwap spark(75, Quiet), crown(39, Quiet), drop(23, Quiet);
  struct Case {
    const char* name;
    int32_t strikes;
    bool floor;
    int32_t lives;
  } cases[] = {{"hit", 1, false, 1}, {"floor", 0, true, 1}, {"nothing", 0, false, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hits.strikes = c.strikes;
    field.hasFloor = c.floor;
    // The arrow's own height, so with the floor present it touches in its first update.
    field.floorY = -10.0f;
    CTParticle* p = Make3D(71, 86, {0, -10, 0, 1});
    ASSERT_NE(p, nullptr);
    // Kept from before the flight, so the record can still be checked once the arrow is gone.
    ctest::CombatWorld::Record& record = field.records.back();
    p->m_vVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t lives = 0;
    while (p->IsAlive() && lives < 1000) mng->Update(), ++lives;
    EXPECT_EQ(lives, c.lives);
    EXPECT_EQ(record.flags, 0u) << "its record ends with it";
    EXPECT_EQ(p->m_nFlags & PF_OWNEXTRA, 0u);
    mng->Update();
  }
}

// The ball: made by the boss following its charge point, its alpha pointer
// the launch direction.
struct Ball {
  // The particle keeps following this point by address, so a Ball must outlive the updates of its
  // particle.
  VtgVector charge{0, -20, 0, 1};
  VtgVector direction{1, 0, 0, 0};
  CTParticle* p = nullptr;
};

// The charge point serves as both the start and the followed point. The direction travels through
// the alpha parameter, hence the cast from a vector to a float pointer.
CTParticle* LaunchBall(Ball& b) {
  b.p = SpawnFollowingParticleWithAlpha(43, 80, &b.charge, &b.charge, reinterpret_cast<const float*>(&b.direction));
  return b.p;
}

TEST_F(Combat, TheEnergyBallChargesLaunchesHomesAndDives) {
  BehaviourSwap spark(116, Quiet), ring(117, Quiet);
  Ball b;
  CTParticle* p = LaunchBall(b);
  ASSERT_NE(p, nullptr);
  int32_t charge = 0;
  while (p->m_nPhase == 1 && charge < 200) mng->Update(), ++charge;
  EXPECT_EQ(charge, 97);
  EXPECT_NE(p->m_nFlags & PF_CUSTOMDRAW, 0u) << "the screen glow from the launch on";
  // Charging registers no record; the ball has one only once it reaches phase 3.
  EXPECT_TRUE(field.records.empty());
  int32_t launch = 0;
  while (p->m_nPhase == 2 && launch < 100) mng->Update(), ++launch;
  EXPECT_EQ(launch, 15);
  ASSERT_EQ(p->m_nPhase, 3);
  ASSERT_EQ(field.records.size(), 1u);
  EXPECT_EQ(field.records[0].kind, 4);
  EXPECT_EQ(field.records[0].radius, 8.0f);
  int32_t homing = 0;
  while (p->m_nCount2 == 0 && homing < 300) mng->Update(), ++homing;
  // The dive does not change the phase: m_nCount2 leaving zero is what marks it, after 97 + 15 +
  // 151 updates in all.
  EXPECT_EQ(homing, 151);
  EXPECT_EQ(p->m_nPhase, 3);
}

TEST_F(Combat, AWallLetsTheBallByAFloorOrCeilingStopsIt) {
  BehaviourSwap spark(116, Quiet), ring(117, Quiet), puff(36, Quiet), grey(52, Quiet);
  for (const bool floor : {false, true}) {
    SCOPED_TRACE(floor ? "a slope" : "a wall");
    Ball b;
    CTParticle* p = LaunchBall(b);
    ASSERT_NE(p, nullptr);
    while (p->m_nPhase < 3) mng->Update();
    // A plane across the ball's next look-ahead (it looks from its moved
    // position along its velocity): upright, or tilted.
    const float wall = p->m_vPosition.x + 0.7f;
    field.wallX = &wall;
    // The two normals lie close on either side of the limit: the slope leans about 8.1 degrees
    // from upright, the wall about 5.7.
    field.wallNormal = floor ? VtgVector{-0.99f, -0.141f, 0, 0} : VtgVector{-0.995f, -0.0998f, 0, 0};
    attacker.lines.clear();
    for (int32_t i = 0; i < 5; ++i) mng->Update();
    if (floor) {
      EXPECT_FALSE(p->IsAlive()) << "burst";
      EXPECT_EQ(attacker.lines.size(), 0u) << "no owner, no attack";
    } else {
      EXPECT_EQ(p->m_nPhase, 3);
      EXPECT_GT(p->m_vPosition.x, wall) << "through the wall's plane";
    }
    // The field holds the address of this pass's local wall, so it is dropped before that goes out
    // of scope.
    field.wallX = nullptr;
    p->m_nFlags = 0;
    mng->Update();
  }
}

TEST_F(Combat, ABallOrArrowKilledFromOutsideFreesItsBlockAndRecord) {
  BehaviourSwap spark(116, Quiet), ring(117, Quiet);
  Ball b;
  CTParticle* ball = LaunchBall(b);
  while (ball->m_nPhase < 3) mng->Update();
  CTParticle* arrow = Make3D(71, 86, {0, -10, 0, 1});
  // Records stand in order of making: the ball's is 0, since it got one on reaching phase 3, and
  // the arrow's is 1.
  ASSERT_EQ(field.records.size(), 2u);
  ASSERT_NE(field.records[0].flags, 0u);
  ASSERT_NE(field.records[1].flags, 0u);
  EXPECT_EQ(KillParticlesOfKind(43) + KillParticlesOfKind(71), 2);
  mng->Update();
  EXPECT_EQ(field.records[0].flags, 0u);
  EXPECT_EQ(field.records[1].flags, 0u);
  EXPECT_EQ(ball->m_pExtra, nullptr);
  EXPECT_EQ(arrow->m_pExtra, nullptr);
}

TEST_F(Combat, FireshotAfterImagesEveryFourthFrameAndAnEndByFrame31) {
  BehaviourSwap spark(70, Quiet), flame(3, Quiet);
  const VtgVector at{0, 0, 0, 1};
  CTParticle* p = mng->Create(78, 29, &at, 0);
  ASSERT_NE(p, nullptr);
  p->m_vVelocity = {1, 0, 0, 0};
  std::vector<int32_t> images;
  int32_t frame = 0;
  while (p->IsAlive() && frame < 100) {
    // An image belongs to the frame whose update raised the counter, so the count is taken just
    // before it.
    const int32_t before = field.afterImages;
    mng->Update(), ++frame;
    if (field.afterImages > before) images.push_back(frame);
  }
  // Every multiple of 4 below the end at 31; the next would fall on 32.
  EXPECT_EQ(images, (std::vector<int32_t>{4, 8, 12, 16, 20, 24, 28}));
  EXPECT_EQ(frame, 31);
}

TEST_F(Combat, TheFireshotBlastSoundsOnceAtItsOwner) {
  BehaviourSwap spark(70, Quiet), flame(3, Quiet), ring(80, Quiet), blast(59, Quiet);
  CMSoundMngFake sound;
  SetSoundMng(&sound);
  field.hasFloor = true;
  field.floorY = 3.0f;
  // Far from both landings, near x = 0 and x = 5, so the position of the sound shows whose place
  // was used.
  attacker.ownerAt = {40, -20, 7, 1};
  CTParticle* a = Make3D(78, 29, {0, 0, 0, 1}, owner);
  CTParticle* b = Make3D(78, 29, {5, 0, 0, 1}, owner);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // y points down, so 1 a frame brings both to the floor at 3 within the five updates.
  a->m_vVelocity = b->m_vVelocity = {0, 1, 0, 0};
  for (int i = 0; i < 5; ++i) mng->Update();
  // Taken out ahead of the checks, because the fake is a local and a failed ASSERT leaves the test
  // at once.
  SetSoundMng(nullptr);
  // Both landed (their slots may already hold the blasts they made).
  const std::vector<int32_t> live = Live3DKinds();
  EXPECT_EQ(std::count(live.begin(), live.end(), 78), 0);
  // Two landings in one frame: the cooldown lets one sound through.
  EXPECT_EQ(sound.se3dIds, std::vector<int32_t>{157});
  ASSERT_EQ(sound.se3dAt.size(), 1u);
  EXPECT_EQ(sound.se3dAt[0], (std::array<float, 3>{40, -20, 7}));
}

TEST_F(Combat, TheSpitBombBurstsAtACopyOfItsContact) {
  CTParticle* p = Make3D(94, 1, {0, 0, 0, 1}, owner);
  ASSERT_NE(p, nullptr);
  field.hasFloor = true;
  field.floorY = 3.0f;
  int32_t lives = 0;
  while (p->IsAlive() && lives < 100) mng->Update(), ++lives;
  EXPECT_LT(lives, 100);
  EXPECT_EQ(Joined(attacker.lines), "area 7 0 r=15.00 0");
  EXPECT_EQ(Joined(effects.lines), "create 121 at a copy");
  ASSERT_EQ(effects.atCopy.size(), 1u);
  // With y down, raising means subtracting: contact at the floor's 3, less 1, is 2.
  EXPECT_EQ(effects.atCopy[0].y, 2.0f) << "raised by 1 from the contact";
}

}  // namespace
