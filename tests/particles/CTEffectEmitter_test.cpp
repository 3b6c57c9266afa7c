// The effect emitter: its rate and interval, lifetimes, stopping, the align
// matrix, the particle set-up and the emission shapes' draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EmitterFixture.h"
#include "core/Random.h"
#include "particles/EmitterShapes.h"
#include "tests/common/KnownRandom.h"

namespace {

using etest::Emitters;
using writers::EmitterKeyData;
using writers::EmitterWriter;

// Writes the record to bytes and parses it back, so the emitter is built from what
// ReadEmitterRecord delivers and not from the writer's own header. EXPECT_TRUE only reports a
// failed read; an emitter is still made from r.
std::unique_ptr<CTEffectEmitter> FromWriter(const EmitterWriter& w) {
  const std::vector<uint8_t> bytes = w.Bytes();
  CTEmitterRecord r;
  EXPECT_TRUE(ReadEmitterRecord(bytes.data(), bytes.size(), 0, &r, nullptr));
  return std::make_unique<CTEffectEmitter>(r.header, r.keys);
}

// Only the fractional part of the rate sets the interval: 2.3 leaves 0.3, 1 / 0.3 is 3.33 and
// truncates to 3, while 3.0 has no fraction and gives 0. The reciprocal of 0.000001 is about
// 1000000 and is held at 65535. NaN and negative rates are stored as 0.
TEST(EmitterRate, IntervalIsTheTruncatedReciprocalOfTheFraction) {
  struct Case {
    float rate, interval, kept;
  };
  const float nan = std::nanf("");
  for (const Case c : {Case{2.3f, 3, 2.3f}, Case{0.05f, 20, 0.05f}, Case{0.5f, 2, 0.5f}, Case{3.0f, 0, 3.0f},
                       Case{0.0f, 0, 0.0f}, Case{nan, 0, 0.0f}, Case{-2.5f, 0, 0.0f}, Case{1e30f, 0, 1e30f},
                       Case{0.000001f, 65535, 0.000001f}}) {
    CTEffectEmitter e;
    e.SetRate(c.rate);
    EXPECT_EQ(e.m_cHeader.interval, c.interval) << c.rate;
    EXPECT_EQ(e.m_cHeader.rate, c.kept) << c.rate;
  }
}

// A rate of 0.5 gives interval 2. The first particle comes on the third frame, then one every
// second frame. No lifetime is set, so the count only grows and a larger count marks a frame that
// emitted.
TEST_F(Emitters, HalfARateInIntervalModeEmitsEverySecondFrame) {
  std::unique_ptr<CTEffectEmitter> e(new CTEffectEmitter(128 | EMF_INTERVAL, {0, 0, 0, 1}, {}, 0.5f, 0, 0));
  std::string pattern;
  for (int f = 0; f < 8; ++f) {
    const size_t before = e->ParticleCount();
    Frame(*e);
    pattern += e->ParticleCount() > before ? 'x' : '.';
  }
  EXPECT_EQ(pattern, "..x.x.x.");
  // 1.5 a frame: one every frame and the extra every second.
  std::unique_ptr<CTEffectEmitter> f(new CTEffectEmitter(128 | EMF_INTERVAL, {0, 0, 0, 1}, {}, 1.5f, 0, 0));
  for (int i = 0; i < 8; ++i) Frame(*f);
  // Eight whole particles, one per frame, plus the extras of frames 3, 5 and 7, the same frames as
  // in the pattern above.
  EXPECT_EQ(f->ParticleCount(), 8u + 3u);
}

TEST_F(Emitters, AnEmitterLifetimeOfTwoInTheFileLastsOneFrameAndZeroNeverStops) {
  for (uint32_t life : {2u, 0u}) {
    EmitterWriter w;
    w.header.flags = 128 | EMF_INTERVAL;
    w.header.rate = 1.0f;
    w.header.emitterLifetime = life;
    std::unique_ptr<CTEffectEmitter> e = FromWriter(w);
    for (int f = 0; f < 40; ++f) Frame(*e);
    EXPECT_EQ(e->m_bStopping, life ? 1 : 0) << life;
    // Without a particle lifetime, an emitter that stopped by itself keeps
    // its particles.
    EXPECT_EQ(e->ParticleCount(), life ? 1u : 40u) << life;
    // Stopping and ending are separate states: the emitter with lifetime 2 has m_bStopping set but
    // stays active, because its one kept particle has no lifetime to die by.
    EXPECT_EQ(e->m_bActive, 1) << life;
  }
}

// The rate asks for a billion particles in a single frame, so the frame finishes quickly only if
// emission gives up at the first particle the pools can't supply.
TEST_F(Emitters, EmptyPoolsEndTheFramesEmission) {
  CMParticleMng::Destroy();
  mng = Make(4);
  std::unique_ptr<CTEffectEmitter> e(Point(1e9f));
  // An upper bound over the pools, taken from the size of pool 0. The check is LE, since the frame
  // may end before every pool is drained.
  const uint32_t capacity = uint32_t(mng->PoolCapacity(0)) * CMParticleMngImp::kPools;
  Frame(*e);
  EXPECT_LE(e->ParticleCount(), capacity);
  EXPECT_GT(e->ParticleCount(), 0u);
}

// The string holds one letter per case, indexed by the five bits. Case 4, an emitter lifetime
// alone, keeps the particles; case 5 adds force and ends them. Without the carrier flag stop-kills
// ends them in all eight cases, but with both flags set only force does.
TEST_F(Emitters, StopFollowsItsTableAndTheEmitterEndsWithItsLists) {
  // Index bits: carrier, stop-kills, emitter lifetime, particle lifetime,
  // force; X: the particles end, K: they are kept.
  const char* expected = "XXKKKXKK" "XXXXXXXX" "KXKKKXKK" "KXKXKXKX";
  for (int i = 0; i < 32; ++i) {
    const bool carrier = i & 16, kills = i & 8, emitterLife = i & 4, particleLife = i & 2, force = i & 1;
    // Lifetimes of 100 are far longer than the three frames run here, so no particle dies of age
    // and a changed count comes from Stop alone.
    std::unique_ptr<CTEffectEmitter> e(Point(1.0f, particleLife ? 100 : 0, emitterLife ? 100 : 0));
    e->m_cHeader.flags |= (carrier ? EMF_CARRIER : 0u) | (kills ? EMF_STOPKILLS : 0u);
    Frame(*e);
    Frame(*e);
    ASSERT_EQ(e->ParticleCount(), 2u) << i;
    e->Stop(uint8_t(force));
    // Read directly after Stop, before another frame: the particles go within the call itself,
    // while m_bActive is checked only after the next frame.
    const bool ended = e->ParticleCount() == 0;
    EXPECT_EQ(ended ? 'X' : 'K', expected[i]) << "case " << i;
    Frame(*e);
    EXPECT_EQ(e->m_bActive, ended ? 0 : 1) << "case " << i;
    EXPECT_EQ(e->ParticleCount(), ended ? 0u : 2u) << "case " << i;
  }
}

// This is case 2 of the stop table: an unforced stop with a particle lifetime keeps the particle.
// It then ages out over at least three frames, and the emitter ends once its list is empty. The
// limit of 20 keeps a failure from looping forever.
TEST_F(Emitters, KeptParticlesDyingByAgeLetTheEmitterEnd) {
  std::unique_ptr<CTEffectEmitter> e(Point(1.0f, 3));
  Frame(*e);
  e->Stop(0);
  int frames = 0;
  while (e->m_bActive && frames < 20) Frame(*e), ++frames;
  EXPECT_EQ(e->m_bActive, 0);
  EXPECT_GE(frames, 3);
  EXPECT_LT(frames, 20);
}

TEST_F(Emitters, StopAndKillAllStopTheChildEffects) {
  std::unique_ptr<CTEffectEmitter> e(Point(1.0f));
  Key(*e, 90, EmitterKeyData{}.U16(16, 7));
  Frame(*e);
  Frame(*e);
  ASSERT_EQ(e->ChildCount(), 2u);
  CTEffect* first = e->ChildAt(0);
  EXPECT_EQ(first->m_pParentEmitter, e.get());
  // RemoveChild unlinks the effect and clears its parent pointer but does not stop it. That is why
  // KillAll below leaves one "stop 7" in the log and not two.
  e->RemoveChild(first);
  EXPECT_EQ(first->m_pParentEmitter, nullptr);
  EXPECT_EQ(e->ChildCount(), 1u);
  e->KillAll();
  EXPECT_EQ(e->ChildCount(), 0u);
  EXPECT_EQ(e->m_bActive, 0);
  EXPECT_EQ(effects.Count("stop 7"), 1u);
  EXPECT_EQ(e->ParticleCount(), 0u);
  mng->Update();
  EXPECT_EQ(mng->Count3D(), 0u);
}

TEST(EmitterAlign, TheAlignMatrixTurnsTheReferenceAxisOntoTheDirection) {
  CTEffectEmitter e;
  VtgMatrix identity;
  VtgMath__MtxIdentity(&identity);
  // Straight up, straight down at any length, and the zero vector need no turn, so each must give
  // the identity. Zero also has no length to divide by.
  for (VtgVector d : {VtgVector{0, 1, 0, 0}, VtgVector{0, -1, 0, 0}, VtgVector{0, -3, 0, 1}, VtgVector{0, 0, 0, 0}}) {
    e.MakeAlignMatrix(&d);
    EXPECT_TRUE(VtgMath__MtxEqual(&e.m_mAlign, &identity)) << d.x << " " << d.y << " " << d.z;
  }
  for (VtgVector d : {VtgVector{2, 0, 0, 0}, VtgVector{0, 0, -1, 0}, VtgVector{1, 1, 1, 0}, VtgVector{-1, -2, 0.5f, 0}}) {
    // MakeAlignMatrix normalizes its argument in place, so the input is copied first to compute
    // the expected unit vector.
    const VtgVector original = d;
    e.MakeAlignMatrix(&d);
    const float len = std::sqrt(original.x * original.x + original.y * original.y + original.z * original.z);
    EXPECT_NEAR(d.x, original.x / len, 1e-6f);
    // The reference axis is +Y for directions with positive y and -Y for the rest, level ones
    // included: {2, 0, 0} becomes {1, 0, 0}, and the matrix turns {0, -1, 0} onto it.
    const VtgVector r{0, original.y > 0 ? 1.0f : -1.0f, 0, 0};
    VtgVector turned;
    VtgMath__MtxApplyVec4(&turned, &e.m_mAlign, &r);
    EXPECT_NEAR(turned.x, d.x, 1e-5f);
    EXPECT_NEAR(turned.y, d.y, 1e-5f);
    EXPECT_NEAR(turned.z, d.z, 1e-5f);
  }
}

TEST_F(Emitters, ParticlesTakeTheBlockAndTheFlags) {
  std::unique_ptr<CTEffectEmitter> e(new CTEffectEmitter(128, {5, 6, 7, 1}, {0, 2, 0, 0}, 1.0f, 0, 30));
  // The flags are set before Update because a particle takes them over when it is emitted.
  e->m_cHeader.flags |= 0x20 | EMF_SCREENSCALE | EMF_GROUNDALIGNED | EMF_NOCULL | EMF_TRAIL;
  e->SetParticleParams(3, 0.25f, 0.5f, 4.0f);
  // The first three floats are a target point relative to the emitter, the last three the tilt.
  // With the emitter at x 5 and an offset of 1, the particle's target lies at x 6.
  Key(*e, 28, EmitterKeyData{}.Floats(0, {1, 0, 0, 0, 0, 1}));
  e->m_bKeepRunning = 1;
  e->Update();
  ASSERT_EQ(e->ParticleCount(), 1u);
  CTParticle* p = e->ParticleAt(0);
  EXPECT_EQ(p->m_pEmitter, e.get());
  EXPECT_EQ(p->m_nFlags & (PF_MODE_MASK | PF_BLEND_MASK), 0x8u | 0x20u);
  for (uint32_t f : {PF_VISIBLE, PF_SCREENSCALE, PF_GROUNDALIGNED, PF_NOCULL, PF_FACETARGET, PF_CUSTOMDRAW, PF_NOPAUSE})
    EXPECT_TRUE(p->m_nFlags & f) << std::hex << f;
  EXPECT_EQ(p->m_nLifeLimit, 30);
  EXPECT_EQ(p->m_nKind, 118);
  EXPECT_EQ(p->m_nDrawKind, 119);
  EXPECT_NE(p->m_pTrail, nullptr);
  EXPECT_FLOAT_EQ(p->m_vPosition.x, 5.0f);
  EXPECT_FLOAT_EQ(p->m_vTargetPoint.x, 6.0f);
  EXPECT_FLOAT_EQ(p->m_vTilt.z, 1.0f);
  EXPECT_FLOAT_EQ(p->m_vScale.y, 4.0f);
  EXPECT_FLOAT_EQ(p->m_cEmitBlock.risePerFrame, 0.5f);
  EXPECT_FLOAT_EQ(p->m_cEmitBlock.m_vEmitVelocity.y, 2.0f);
  EXPECT_EQ(p->m_nTexSet, 3 + kEffectTextureBase);
}

TEST_F(Emitters, AZeroTiltLeavesTheParticlesTilt) {
  std::unique_ptr<CTEffectEmitter> tilted(Point());
  Key(*tilted, 28, EmitterKeyData{}.Floats(0, {0, 0, 0, 0, 1, 0}));
  ASSERT_TRUE(tilted->EmitOne());
  CTParticle* first = tilted->ParticleAt(0);
  EXPECT_FLOAT_EQ(first->m_vTilt.y, 1.0f);
  tilted->KillAll();
  // The manager has to update before the second emission, so that the killed particle is back in
  // its pool.
  mng->Update();
  // The pool hands the same particle out again, its tilt as it was.
  std::unique_ptr<CTEffectEmitter> e(Point());
  Key(*e, 28, EmitterKeyData{}.Floats(0, {1, 2, 3, 0, 0, 0}));
  ASSERT_TRUE(e->EmitOne());
  const CTParticle* p = e->ParticleAt(0);
  // A precondition for the tilt check: on any other particle, a tilt of 1 would not show that the
  // zero tilt in the key left the old value alone.
  ASSERT_EQ(p, first);
  EXPECT_TRUE(p->m_nFlags & PF_FACETARGET);
  EXPECT_FLOAT_EQ(p->m_vTargetPoint.z, 3.0f);
  EXPECT_FLOAT_EQ(p->m_vTilt.y, 1.0f);
}

TEST_F(Emitters, CarrierParticlesAreInvisibleAndUnlimited) {
  std::unique_ptr<CTEffectEmitter> e(Point(1.0f, 30));
  e->m_cHeader.flags |= EMF_CARRIER;
  e->Update();
  CTParticle* p = e->ParticleAt(0);
  EXPECT_FALSE(p->m_nFlags & PF_VISIBLE);
  // The emitter was given a particle lifetime of 30; the carrier flag overrides it with 0, no
  // limit.
  EXPECT_EQ(p->m_nLifeLimit, 0);
}

TEST_F(Emitters, FollowersCanBeMovedOntoACopyOfTheirPoint) {
  // Allocated on the heap so the test can free the point while the emitter and its particle are
  // still following it.
  auto* target = new VtgVector{10, 0, 0, 1};
  std::unique_ptr<CTEffectEmitter> e(Point(1.0f));
  e->m_cHeader.flags |= EMF_FOLLOW | EMF_PARTICLESFOLLOW;
  e->m_vFollowOffset = {0, 1, 0, 0};
  e->SetFollowTarget(target);
  Frame(*e);
  EXPECT_FLOAT_EQ(e->m_cHeader.position.x, 10.0f);
  EXPECT_FLOAT_EQ(e->m_cHeader.position.y, 1.0f);
  ASSERT_EQ(e->ParticleAt(0)->m_pEmitFollow, target);
  // The range is half open and covers just this one point. The call must come before the delete,
  // or both followers would be left pointing at freed memory.
  e->DetachPointsIn(target, target + 1);
  delete target;
  EXPECT_NE(e->m_pFollow, target);
  // Emitter and particle move to the same copy, so they go on following one point.
  EXPECT_EQ(e->ParticleAt(0)->m_pEmitFollow, e->m_pFollow);
  EXPECT_FLOAT_EQ(e->m_pFollow->x, 10.0f);
  e->Stop(1);
  for (int f = 0; f < 3; ++f) Frame(*e);
  EXPECT_EQ(e->m_bActive, 0);
}

TEST_F(Emitters, TheSpreadConeTiltsByItsAngleAtTheRimAndNeverDividesByZero) {
  // Rim of a disc of radius 10, 90 degrees: velocities lie flat.
  std::unique_ptr<CTEffectEmitter> e(new CTEffectEmitter(0 | EMF_SURFACE, {0, 0, 0, 1}, {0, -3, 0, 0}, 1, 0, 0));
  e->m_cHeader.radius = 10.0f;
  e->m_cHeader.spread = 90.0f;
  // Called after radius and spread are set, since the emission below relies on both.
  e->MakeSpreadDirection();
  for (int i = 0; i < 20; ++i) e->EmitOne();
  for (size_t i = 0; i < e->ParticleCount(); ++i) {
    const VtgVector& v = e->ParticleAt(i)->m_cEmitBlock.m_vEmitVelocity;
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    // At 90 degrees the whole header speed goes sideways: the direction {0, -3, 0} has length 3,
    // and so has the horizontal part.
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 3.0f, 1e-4f);
  }
  // Radius 0: straight up at the header speed.
  std::unique_ptr<CTEffectEmitter> z(new CTEffectEmitter(0, {0, 0, 0, 1}, {0, -3, 0, 0}, 1, 0, 0));
  z->m_cHeader.spread = 45.0f;
  z->MakeSpreadDirection();
  z->EmitOne();
  const VtgVector& v = z->ParticleAt(0)->m_cEmitBlock.m_vEmitVelocity;
  // With radius 0 each point sits at the centre, where the tilt is zero, so a spread of 45 changes
  // nothing and the velocity stays the header's.
  EXPECT_FLOAT_EQ(v.y, -3.0f);
  EXPECT_FALSE(std::isnan(v.x));
}

// Shapes over many seeded draws.
class EmitterShapes : public testing::Test {
 protected:
  void SetUp() override {
    // A fixed generator state makes the draws repeat from run to run, so the share checks below
    // can't fail by chance on one run and pass on the next.
    random_.Put({{0x1234567u, 0x89ABCDEu, 0x2468ACEu, 0x13579BDu}, {1, 2, 3, 4}, 7});
    VtgMath__MtxIdentity(&identity);
  }
  // For a share of one half, this many draws give a standard error of about 0.0016, so the
  // tolerance of 0.01 used below is roughly six times that.
  static constexpr int kDraws = 100000;
  VtgMatrix identity;

 private:
  testutil::KnownRandom random_;
};

TEST_F(EmitterShapes, PointsStayInTheirBounds) {
  constexpr float r = 10.0f, h = 6.0f;
  for (int i = 0; i < kDraws; ++i) {
    const VtgVector disc = RandomPointOnRing(identity, false, r);
    ASSERT_LE(std::hypot(disc.x, disc.z), r * 1.0001f);
    ASSERT_EQ(disc.y, 0.0f);
    const VtgVector rim = RandomPointOnRing(identity, true, r);
    ASSERT_NEAR(std::hypot(rim.x, rim.z), r, 1e-3f);
    const VtgVector cone = RandomPointInCone(identity, false, r, h);
    ASSERT_GE(cone.y, 0.0f);
    ASSERT_LT(cone.y, h);
    // The apex is at the origin and the cone widens with y: at y 3 of height 6 with radius 10, a
    // point may lie at most 5 from the axis.
    ASSERT_LE(std::hypot(cone.x, cone.z), r * cone.y / h * 1.0001f + 1e-5f);
    const VtgVector cyl = RandomPointInCylinder(identity, i & 1, r, h);
    ASSERT_LE(cyl.y, 0.0f);
    ASSERT_GT(cyl.y, -h);
    ASSERT_LE(std::hypot(cyl.x, cyl.z), r * 1.0001f);
    // The two low bits of i run through the four mixes of half or full ball and surface or volume.
    const VtgVector ball = RandomPointInBall(identity, i & 1, i & 2, r);
    ASSERT_LE(std::sqrt(ball.x * ball.x + ball.y * ball.y + ball.z * ball.z), r * 1.0001f);
    if (i & 1) {
      ASSERT_LE(ball.y, 0.0f);
    }
    const VtgVector box = RandomPointInBox(identity, false, 2, 4, 6);
    // The sizes are full edge lengths, so 2, 4 and 6 bound the coordinates by 1, 2 and 3.
    ASSERT_TRUE(std::fabs(box.x) <= 1 && std::fabs(box.y) <= 2 && std::fabs(box.z) <= 3);
    const VtgVector seg = RandomPointOnSegment({2, 4, 6, 1}, identity);
    ASSERT_NEAR(seg.y, 2 * seg.x, 1e-5f);
    ASSERT_GE(seg.x, 0.0f);
    ASSERT_LT(seg.x, 2.0f);
  }
}

TEST_F(EmitterShapes, TheDiscsInnerHalfIsStretched) {
  int inner = 0, band = 0;
  for (int i = 0; i < kDraws; ++i) {
    const VtgVector p = RandomPointOnRing(identity, false, 1.0f);
    const float d = std::hypot(p.x, p.z);
    inner += d < 0.5f;
    band += d >= 0.5f && d < 0.5925f;
  }
  // Raw distances below 0.5 land below 0.5925: 42.2% stay in the inner half
  // (not 50%), and the band above it gets twice its share.
  EXPECT_NEAR(inner / double(kDraws), 0.5 / 1.185, 0.01);
  // Raw distances from 0.5 to 0.5925 stay where they are and add 0.0925; those from 0.4219 to 0.5
  // are multiplied by 1.185 into the band and add 0.0781. Together that is about 0.1706.
  EXPECT_NEAR(band / double(kDraws), 0.0925 + (0.5 - 0.5 / 1.185), 0.01);
}

TEST_F(EmitterShapes, BallSurfacesSplit51To49) {
  int fullUp = 0, halfBase = 0;
  for (int i = 0; i < kDraws; ++i) {
    fullUp += RandomPointInBall(identity, false, true, 5.0f).y < 0.0f;
    // The half ball's surface includes its flat base, whose points have y exactly 0, so equality
    // tells them from the dome.
    halfBase += RandomPointInBall(identity, true, true, 5.0f).y == 0.0f;
  }
  EXPECT_NEAR(fullUp / double(kDraws), 0.51, 0.01);
  EXPECT_NEAR(halfBase / double(kDraws), 0.49, 0.01);
}

TEST_F(EmitterShapes, BoxFacesAreMinusXPlusXAndMinusYOnly) {
  int faces[3] = {};
  for (int i = 0; i < kDraws; ++i) {
    const VtgVector p = RandomPointInBox(identity, true, 2, 4, 6);
    ASSERT_NE(p.y, 2.0f);
    ASSERT_LT(std::fabs(p.z), 3.0f);
    if (p.x == -1.0f) {
      ++faces[0];
    } else if (p.x == 1.0f) {
      ++faces[1];
    } else {
      ASSERT_EQ(p.y, -2.0f) << p.x << " " << p.z;
      ++faces[2];
    }
  }
  // Each face gets a third whatever its area: the X faces measure 4 by 6, the -Y face only 2 by 6.
  for (int f : faces) EXPECT_NEAR(f / double(kDraws), 1.0 / 3, 0.01);
}

TEST_F(EmitterShapes, ShapesReadTheHeaderAndSetShapeKeepsAnUnknownValue) {
  CTEffectEmitter e;
  e.m_cHeader.radius = 0.0f;
  e.SetShape(0);
  EXPECT_EQ(e.GetShapeHandler(), &CTEffectEmitter::ShapeDisc);
  const VtgVector zero = e.ShapeDisc();
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.w, 0.0f);
  // None of these values names a shape, so the disc handler chosen above has to survive all four
  // calls.
  for (uint16_t bad : {64, 1152, 1920, 130}) e.SetShape(bad);
  EXPECT_EQ(e.GetShapeHandler(), &CTEffectEmitter::ShapeDisc);
  // A zero header direction leaves the block velocity of cone and ball.
  e.m_cHeader.radius = 4.0f;
  e.m_cHeader.extent[2] = 3.0f;
  e.m_cHeader.direction = {0, 0, 0, 0};
  e.m_cBlock.m_vEmitVelocity = {1, 2, 3, 0};
  e.ShapeCone();
  e.ShapeBall();
  EXPECT_FLOAT_EQ(e.m_cBlock.m_vEmitVelocity.y, 2.0f);
  // With a speed they aim outward, the ball inward with its flag.
  e.m_cHeader.direction = {0, 5, 0, 0};
  const VtgVector c = e.ShapeCone();
  // A reference, not a copy: each shape call writes the block velocity as a side effect, so after
  // ShapeBall the same v holds the ball's velocity.
  const VtgVector& v = e.m_cBlock.m_vEmitVelocity;
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5.0f, 1e-4f);
  // A positive dot product with the point means the velocity leads away from the apex; the ball's
  // check below expects the opposite sign.
  EXPECT_GT(v.x * c.x + v.y * c.y + v.z * c.z, 0.0f);
  e.m_cHeader.flags |= EMF_INWARD;
  const VtgVector b = e.ShapeBall();
  EXPECT_LT(v.x * b.x + v.y * b.y + v.z * b.z, 0.0f);
  // A flat cone gives its apex, not a NaN.
  e.m_cHeader.extent[2] = 0.0f;
  const VtgVector flat = e.ShapeCone();
  EXPECT_FALSE(std::isnan(flat.x));
}

}  // namespace
