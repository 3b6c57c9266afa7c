// The status tests and the feet: contact counters, step events, and the dust,
// splashes and sounds a step raises.
#include <gtest/gtest.h>

#include "vtg/VtgModel.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTActorProps.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "core/Lzs.h"
#include "field/CTActorHitsImp.h"
#include "graphics/CMPackage.h"
#include "rules/CTCharStatus.h"
#include "tests/field/ActorRoom.h"
#include "tests/field/SyntheticRoom.h"
#include "tests/common/OpenParticleWorld.h"
#include "tests/common/SamplePack.h"

namespace {

using namespace actors;

// Filled in call order by the installed spawner. Tests with several cases clear it between them,
// so index 0 is the first request of the current case.
std::vector<CTParticleRequest> g_particles;
std::vector<int32_t> g_sounds;
// The answer the spawner gives. With false the request is still recorded, so a test can count what
// was asked for and see how the actor takes a refusal.
bool g_particleMade = true;

bool Record(const CTParticleRequest& p) {
  g_particles.push_back(p);
  return g_particleMade;
}
int32_t Sound(int32_t id, const VtgVector&) {
  g_sounds.push_back(id);
  return 1;
}

// The particle and sound hooks are set through free functions and so outlive a test. SetUp
// installs the recorders and TearDown puts null back, so no later test calls into these lists by
// accident.
class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_particles.clear(), g_sounds.clear(), g_particleMade = true;
    SetParticleSpawner(Record);
    SetSe3DPlayer(Sound);
  }
  void TearDown() override {
    SetParticleSpawner(nullptr);
    SetSe3DPlayer(nullptr);
    // StartActivation leaves the scene flag on, and while it is on IsDead and IsHpZero answer
    // false. Left set, it would change the results of later tests.
    SetActivationScene(false);
  }
  // One frame with the left foot at height d above the position (y down).
  void Left(float d) {
    // With y down, a negative d lifts the foot: -2 puts it 2 above the position. The right foot is
    // not touched.
    a.rec.leftFootPos.y = a.position.y + d;
    a.UpdateFeetContacts(a.rec);
  }
  actors::CTValObj a{nullptr, nullptr, nullptr, 0};
};

TEST_F(Fixture, DeadAndHpZero) {
  // The two answers part in the fourth row: an actor without the alive flag is dead even at 50 HP,
  // yet its HP is not zero. The 0.5 row shows that a fraction of a point still counts as HP left.
  const struct {
    bool withStatus, alive, scene;
    float hp;
    int32_t state;
    bool dead, hpZero;
  } cases[] = {
      {false, true, false, 0, 1, false, false},  // no status object
      {true, true, false, 0, 8, false, false},   // state 8 with 0 HP
      {true, true, true, 0, 1, false, false},    // the activation scene runs
      {true, false, false, 50, 1, true, false},  // not alive, HP left
      {true, true, false, 0, 1, true, true},     //
      {true, true, false, 0.5f, 1, false, false}, {true, true, false, 30, 1, false, false},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so the flags of one row cannot leak into the next. The actor holds
    // only a pointer to it.
    CTCharStatus s(2, 0);
    s.hp = c.hp;
    s.maxHp = 100;
    if (c.alive)
      s.flags |= kStatusAlive;
    else
      s.flags &= ~kStatusAlive;
    a.status = c.withStatus ? &s : nullptr;
    a.rec.state = c.state;
    SetActivationScene(c.scene);
    EXPECT_EQ(a.IsDead(), c.dead) << c.hp << " state " << c.state;
    EXPECT_EQ(a.IsHpZero(), c.hpZero) << c.hp << " state " << c.state;
  }
  // The last row's status went out of scope with the loop, so the pointer must go before the actor
  // is used again or destroyed.
  a.status = nullptr;
}

TEST_F(Fixture, AFootLiftedThreeFramesRaisesNoStep) {
  // Frames lifted, then set down: a step only after four or more.
  for (int frames : {1, 3, 4, 7, 300}) {
    // Both counters start from zero in each run: a leftover lift count would bring the step early,
    // and a running cooldown would hold it back.
    a.footDown[0] = 0, a.footCooldown[0] = 0;
    for (int i = 0; i < frames; ++i) {
      Left(-2.0f);
      EXPECT_EQ(a.footStep[0], 0);
    }
    // The count of lifted frames stops at 255. After 300 frames a wrapping byte would read 44
    // instead.
    EXPECT_EQ(a.footDown[0], frames > 255 ? 255 : frames);
    // Run with 3 frames this matters most: if this height counted as lifted, the count would reach
    // 4 and the landing below would raise a step. If it counted as down, the runs of 4 and more
    // would lose theirs.
    Left(-1.3f);  // between the two marks: nothing changes
    EXPECT_EQ(a.footStep[0], 0);
    Left(0.0f);
    EXPECT_EQ(a.footStep[0], frames >= 4 ? 1 : 0) << frames;
    EXPECT_EQ(a.footDown[0], 0);
    EXPECT_EQ(a.footStep[1], 0);
    // The step mark is worked out again on each update. The lift count is already back at 0, so a
    // foot that stays down raises nothing more.
    Left(0.0f);
    EXPECT_EQ(a.footStep[0], 0);  // one frame only
  }
}

TEST_F(Fixture, WaterLiftSetsTheCooldownWhichHoldsBackTheNextStep) {
  a.rec.flags |= AF_IN_WATER;
  a.position.y = 10.0f;
  a.rec.waterLevel = 8.0f;                  // 2 above the feet
  // The foot is at 10 - 4.5 = 5.5 and the surface at 8, so it is clear of the water by 2.5 and the
  // separate water counter runs, one per frame.
  for (int i = 0; i < 4; ++i) Left(-4.5f);  // 2.5 above the water and the position
  EXPECT_EQ(a.footWaterDown[0], 4);
  Left(0.0f);  // back below the water and on the ground
  EXPECT_EQ(a.footStep[0], 1);
  // The update that raises the step also starts the cooldown at its full 4. The next update finds
  // it running and takes it to 3.
  EXPECT_EQ(a.footCooldown[0], 4);
  // A ground step while the cooldown runs is not raised.
  a.footDown[0] = 9;
  // The 9 lifted frames set by hand would be enough for a step, so only the cooldown can be what
  // holds it back here.
  Left(0.0f);
  EXPECT_EQ(a.footStep[0], 0);
  EXPECT_EQ(a.footCooldown[0], 3);
}

TEST_F(Fixture, StepDustAndSounds) {
  // A particleKind of -1 means no request at all, and a sound of 0 means silence. The two depths
  // lie on either side of the change from the shallow to the deep sound, while the splash kind
  // stays the same.
  const struct {
    bool water, moving;
    uint8_t surface;
    uint32_t type;
    float depth;  // position below the water surface
    int32_t particleKind, sound;
  } cases[] = {
      {false, true, 0, 1, 0, 1, 5},      // ground dust
      {false, true, 2, 1, 0, -1, 5},     // rock: no dust
      {false, true, 8, 1, 0, -1, 8},     // boards
      {false, true, 9, 1, 0, -1, 9},     // bridge
      {false, true, 1, 73, 0, 1, 110},   // types 72..74
      {false, false, 0, 1, 0, -1, 5},    // standing still: the sound only
      {true, true, 0, 1, 2.0f, 22, 6},   // shallow splash
      {true, true, 0, 1, 3.5f, 22, 7},   // deep
      {true, false, 0, 1, 3.5f, -1, 0},  // in water and still: nothing
  };
  for (const auto& c : cases) {
    g_particles.clear(), g_sounds.clear();
    // Bit 0x10 marks an actor that has been updated once. Without it UpdateFootsteps raises
    // nothing and the rows that expect something would fail.
    a.rec.flags = 0x10 | (c.water ? uint32_t(AF_IN_WATER) : 0u);
    a.rec.surfaceType = c.surface;
    a.statusType = c.type;
    a.position = {0, 10.0f, 0, 1};
    // The surface lies above the feet, which with y down is a smaller value: a depth of 3.5 puts
    // it at 6.5.
    a.rec.waterLevel = 10.0f - c.depth;
    a.footStep[0] = a.footStep[1] = 1;  // both feet in one frame: one sound
    a.footCooldown[0] = a.footCooldown[1] = 0;
    a.UpdateFootsteps(c.moving);
    if (c.particleKind < 0) {
      EXPECT_TRUE(g_particles.empty()) << int(c.surface);
    } else {
      ASSERT_FALSE(g_particles.empty());
      // Only the first request is compared, because two feet step at once and a splash that is
      // made asks for rings after it.
      EXPECT_EQ(g_particles[0].kind, c.particleKind);
    }
    // Comparing the whole list also checks the count: two steps in one frame must leave exactly
    // one sound.
    if (c.sound) {
      EXPECT_EQ(g_sounds, std::vector<int32_t>{c.sound}) << int(c.surface) << " type " << c.type;
    } else {
      EXPECT_TRUE(g_sounds.empty());
    }
  }
}

// At namespace scope so that the lambda given to SetMapNumberQuery can read it without a capture,
// and each row can change the map without installing the query again.
int32_t g_mapNo = 0;

TEST_F(Fixture, DustIsYellowerOnMapThirtyEightAndEveryFourthFrameASplashInWater) {
  SetMapNumberQuery([] { return g_mapNo; });
  const struct {
    int32_t map;
    uint8_t surface;
    float blue;
  } cases[] = {{38, 0, 0.0f}, {38, 1, 0.0f}, {0, 1, 0.5f}, {0, 5, 0.5f}, {37, 0, 0.5f}};
  for (const auto& c : cases) {
    g_particles.clear();
    g_mapNo = c.map;
    a.rec.flags = 0;
    a.SpawnFootDust(c.surface, {1, 2, 3, 1});
    ASSERT_EQ(g_particles.size(), 1u);
    EXPECT_EQ(g_particles[0].kind, 1);
    EXPECT_FLOAT_EQ(g_particles[0].colour.value().x, 0.7f);
    EXPECT_FLOAT_EQ(g_particles[0].colour.value().y, 0.6f);
    // Only the blue part changes: 0 on map 38 for both surfaces tried, 0.5 elsewhere. Map 37 shows
    // that the neighbouring number is not included.
    EXPECT_FLOAT_EQ(g_particles[0].colour.value().z, c.blue) << c.map << " surface " << int(c.surface);
  }
  g_particles.clear();
  a.rec.flags = AF_IN_WATER;
  // The record's frame number picks the frames, so eight calls over frames 0 to 7 give two
  // requests, of kind 23 instead of the dust's kind 1.
  for (uint32_t f = 0; f < 8; ++f) a.rec.frame = f, a.SpawnFootDust(0, {1, 2, 3, 1});
  ASSERT_EQ(g_particles.size(), 2u);
  EXPECT_EQ(g_particles[0].kind, 23);
  // The fixture's TearDown does not cover this query, so the test takes it away itself.
  SetMapNumberQuery(nullptr);
}

TEST_F(Fixture, SplashScalesWithDepthAndRingsFollowAMadeSplash) {
  a.rec.flags = 0x10 | AF_IN_WATER;
  a.position = {0, 10.0f, 0, 1};
  a.rec.waterLevel = 5.0f;  // 5 deep: t 0.6
  a.rec.rootPos = {0, 0, 0, 1};
  a.rec.leftFootPos = {10, 9, 0, 1};
  // One foot only, so the five requests counted below all belong to a single step: the splash,
  // three rings and one more of kind 39.
  a.footStep[0] = 1, a.footStep[1] = 0;
  a.UpdateFootsteps(true);
  ASSERT_EQ(g_particles.size(), 5u);
  // The splash lies t of the way from the root to the foot: 0 + 0.6 * (10 - 0) = 6. Its height is
  // not blended; it is the foot's own 9.
  EXPECT_NEAR(g_particles[0].position.x, 6.0f, 1e-5f);
  EXPECT_EQ(g_particles[0].position.y, 9.0f);
  EXPECT_NEAR(g_particles[0].size.x, 2.7f, 1e-5f);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(g_particles[i].kind, 23);
    // The rings lie on the water surface at 5, not at the foot's height of 9.
    EXPECT_EQ(g_particles[i].position.y, 5.0f);
  }
  EXPECT_EQ(g_particles[4].kind, 39);
  EXPECT_EQ(g_particles[4].textureSet, 36);
  EXPECT_NEAR(g_particles[4].size.x, 0.35f, 1e-6f);
  // A cooldown of exactly 4 steps too; a splash not made brings no rings.
  g_particles.clear(), g_particleMade = false;
  // No foot steps here. The cooldown at its starting value of 4 is enough to bring the splash.
  a.footStep[0] = 0, a.footCooldown[0] = 4;
  a.UpdateFootsteps(true);
  // The one request is the refused splash itself; had it been made, its followers would have
  // brought the count to five as above.
  EXPECT_EQ(g_particles.size(), 1u);
  // Not before the first update, nor culled.
  g_particles.clear(), g_sounds.clear();
  a.rec.flags = AF_IN_WATER;
  a.UpdateFootsteps(true);
  a.rec.flags = 0x10 | AF_IN_WATER | AF_CULLED;
  a.UpdateFootsteps(true);
  EXPECT_TRUE(g_particles.empty());
  EXPECT_TRUE(g_sounds.empty());
}

// Rows are compared exactly, since the table should hand out its constants unchanged. Row 12 must
// give the same points as row 0. Tips mostly have a negative y because y points down.
TEST(Blade, TableRowsAsGivenOthersTakeRowZero) {
  const struct {
    int32_t row;
    VtgVector base, tip;
  } cases[] = {
      {0, {0, 0, 0, 1}, {0, -99.0f, 0, 1}},
      {1, {0, 0, 0, 1}, {0, -93.5f, 0, 1}},
      {6, {0, 0, 0, 1}, {0, -93.5f, 0, 1}},
      {8, {0, 0, 0, 1}, {0.2f, -98.7f, 0, 1}},
      {10, {0, 0, 0, 1}, {0, -94.2f, 0, 1}},
      {11, {-2.4f, -14.4f, 0, 1}, {-1.8f, -103.1f, 0, 1}},
      {12, {0, 0, 0, 1}, {0, -99.0f, 0, 1}},
      {21, {0, 0, 0, 1}, {0, -118.3f, 0, 1}},
      {28, {0.9f, -0.8f, 0, 1}, {-9.4f, -185.9f, 0, 1}},
      {39, {30.8f, 16.9f, 0, 1}, {-40.2f, -3.6f, 0, 1}},
      {42, {0, -10.2f, 0, 1}, {0.1f, -139.6f, 0, 1}},
      {43, {-2.3f, 0, 0, 1}, {2.1f, -110.5f, 0, 1}},
  };
  for (const auto& c : cases) {
    const BladeRow& b = GetBladeRow(c.row);
    EXPECT_EQ(b.base.x, c.base.x) << c.row;
    EXPECT_EQ(b.base.y, c.base.y) << c.row;
    EXPECT_EQ(b.tip.x, c.tip.x) << c.row;
    EXPECT_EQ(b.tip.y, c.tip.y) << c.row;
    EXPECT_EQ(b.base.w, 1.0f);
    EXPECT_EQ(b.tip.w, 1.0f);
  }
}

#ifdef VOSK_SAMPLE_FILES

struct Resident : testutil::DiscPack {
  Resident() : DiscPack("joutyu01_usa.lzs") {}
};

TEST(Blade, SetSwordMakesThePropFromTheChainAndKeepsItWhenTheModelIsMissing) {
  const Resident resident;
  ASSERT_NE(resident.package, nullptr);
  auto* ken = CMPackage::FindData(resident.package.get(), "ken_00.vtr");
  ASSERT_NE(ken, nullptr);
  // Declared after the pack, so it is destroyed first: its sword points straight at model data
  // inside the package.
  actors::CTValObj a(nullptr, resident.package.get(), nullptr, 0);
  a.sword.shown = 0;  // sheathed: the new prop stays out of the hand
  auto* kenModel = static_cast<VtgModelFile*>(ken);
  // Swapping a mode for itself changes nothing, and the return value serves as a count of the
  // layers that use it.
  const uint32_t mode16 = VtgModel__SwapBlendPreset(&kenModel->root, 16, 16);
  // Without such layers the later comparisons would be 0 against 0 and prove nothing.
  ASSERT_GT(mode16, 0u) << "the sample sword has mode-16 layers";
  EXPECT_TRUE(a.SetSword(4));
  EXPECT_EQ(static_cast<void*>(a.sword.model), ken);
  // The change is visible through the package's own pointer, so SetSword alters the shared model
  // data and not a private copy.
  EXPECT_EQ(VtgModel__SwapBlendPreset(&kenModel->root, 16, 16), 0u) << "the prop's mode-16 layers are 17";
  EXPECT_EQ(VtgModel__SwapBlendPreset(&kenModel->root, 17, 17), mode16) << mode16;
  EXPECT_EQ(a.sword.shown, 0);
  EXPECT_EQ(a.bladeTip.y, -93.5f);
  // A model that is not found leaves the current prop in place instead of clearing it.
  EXPECT_FALSE(a.CreateSwordProp("no_such.vtr"));
  EXPECT_EQ(static_cast<void*>(a.sword.model), ken);
  // A refused number must change nothing: the row stays 4 and the blade tip stays that of row 4.
  EXPECT_FALSE(a.SetSword(44));
  EXPECT_EQ(a.sword.row, 4);
  EXPECT_EQ(a.bladeTip.y, -93.5f);
}

#endif

}  // namespace

namespace {

using namespace actors;

// Records what the actor asks of the field.
struct PropsFake final : CTActorProps {
  bool ThrowItem(actors::CTValObj&, const char* m, const VtgVector& at, float y) override {
    model = m, point = at, yaw = y, ++calls;
    return true;
  }
  bool ShowEventSword(actors::CTValObj&, const char* m, float s, float y) override {
    model = m, scale = s, yaw = y, ++calls;
    return true;
  }
  bool StartActivation(actors::CTValObj&, const char* m, int32_t a, float s, float y) override {
    model = m, arg = a, scale = s, yaw = y, ++calls;
    return true;
  }
  void SetFieldMode(int32_t m) override { mode = m; }
  void ScaleLightColours(float f) override { light = f; }
  // Each call overwrites only the fields it receives, so scale still holds an earlier value after
  // ThrowItem. Tests have to read a value before the next call replaces it.
  std::string model;
  VtgVector point{};
  float yaw = 0, scale = 0, light = 0;
  int32_t arg = 0, mode = 0, calls = 0;
};

class PropsFixture : public Fixture {
 protected:
  void SetUp() override {
    // The base comes first here and last in TearDown, so the particle and sound hooks are in place
    // for as long as the props are.
    Fixture::SetUp();
    SetActorProps(&props);
  }
  void TearDown() override {
    // The props are a member of this class and are destroyed before the base's actor, so the
    // registered pointer must be gone by then.
    SetActorProps(nullptr);
    Fixture::TearDown();
  }
  PropsFake props;
};

TEST_F(PropsFixture, EventSwordIsShownTurnedAndScaledAndHidden) {
  a.rec.rootPos = {1, -8, 2, 1};
  a.ShowEventSword();
  EXPECT_EQ(props.model, "ken_21.vtr");
  EXPECT_EQ(props.scale, 10.0f);
  EXPECT_EQ(props.yaw, -2.670354f);
  EXPECT_TRUE(a.rec.flags & AF_EVENT_SWORD);
  ASSERT_EQ(g_particles.size(), 2u);  // hit effect 0 at the root
  EXPECT_EQ(g_particles[0].position.y, -8.0f);
  a.HideEventSword();
  EXPECT_FALSE(a.rec.flags & AF_EVENT_SWORD);
}

TEST_F(PropsFixture, ItemAndActivationYawsWrapIntoAHalfTurnEachWay) {
  // The item is turned by -yaw - pi/2 and the activation model by yaw - pi, each then brought into
  // the half turns. For yaw 2 the item gives -3.5708, below -pi, so 2 pi is added for 2.7124; the
  // activation gives -1.1416 and needs no wrap.
  const struct {
    float yaw, item, activation;
  } cases[] = {
      {0.0f, -1.5707964f, -3.14159265f + 2 * 3.14159265f},  // -pi wraps to pi
      {2.0f, -3.5707964f + 2 * 3.14159265f, 2.0f - 3.14159265f},
      {-2.0f, 0.4292036f, -2.0f - 3.14159265f + 2 * 3.14159265f},
  };
  for (const auto& c : cases) {
    a.yaw = c.yaw;
    a.position = {3, 4, 5, 1};
    a.ShowItemModel();
    // Checked before StartActivation, which writes its own yaw into the same field.
    EXPECT_NEAR(props.yaw, c.item, 1e-5f) << c.yaw;
    EXPECT_EQ(props.point.x, 3.0f);  // no hand node: at the position
    a.StartActivation("beast.vtr", 7);
    EXPECT_NEAR(props.yaw, c.activation, 1e-5f) << c.yaw;
  }
  EXPECT_EQ(props.model, "beast.vtr");
  EXPECT_EQ(props.arg, 7);
  EXPECT_EQ(props.scale, 1.5f);
  EXPECT_EQ(props.mode, 1);
  EXPECT_EQ(props.light, 0.5f);
  EXPECT_EQ(a.motion.keepUpdating, 1);
  EXPECT_EQ(a.rec.hitFlag8Timer, 8);
  EXPECT_TRUE(ActivationScene());
  // One sound 51 for each of the three rounds of the loop.
  EXPECT_EQ(g_sounds, (std::vector<int32_t>{51, 51, 51}));
  // The activation scene keeps everybody alive.
  CTCharStatus s(2, 0);
  a.status = &s;
  EXPECT_FALSE(a.IsDead());
  a.status = nullptr;
}

}  // namespace

namespace {

// The gauges are the real manager's pooled particles, over a field that
CMParticleMngImp* g_gauges = nullptr;
// The particle made last, kept as a bare pointer so the test can look at it after the actor has
// let go of its reference.
CTParticle* g_gauge = nullptr;
bool MakeGauge(const actors::CTParticleRequest& p) {
  g_particles.push_back(p);
  // A refusal returns before anything is created and leaves the requester's reference unwritten.
  if (!g_particleMade) return false;
  g_gauge = g_gauges->CreateBlank();
  // The requester gets its gauge through this pointer, not through the return value, which only
  // tells whether one was made.
  if (p.made) *p.made = ParticleRef(g_gauge);
  return true;
}

TEST_F(Fixture, HpGaugeFollowsTheActorAndDiesWhenRemoved) {
  // Replaces the recorder installed by SetUp, since this test needs real particles behind the
  // references. TearDown removes it like the other.
  actors::SetParticleSpawner(MakeGauge);
  static VtgVector view{0, 0, 1, 0}, eye{0, 0, 0, 1};
  auto gauges = std::make_unique<CMParticleMngImp>(nullptr, 0, nullptr, &view, &eye, 8);
  g_gauges = gauges.get();
  OpenParticleWorld world;
  SetParticleWorld(&world);
  CTCharStatus s(2, 0);
  a.status = &s;
  a.CreateHpGauge();
  ASSERT_EQ(g_particles.size(), 1u);
  EXPECT_EQ(g_particles[0].kind, 97);
  EXPECT_EQ(g_particles[0].textureSet, 0);
  // The request carries the addresses of the actor's position and alpha, not their values, so the
  // gauge can follow later changes without a new request.
  EXPECT_EQ(g_particles[0].follow, &a.position);
  EXPECT_EQ(g_particles[0].followAlpha, &a.alpha);
  EXPECT_EQ(g_particles[0].owner, &s);
  EXPECT_EQ(a.hpGauge.Get(), g_gauge);
  a.CreateHpGauge();  // one at a time
  EXPECT_EQ(g_particles.size(), 1u);
  a.RemoveHpGauge();
  EXPECT_FALSE(g_gauge->IsAlive());
  EXPECT_EQ(a.hpGauge.Get(), nullptr);
  a.RemoveHpGauge();  // nothing left to end

  // A gauge ended elsewhere and its particle handed on is neither written
  // through nor kept: the next asks for a new one.
  a.CreateHpGauge();
  ASSERT_EQ(g_particles.size(), 2u);
  CTParticle* first = g_gauge;
  // Clearing the flags ends the particle behind the actor's back, and the manager's Update then
  // frees its place for the next CreateBlank.
  first->m_nFlags = 0;
  g_gauges->Update();
  CTParticle* other = g_gauges->CreateBlank();
  // The case depends on this reuse. With the same address handed out again, comparing pointers
  // could not tell the old gauge from the new particle; the reference has to know that its own has
  // ended.
  ASSERT_EQ(other, first) << "the pool hands the same particle on";
  a.RemoveHpGauge();
  EXPECT_TRUE(other->IsAlive());
  a.CreateHpGauge();
  EXPECT_EQ(g_particles.size(), 3u);

  g_particleMade = false;
  a.RemoveHpGauge();
  a.CreateHpGauge();
  EXPECT_EQ(a.hpGauge.Get(), nullptr) << "a gauge the particles could not make is not kept";
  a.status = nullptr;
  // The manager, the world and the status are locals of this test, so the pointers to them are
  // cleared before they go.
  g_gauges = nullptr;
  SetParticleWorld(nullptr);
}

}  // namespace

namespace {

TEST(HitFlag, TenSetClearedAndTestedOnTheSphereAlone) {
  room::ActorRoom actorRoom;
  {
    // Held in an inner block so that the actor is destroyed while the hit registry it was made
    // with is still set; the registry is taken away only after that.
    auto owner = std::make_unique<actors::CTValObj>(nullptr, nullptr, nullptr, 0);
    actors::CTValObj& a = *owner;
    ASSERT_NE(a.hitSphere, nullptr);
    // Sets a neighbouring bit first. The mask 0x18 below covers both 0x8 and 0x10, so a setter
    // that overwrote the whole flags word would be caught.
    a.ChangeSphereFlags(0x8, 0);
    EXPECT_FALSE(a.TestHitFlag10());
    a.SetHitFlag10(true);
    EXPECT_TRUE(a.TestHitFlag10());
    EXPECT_EQ(a.SphereFlags() & 0x18, 0x18u);
    a.SetHitFlag10(false);
    EXPECT_FALSE(a.TestHitFlag10());
    EXPECT_EQ(a.SphereFlags() & 0x18, 0x8u) << "the other flags stay";
  }
  SetActorHits(nullptr);
  actors::CTValObj b(nullptr, nullptr, nullptr, 0);
  b.SetHitFlag10(true);  // no registry: nothing to set
  EXPECT_FALSE(b.TestHitFlag10());
}

}  // namespace

namespace {

TEST_F(Fixture, WalkingToAPointSoundsItsSteps) {
  const VtgVector goal{100, 0, 0, 1};
  a.StartMoveTo(&goal, false);
  ASSERT_EQ(a.rec.state, 13);
  a.rec.flags |= 0x10;  // updated once
  // Set by hand in place of a real lift and landing, so the test covers only what the moving state
  // does with a step.
  a.footStep[0] = 1;
  a.RunCommonState(a.rec);
  EXPECT_EQ(g_sounds, std::vector<int32_t>{5});
  EXPECT_EQ(g_particles.size(), 0u) << "walking: no dust";
  g_sounds.clear();
  // The foot was never lifted, so this update clears the mark set by hand. Left at 1 it would
  // sound again in the next RunCommonState.
  a.UpdateFeetContacts(a.rec);  // no step this frame
  a.RunCommonState(a.rec);
  EXPECT_TRUE(g_sounds.empty());
}

}  // namespace
