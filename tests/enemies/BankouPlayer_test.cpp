// The beast and the real player 1 on the game's own stage, on the arena map
// with the barrier the beast makes there: the scenes' hold on the player,
// the reach prompt at the active part, the reach that takes the part's
// sword and opens the element window; and the boss camera kept near the
// arena's centre.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BankouFixture.h"
#include "actors/CTHitReaction.h"
#include "actors/CTPlayer.h"
#include "core/CMPadMng.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CMEffectScriptImp.h"
#include "graphics/CMPackage.h"
#include "tests/common/GuestPackage.h"
#include "tests/common/HeldPackage.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/EffectScriptWriter.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace {

using actors::CTPlayer;
using enemies::CTBossBankou;
using enemies_test::BankouTest;

// The five part swords, each a bare one-node model under its own name.
std::vector<writers::PackageEntry> SwordEntries() {
  writers::ModelDesc m;
  m.nodes.push_back({"ROOTNODE", -1, writers::Translation(0, 0, 0), {}, false});
  std::vector<writers::PackageEntry> entries;
  for (int32_t p = 0; p < 5; ++p)
    entries.push_back({writers::kPackModel, CTBossBankou::GetPartSwordName(p), writers::WriteModel(m), {}});
  return entries;
}

// The arena model the barrier stands on: its five orbs 100 apart on x.
struct ArenaPack : testutil::GuestPackage {
  ArenaPack() {
    writers::ModelDesc m;
    m.nodes.push_back({"root", -1, writers::Identity(), {}, false});
    for (int32_t i = 0; i < 5; ++i)
      m.nodes.push_back({"orb_" + std::to_string(i), 0, writers::Translation(100.0f * float(i + 1), 0, 0), {}, true});
    Hold(writers::WritePackage({{writers::kPackModel, "main_map2.vtr", writers::WriteModel(m), {}}}));
  }
};

// Player 1 without a figure: the test says when its motion has ended.
class StagePlayer final : public CTPlayer {
 public:
  StagePlayer() : CTPlayer(nullptr, nullptr, nullptr, "sin", actors::kPlayerMotionCount, 0x80000001u) {}
  bool IsMotionEnded() override { return false; }
  float GetMotionPhase() override { return 0.0f; }
  void PlaySlot(int32_t, float, float, float, bool) override {}
};

class BankouPlayer : public BankouTest {
 protected:
  void SetUp() override {
    BankouTest::SetUp();
    enemies::BindBankouStage(nullptr);  // the game's own stage
    player = std::make_unique<StagePlayer>();
    player->packageChain = swords.package.get();
    player->hitSphere = field.hits.AddSphere(&player->world, 1, player.get(), 5.0f);
    player->position = {0, 0, 150, 0};
    actors::SetPlayers(player.get(), nullptr);
    field.world.base.playerObject = player.get();
    // The beast holds its attacks: only the cycle runs here.
    boss->m_cSense.m_nTimer = 0;
    boss->m_cSense.m_nInterval = 60000;
  }
  void TearDown() override {
    actors::SetPlayers(nullptr, nullptr);
    field.world.base.playerObject = nullptr;
    BankouTest::TearDown();
    if (script) {
      DestroyEffectMngImp();
      CMEffectScript::Set(nullptr);
    }
    player.reset();
  }
  // The beast set up on the arena map: it makes its own barrier through the
  // effect manager, over the arena model's orbs.
  void OnTheArena() {
    image = writers::WriteEffectScript({});
    script = std::make_unique<CMEffectScriptImp>(image.data(), image.size());
    CMEffectScript::Set(script.get());
    CreateEffectMngImp(arena.package.get(), nullptr);
    field.world.map = CTBossBankou::kArenaMap;
    SetUpBoss();
    ASSERT_NE(boss->Barrier(), nullptr);
    barrier = nullptr;  // the manager's
  }
  int32_t ArenaPart(int32_t p) const { return boss->Barrier()->GetPartStateValue(p); }
  uint32_t SphereFlags() const { return enemies_test::KindHits::S(player->hitSphere)->flags; }

  testutil::WrittenPackage swords{SwordEntries()};
  ArenaPack arena;
  std::vector<uint8_t> image;
  std::unique_ptr<CMEffectScriptImp> script;
  std::unique_ptr<StagePlayer> player;
};

TEST_F(BankouPlayer, TheCycleTakesThePlayerThroughBothScenesToTheElementWindow) {
  OnTheArena();
  for (int32_t p = 0; p < 5; ++p) {
    EXPECT_FLOAT_EQ(boss->Barrier()->GetPartPosition(p)->x, 100.0f * float(p + 1)) << "the arena's orb " << p;
    EXPECT_EQ(ArenaPart(p), 6) << p;
  }
  // The opening scene holds the player with both locks and both battle bytes.
  flags.start = true;
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(player->inputLock, 1);
  EXPECT_EQ(player->scriptedInput, 1);
  EXPECT_EQ(player->keepSwordOut, 1);
  EXPECT_EQ(player->inBattle, 1);
  RunRoar();
  Frame();
  ASSERT_EQ(boss->state, CTBossBankou::kFaceTarget);
  EXPECT_EQ(player->inputLock, 0);
  EXPECT_EQ(player->scriptedInput, 0);
  EXPECT_EQ(player->inBattle, 1) << "the fight goes on";

  // The first element: its scene keeps hits off the player but leaves the
  // pad to the first lock alone.
  boss->m_nBarrierTimer = 1;
  Frame();
  ASSERT_EQ(boss->state, CTBossBankou::kElementScene);
  Frame();
  EXPECT_EQ(player->rec.hitFlag8Timer, 8);
  EXPECT_TRUE(SphereFlags() & actors::kSphereNoHits);
  EXPECT_EQ(player->inputLock, 1);
  EXPECT_EQ(player->scriptedInput, 0);
  RunRoar();
  Frame();
  ASSERT_EQ(boss->state, CTBossBankou::kFaceTarget);
  EXPECT_EQ(player->inputLock, 0);
  const int32_t part = boss->m_nActivePart;
  ASSERT_GE(part, 0);
  ASSERT_EQ(ArenaPart(part), 7);

  // Away from the part nothing is offered, even with the button down.
  player->rec.state = actors::kPlayerStand;
  player->pressed = kPadCancel;
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(player->reachPrompt, 0);
  EXPECT_EQ(boss->m_nBarrierPhase, 1);
  // Standing at it the prompt shows; the window waits for the button.
  const VtgVector at = *boss->Barrier()->GetPartPosition(part);
  player->position = {at.x, at.y, at.z + 10.0f, 0};
  player->pressed = 0;
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(player->reachPrompt, 1);
  EXPECT_EQ(boss->m_nBarrierPhase, 1);
  EXPECT_EQ(player->rec.state, actors::kPlayerStand);

  // The reach: the player goes for the part and holds its sword.
  const uint16_t left = boss->m_nBarrierTimer;
  player->pressed = kPadCancel;
  Frame();
  EXPECT_EQ(player->rec.state, actors::kPlayerSwordDraw);
  EXPECT_FLOAT_EQ(player->eventPoint.x, at.x);
  EXPECT_FLOAT_EQ(player->eventPoint.z, at.z);
  EXPECT_EQ(player->sword.model, CMPackage::FindData(swords.package.get(), CTBossBankou::GetPartSwordName(part)));
  EXPECT_EQ(boss->m_nBarrierPhase, 2);
  EXPECT_EQ(boss->m_nBarrierTimer, left - 1 + 600);
  EXPECT_EQ(boss->m_bInvincible, 0);
  // The window opens 70 frames on.
  player->pressed = 0;
  for (int i = 0; i < 70; ++i) Frame();
  EXPECT_EQ(boss->m_nBarrierPhase, 3);
  EXPECT_EQ(ArenaPart(part), 9);
  EXPECT_EQ(boss->m_bInvincible, 0);
}

TEST_F(BankouPlayer, ThePromptIsClearedOnceThePlayerWalksAway) {
  FacingInElement(1, 500);
  boss->m_bCameraActive = 1;
  const VtgVector at = *barrier->GetPartPosition(boss->m_nActivePart);
  player->position = {at.x, at.y, at.z, 0};
  for (int i = 0; i < 20; ++i) Frame();
  ASSERT_EQ(player->reachPrompt, 1);
  player->position = {at.x, at.y, at.z + 200.0f, 0};
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(player->reachPrompt, 0);
  // A dead player gets no new element.
  boss->m_nBarrierPhase = 0;
  boss->m_nBarrierTimer = 0;
  player->status->hp = 0;
  Frame();
  EXPECT_EQ(boss->m_nBarrierPhase, 0);
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
}

// The boss camera on the recording stage: the field camera is pulled home
// only past 290, by 30% of the excess.
TEST_F(BankouTest, TheCameraIsPulledHomeOnlyWhenFarFromIt) {
  SetUpBoss();
  boss->m_vHome = {10, 0, 0, 0};
  struct Case {
    VtgVector camera;
    VtgVector expected;
  } cases[] = {
      {{410, 0, 0, 0}, {410 - 110 * 0.3f, 0, 0, 0}},
      {{10, -300, 0, 0}, {10, -300 + 10 * 0.3f, 0, 0}},
      {{10, 0, 290, 0}, {10, 0, 290, 0}},
      {{100, 0, 0, 0}, {100, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    VtgVector camera = c.camera;
    stage.camera = &camera;
    boss->UpdateBossCamera();
    EXPECT_NEAR(camera.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(camera.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(camera.z, c.expected.z, 1e-3f);
  }
  stage.camera = nullptr;
  boss->UpdateBossCamera();  // no camera: nothing to pull
}

}  // namespace
