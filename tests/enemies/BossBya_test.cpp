#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ByaFixture.h"
#include "actors/CTPlayer.h"
#include "graphics/CTMotionPlayer.h"
#include "vtg/VtgModel.h"

namespace enemies_test {
namespace {

using B = CTBossBya;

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

// Standing still, the camera settles on its look point. A wall between the
// look point and the wanted point keeps the camera's distance but swings it
// toward the wall's hit point taken at the camera's height: above the wall.
TEST(BossBya, CameraSettlesAndAWallSwingsItUp) {
  struct Settled {
    VtgVector look, eye;
  };
  auto settle = [](bool wall) {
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
    EXPECT_LT(std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z), 0.5f) << wall;
    EXPECT_EQ(f.bya->state, B::kAsleep);
    EXPECT_EQ(f.map.lastMask, 0x74F04000u) << "the map's surfaces";
    return Settled{m, e};
  };
  const Settled open = settle(false), walled = settle(true);
  EXPECT_LT(open.eye.z, -210.0f);
  const VtgVector m = open.look;
  ASSERT_NEAR(walled.look.z, m.z, 1e-4f);
  ASSERT_NEAR(walled.look.y, m.y, 1e-4f);
  const float dy = open.eye.y - m.y, dz = open.eye.z - m.z, reach = std::sqrt(dy * dy + dz * dz);
  // Toward (x, camera height, wall) from the look point, at the same reach.
  const float ty = dy, tz = -210.0f - m.z, tl = std::sqrt(ty * ty + tz * tz);
  EXPECT_NEAR(walled.eye.x, m.x, 0.05f);
  EXPECT_NEAR(walled.eye.y, m.y + ty * reach / tl, 0.05f);
  EXPECT_NEAR(walled.eye.z, m.z + tz * reach / tl, 0.05f);
  EXPECT_LT(walled.eye.y, open.eye.y - 10.0f) << "higher (y down)";
}

// While the beast moves, each part is linked to the player's blade so the
// two ignore each other, and unlinked again once the move is done.
TEST(BossBya, MovesLinkThePartsToThePlayersBladeForTheMoveOnly) {
  for (bool actor : {true, false}) {
    SCOPED_TRACE(actor ? "player actor" : "no player actor");
    ByaFight f({0, 0, -120, 0});
    actors::CTPlayer player(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
    player.hitSphere = f.field.hits.AddSphere(&player.worldCopy, 0, &player, 4.5f);
    if (actor) f.field.world.base.playerObject = &player;
    f.bya->state = B::kIdle;
    f.bya->StartRun(4.0f);
    f.field.hits.partners.clear();
    const VtgVector from = f.bya->position;
    f.Frames(1);
    ASSERT_NE(f.bya->position.z, from.z) << "it moved";
    for (int i = 0; i < B::kParts; ++i) {
      std::vector<void*> links;
      for (const auto& [record, partner] : f.field.hits.partners)
        if (record == f.bya->m_aSphere[i]) links.push_back(partner);
      if (actor)
        EXPECT_EQ(links, (std::vector<void*>{player.hitSphere, nullptr})) << i;
      else
        EXPECT_TRUE(links.empty()) << i;
      EXPECT_FALSE(f.Part(i)->flags & 0x200) << i;
    }
    f.field.world.base.playerObject = &f.field.player;
  }
}

// Byte 51 of every layer of every material, and each material's change count.
std::vector<int> WriteMasks(VtgModelFile* model, std::vector<uint16_t>* counts) {
  std::vector<int> out;
  counts->clear();
  for (uint32_t i = 0, n = VtgChunk__GetListCount(&model->root, 0); i < n; ++i) {
    VtgChunk* material = VtgChunk__GetListItem(&model->root, 0, i);
    for (uint32_t j = 0; j < VtgMaterial__GetLayerCount(material); ++j)
      out.push_back(VtgChunk__GetData(VtgMaterial__GetLayer(material, j))[kVtgLayerWriteMask]);
    uint16_t c;
    std::memcpy(&c, VtgChunk__GetData(material) + kVtgMaterialCounter, sizeof c);
    counts->push_back(c);
  }
  return out;
}

// Killed, the beast flinches, then plays its death; from phase 0.7 of it
// every layer writes with mask 24, set once while the body fades.
TEST(BossBya, TheDeathSetsEveryLayersWriteMaskOnceFromPhase07) {
  ByaFight f({0, 0, -40, 0});
  CTBossBya& b = *f.bya;
  b.state = B::kIdle;
  b.status->hp = 1;
  ASSERT_TRUE(f.Strike(0, true));
  b.ProcessHit();
  ASSERT_EQ(b.state, B::kFlinch);
  std::vector<uint16_t> counts, before;
  const std::vector<int> none = WriteMasks(b.model, &before);
  ASSERT_EQ(none.size(), 3u);
  for (int frame = 0; frame < 400 && b.state != B::kDying; ++frame) f.Frames(1);
  ASSERT_EQ(b.state, B::kDying);
  while (enemies::Phase(b) <= 0.68f) {
    f.Frames(1);
    ASSERT_EQ(b.alpha, 1.0f);
  }
  EXPECT_EQ(WriteMasks(b.model, &counts), none) << "not before phase 0.7";
  EXPECT_EQ(counts, before);
  f.Frames(4);
  ASSERT_LT(b.alpha, 1.0f) << "the fade began";
  EXPECT_EQ(WriteMasks(b.model, &counts), std::vector<int>(3, 24));
  f.Frames(40);
  WriteMasks(b.model, &counts);
  for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], before[i] + 1) << "once, material " << i;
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
