#include <gtest/gtest.h>

#include <cmath>

#include "GnbFixture.h"
#include "core/Random.h"
#include "enemies/bosses/CTBossBya.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/COFieldProc.h"

namespace enemies_test {
namespace {

using enemies::CTBossBya;
using B = CTBossBya;

struct ByaModel {
  ByaModel() {
    const std::vector<std::string> nodes{"Bip02",        "Bip02 Spine1", "Bip02 Neck",   "Bip02 Head",
                                         "Bip02 L Toe0", "Bip02 R Toe0", "Bip02 L Hand", "Bip02 R Hand"};
    writers::ModelDesc d;
    for (size_t i = 0; i < nodes.size(); ++i)
      d.nodes.push_back({nodes[i], int16_t(i == 0 ? -1 : 0), writers::Translation(0, -10, -float(i)), {}});
    std::vector<writers::PackageEntry> entries{{writers::kPackModel, "bya_01.vtr", writers::WriteModel(d), {}}};
    for (int m = 0; m < 30; ++m) {
      writers::EvalMotionDesc md;
      md.flags = kVtgMotionNoControls;
      md.length = 0.5f;
      for (const std::string& n : nodes) {
        writers::MotionKey a, b;
        b.time = md.length;
        md.tracks.push_back({n, {a, b}});
      }
      char name[32];
      std::snprintf(name, sizeof name, "bya%03d.vtm", m);
      entries.push_back({writers::kPackMotion, name, writers::WriteEvalMotion(md), {}});
    }
    bytes = writers::WritePackage(entries);
    data.reset(new uint8_t[bytes.size()]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    package = std::make_unique<CMPackage>(data.get(), uint32_t(bytes.size()), nullptr, 1);
    model = static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), "bya_01.vtr"));
  }
  std::vector<uint8_t> bytes;
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  VtgModelFile* model = nullptr;
};

// A field whose map is a wall across z = wallZ (when set).
struct WallField final : COFieldProc {
  bool wall = false;
  float wallZ = 0;
  bool IsSettled() override { return true; }
  bool HasActiveEnemies() override { return false; }
  int32_t CountAlertedEnemies() override { return 0; }
  CTObj* FindObjectByKind(uint32_t) override { return nullptr; }
  CMWindow* GetNaviMapWindow() override { return nullptr; }
  void SetPictureChain(CMPictureLink*) override {}
  bool GroundHit(const VtgVector& from, const VtgVector& step, VtgVector* hit) override {
    if (!wall || step.z == 0) return false;
    const float t = (wallZ - from.z) / step.z;
    if (t < 0 || t > 1) return false;
    *hit = {from.x + step.x * t, from.y + step.y * t, wallZ, 1};
    return true;
  }
};

// A beast asleep at the origin facing -z, on flat ground.
struct ByaFight {
  KindField field;
  StrikeWorld world{field.world};
  FightFlags flags;
  WallField map;
  ByaModel model;
  CTCharStatus attacker{kPlayerTypeId, 0};
  std::unique_ptr<CTBossBya> bya;

  explicit ByaFight(VtgVector player = {0, 0, -300, 0}) {
    SeedRandom();
    BindEnemyWorld(&world);
    BindEventFlags(&flags);
    SetFieldProc(&map);
    field.player.at = player;
    bya = std::make_unique<CTBossBya>(model.model, model.package.get(), nullptr, "bya", 30);
    bya->m_cSense.m_pTarget = &field.player;
    bya->status->maxHp = 1000, bya->status->hp = 1000;
    Frames(1);
  }
  ~ByaFight() {
    bya.reset();
    SetFieldProc(&field.field);
    BindEventFlags(nullptr);
    BindEnemyWorld(&field.world);
  }
  ByaFight(const ByaFight&) = delete;
  ByaFight& operator=(const ByaFight&) = delete;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) bya->Update(), field.world.Tick();
  }
  KindHits::Sphere* Part(int i) { return KindHits::S(bya->m_aSphere[i]); }
  bool Strike(int part, bool damaging) {
    world.attacker = damaging ? &attacker : nullptr;
    attacker.SetAttack(4, 3, 0, 0);
    if (Part(part)->flags & 8) return false;
    Part(part)->flags |= 0x80;
    return true;
  }
};

TEST(BossBya, SetsUpAsleepWithFourParts) {
  ByaFight f;
  EXPECT_EQ(f.bya->state, B::kAsleep);
  for (int i = 0; i < B::kParts; ++i) {
    ASSERT_NE(f.bya->m_aSphere[i], nullptr);
    EXPECT_TRUE(f.Part(i)->flags & 0x1000000);
  }
  EXPECT_TRUE(KindHits::S(f.bya->m_pHitObj)->flags & 0x10);
}

TEST(BossBya, WakesOnlyWithin150) {
  const struct {
    float distance;
    bool wakes;
  } cases[] = {{200, false}, {151, false}, {149, true}, {60, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    ByaFight f({0, 0, -c.distance, 0});
    f.Frames(300);
    EXPECT_EQ(f.bya->state != B::kAsleep, c.wakes);
  }
}

TEST(BossBya, RunHitSkidsTheNextFrameHalfTheTime) {
  int forced = 0, trials = 0;
  for (int run = 0; run < 40; ++run) {
    ByaFight f({0, 0, -120, 0});
    f.bya->state = B::kIdle;
    f.bya->StartRun(5.0f);
    f.field.hits.strike = true;
    for (int i = 0; i < run; ++i) GetRandom(0);  // the toss falls where the draws have got to
    f.Frames(1);
    ASSERT_EQ(f.bya->m_nCooldown, 16);
    ++trials;
    f.field.hits.strike = false;
    if (f.bya->m_nOffAngle == 300) {
      ++forced;
      f.Frames(1);
      EXPECT_EQ(enemies::CurrentMotion(*f.bya), 10);  // the skid
      EXPECT_TRUE(f.bya->m_bSkidding);
    } else {
      EXPECT_LT(f.bya->m_nOffAngle, 20);
    }
  }
  EXPECT_GT(forced, trials / 5);
  EXPECT_LT(forced, trials - trials / 5);
}

// The target keeps ahead of the charge, straight in line: the run goes on.
TEST(BossBya, RunNeverEndsWhileTheTargetStaysAheadAndNear) {
  ByaFight f({0, 0, -120, 0});
  f.bya->state = B::kIdle;
  f.bya->StartRun(1.0f);
  for (int i = 0; i < 400; ++i) {
    f.field.player.at = {f.bya->position.x, 0, f.bya->position.z - 120, 0};
    f.Frames(1);
    ASSERT_EQ(f.bya->state, B::kRun) << i;
    ASSERT_LE(f.bya->m_nStepCounter, 20);
  }
  EXPECT_NEAR(f.bya->m_fMoveSpeed, 7.0f, 1e-4f);
}

TEST(BossBya, ActionsAreInterruptedOnlyByDeath) {
  for (uint32_t s : {B::kRun, B::kSwipe, B::kRoar, B::kSpit}) {
    for (bool kill : {false, true}) {
      SCOPED_TRACE(testing::Message() << "state " << s << (kill ? " killed" : ""));
      ByaFight f({0, 0, -40, 0});
      CTBossBya& b = *f.bya;
      b.state = B::kIdle;
      if (s == B::kRun) b.StartRun(1.0f);
      if (s == B::kSwipe) b.StartSwipe();
      if (s == B::kRoar) b.StartRoar();
      if (s == B::kSpit) b.StartSpit();
      if (kill) b.status->hp = 1;
      ASSERT_TRUE(f.Strike(2, true));
      b.ProcessHit();
      EXPECT_EQ(b.state, kill ? B::kFlinch : s);
    }
  }
  // Outside them a damaging hit flinches.
  ByaFight f({0, 0, -40, 0});
  f.bya->state = B::kIdle;
  ASSERT_TRUE(f.Strike(0, true));
  f.bya->ProcessHit();
  EXPECT_EQ(f.bya->state, B::kFlinch);
}

TEST(BossBya, AfterOnePartIsHitNoneCanBeUntilTheGuardIsOver) {
  ByaFight f({0, 0, -40, 0});
  f.bya->state = B::kIdle;
  ASSERT_TRUE(f.Strike(1, false));
  f.Frames(1);
  ASSERT_GT(f.bya->m_nHitGuard, 0);
  int frames = 0;
  while (f.bya->m_nHitGuard > 0 && frames < 50) {
    for (int i = 0; i < B::kParts; ++i) EXPECT_FALSE(f.Strike(i, false)) << i;
    f.Frames(1), ++frames;
  }
  f.Frames(1);
  for (int i = 0; i < B::kParts; ++i) EXPECT_TRUE(f.Strike(i, false)) << i;
}

TEST(BossBya, CameraRunsTwicePerFrameAndStopsWithItsFlag) {
  ByaFight f({0, 0, -100, 0});
  f.flags.camera = true;
  const float rate = f.bya->m_fCamRate;
  f.world.cameraTakes = 0;
  f.Frames(1);
  EXPECT_EQ(f.world.cameraTakes, 2);
  EXPECT_NEAR(f.bya->m_fCamRate, rate + 0.04f, 1e-5f);  // the distance eases out: two steps
  f.flags.cameraDone = true;
  f.world.cameraTakes = 0;
  f.Frames(10);
  EXPECT_EQ(f.world.cameraTakes, 0);
}

// Standing still, the camera settles on its look point; a wall between the
// look point and the wanted point keeps the eye on the look point's side.
TEST(BossBya, CameraSettlesAndAWallPullsItIn) {
  for (bool wall : {false, true}) {
    SCOPED_TRACE(wall ? "wall" : "open");
    ByaFight f({0, 0, -200, 0});  // beyond waking: both stand still
    f.flags.camera = true;
    f.map.wall = wall;
    f.map.wallZ = -210;  // between the look point and the wanted point
    f.Frames(60);
    const VtgVector& m = f.bya->m_vLook;
    const VtgVector& e = f.world.cameraEye;
    const VtgVector& d = f.world.cameraDir;
    // The look point lies on the view ray from the eye.
    const float t = (m.x - e.x) * d.x + (m.y - e.y) * d.y + (m.z - e.z) * d.z;
    const VtgVector off{e.x + d.x * t - m.x, e.y + d.y * t - m.y, e.z + d.z * t - m.z, 0};
    EXPECT_LT(std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z), 0.5f);
    EXPECT_EQ(f.bya->state, B::kAsleep);
    if (wall)
      EXPECT_GE(e.z, -210.0f - 0.01f);
    else
      EXPECT_LT(e.z, -210.0f);
  }
}

TEST(BossBya, DeletedMidRunTouchesNothingAfterwards) {
  ByaFight f({0, 0, -120, 0});
  f.bya->state = B::kIdle;
  f.bya->StartRun(4.0f);
  f.Frames(20);
  f.bya.reset();
  for (KindHits::Sphere* s : f.field.hits.spheres) EXPECT_FALSE(s->flags & 1);
}

}  // namespace
}  // namespace enemies_test
