// The hero of the sample disc as a test actor whose class state walks with
// MoveForward: across the synthetic room into its wall, then up its slope,
// looking at a target, sword in hand. Four frames go through the graphics
// engine and are probed: the figure is drawn, the sword shows at the hand,
// and the head turns toward the target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTValObj.h"
#include "core/Lzs.h"
#include "field/CTActorHitsImp.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"
#include "platform/ge/GeImage.h"
#include "tests/common/SamplePack.h"
#include "tests/field/ActorRoom.h"
#include "tests/field/SyntheticRoom.h"
#include "tests/vtg/FrameLook.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

namespace fs = std::filesystem;

using Pack = testutil::DiscPack;

// Walks toward +x for 30 steps (into the wall), then toward -z (up the slope).
class Walker final : public actors::CTValObj {
 public:
  using actors::CTValObj::CTValObj;
  void RunClassState(actors::ActorRecord& r) override {
    if (steps == 0) PlayIndexedMotion(kMotionModeLoop, 1, 1.0f);
    r.speed = 1.0f;
    r.moveYaw = steps < 30 ? 0.0f : -1.5707964f;
    yaw = -1.5707964f - r.moveYaw;
    MoveForward(r);
    ++steps;
  }
  int steps = 0;
};

struct Shot {
  ge::Image image;
  VtgVector position, head, headAxis, swordAt, handAt;
};

struct Options {
  bool target = true, sword = true;
};

// The actor's opaque draw seen from 40 in front of it and 8 above.
ge::Image Shoot(Walker* actor) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  drawtest::LookFrom(frame, {actor->position.x, actor->position.y - 8, actor->position.z + 40, 1}, {0, 0, -1, 0});
  actor->DrawOpaque(frame.packet);
  return frame.Render();
}

// Frames at steps 10, 30, 45 and 60, the eye 60 in front of the actor.
std::vector<Shot> Walk(const Pack& resident, Options o) {
  room::ActorRoom actorRoom;
  auto* hero = static_cast<VtgModelFile*>(resident.Find("sin_00.vtr"));
  VtgModelFile__BindTextures(hero, nullptr, 0);
  auto* blade = static_cast<VtgModelFile*>(resident.Find("ken_00.vtr"));
  VtgModelFile__BindTextures(blade, nullptr, 0);
  auto actor = std::make_unique<Walker>(hero, resident.package.get(), "sin", 81);
  actor->rec.state = 102;  // the class's own state
  actor->rec.flags &= ~actors::AF_INIT_PENDING;  // as the player's states do: the head may look
  actor->position = {-20, 0, -20, 0};
  // The sample figure stands 150 tall.
  actor->SetScale(0.1f, 0.1f, 0.1f);
  if (o.sword) actor->sword.model = blade;
  // Ahead and to the left of the climb.
  auto* target = new VtgVector{5, -20, -80, 1};
  if (o.target) actor->SetTarget(target);
  std::vector<Shot> shots;
  for (int step = 1; step <= 55; ++step) {
    actor->Update();
    if (step != 10 && step != 30 && step != 45 && step != 55) continue;
    Shot s;
    s.image = Shoot(actor.get());
    s.position = actor->position;
    VtgMatrix head;
    VtgMath__MtxMul(&head, &actor->world, &actor->motion.worldMatrices[actor->rec.headNode]);
    s.head = head.col[3];
    VtgMath__MtxApplyVec4(&s.headAxis, &head, &actor->lookForward);  // where the face looks
    VtgMatrix hand;
    VtgMath__MtxMul(&hand, &actor->world, &actor->motion.worldMatrices[actor->rec.handNode]);
    s.handAt = hand.col[3];
    s.swordAt = actor->sword.world.col[3];
    shots.push_back(std::move(s));
  }
  actor.reset();
  delete target;
  SetActorHits(nullptr);
  return shots;
}

using drawtest::DifferingPixels;
using drawtest::DrawnPixels;

TEST(WalkRender, HeroWalksIntoTheWallUpTheSlopeLooksAtTheTargetSwordInHand) {
  const Pack resident("joutyu01_usa.lzs");
  ASSERT_TRUE(resident.package);
  ASSERT_NE(resident.Find("sin_00.vtr"), nullptr);
  const std::vector<Shot> full = Walk(resident, {});
  const std::vector<Shot> bare = Walk(resident, {true, false});
  const std::vector<Shot> ahead = Walk(resident, {false, true});
  ASSERT_EQ(full.size(), 4u);
  ASSERT_EQ(bare.size(), 4u);
  ASSERT_EQ(ahead.size(), 4u);

  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) {
    for (size_t i = 0; i < full.size(); ++i)
      ge::WritePng(std::string(dir) + "/walk" + std::to_string(i) + ".png", full[i].image, nullptr);
  }
  // Walked to the wall (x 20, less the body radius), then up the slope.
  EXPECT_NEAR(full[1].position.x, 20.0f - 4.5f, 1.0f);
  EXPECT_LT(full[3].position.z, -55.0f);
  EXPECT_NEAR(full[3].position.y, (full[3].position.z + 50.0f) / 2.0f, 1.0f);
  for (size_t i = 0; i < full.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(DrawnPixels(full[i].image), 500u);
    // The sword sits at the hand and adds pixels of its own.
    EXPECT_NEAR(full[i].swordAt.x, full[i].handAt.x, 1e-3f);
    EXPECT_NEAR(full[i].swordAt.z, full[i].handAt.z, 1e-3f);
    EXPECT_GT(DifferingPixels(full[i].image, bare[i].image), 20u);
  }
  // Once the head has had time to turn, it points more toward the target than
  // the motion's own pose does.
  const VtgVector target{5, -20, -80, 1};
  for (size_t i = 2; i < full.size(); ++i) {
    SCOPED_TRACE(i);
    auto toward = [&](const Shot& s) {
      const float tx = target.x - s.head.x, tz = target.z - s.head.z;
      return std::fabs(GetAngleDelta(std::atan2(s.headAxis.z, s.headAxis.x), std::atan2(tz, tx)));
    };
    EXPECT_LT(toward(full[i]), toward(ahead[i]) - 0.1f);
    // and nods toward its height (y down).
    EXPECT_EQ(full[i].headAxis.y > 0.0f, target.y > full[i].head.y);
    EXPECT_GT(DifferingPixels(full[i].image, ahead[i].image), 20u);
  }
}

const VtgLightDesc* CharacterLightsOn(bool* own) {
  *own = true;
  return nullptr;
}

// A hidden node is hidden for this actor's draw only; while the field's own
// light record is on, the figure is lit by the character lighting.
TEST(WalkRender, HiddenNodesHideOnlyWhileDrawnAndTheFieldsLightBringsTheCharacterLighting) {
  const Pack resident("joutyu01_usa.lzs");
  ASSERT_TRUE(resident.package);
  auto* hero = static_cast<VtgModelFile*>(resident.Find("sin_00.vtr"));
  ASSERT_NE(hero, nullptr);
  VtgModelFile__BindTextures(hero, nullptr, 0);
  actors::InitCharacterLighting();
  auto actor = std::make_unique<Walker>(hero, resident.package.get(), "sin", 81);
  actor->rec.state = 102;
  actor->rec.flags |= actors::AF_NO_CULL;
  actor->SetScale(0.1f, 0.1f, 0.1f);
  actor->Update();
  const int body = VtgModelFile__FindNodeIndex(hero, "body");
  ASSERT_GT(body, 0);
  VtgChunk* attributes = VtgNode__GetAttributes(VtgModel__GetNode(&hero->root, uint32_t(body)));
  ASSERT_NE(attributes, nullptr);
  const uint32_t own = attributes->data.addr;
  auto shoot = [&] { return Shoot(actor.get()); };
  const ge::Image plain = shoot();
  EXPECT_GT(DrawnPixels(plain), 200u);
  actor->hiddenNode1 = int16_t(body);
  const ge::Image hidden = shoot();
  EXPECT_LT(DrawnPixels(hidden), DrawnPixels(plain) / 10);
  EXPECT_EQ(attributes->data.addr, own) << "the model's own record is back";
  actor->hiddenNode1 = 0;
  EXPECT_EQ(DifferingPixels(shoot(), plain), 0u) << "and the next draw shows it";
  actors::SetFieldLightQuery(CharacterLightsOn);
  actor->brightness = 0.3f;
  const ge::Image lit = shoot();
  EXPECT_GT(DifferingPixels(lit, plain), 100u);
  actor->fixedUpright = 1;  // the menu's figures keep the packet's light
  EXPECT_EQ(DifferingPixels(shoot(), plain), 0u);
  actors::SetFieldLightQuery(nullptr);
}

}  // namespace

#endif
