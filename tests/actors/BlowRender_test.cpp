// Two heroes of the sample disc in the synthetic room, one swinging
// technique 1 at the other: frames through the graphics engine before and
// after the blow, probed for the victim's reaction against the same frames
// without the blow, and the sparks raised at the victim.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "core/Lzs.h"
#include "field/CTActorHitsImp.h"
#include "graphics/CMPackage.h"
#include "platform/ge/GeImage.h"
#include "rules/CTCharStatus.h"
#include "tests/common/ParticleRequests.h"
#include "tests/actors/PlainDuel.h"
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

// The motion table of the test heroes: the sample figure stands in motion 0
// and walks in motion 1, so the light flinches (slots 4..7) take the walk to
// show.
uint8_t g_table[48];

class Hero final : public actors::CTValObj {
 public:
  using actors::CTValObj::CTValObj;
  float GetMotionPhase() override { return scripted >= 0.0f ? scripted : motion.GetPhase(); }
  // The common states run as the class's own.
  void RunClassState(actors::ActorRecord& r) override { RunCommonState(r); }
  float scripted = -1.0f;
};

using testutil::MadeParticles;
using testutil::RecordParticle;

struct Fought {
  std::vector<ge::Image> frames;
  int32_t victimState = 0;
  float victimHp = 0;
  VtgVector victimCentre{};
  std::vector<actors::CTParticleRequest> sparks;
};

Fought Fight(const Pack& resident, bool blow) {
  room::ActorRoom actorRoom;
  MadeParticles().clear();
  actors::SetParticleSpawner(RecordParticle);
  for (int32_t s = 0; s < 48; ++s) g_table[s] = s >= 4 && s <= 7 ? 1 : 0;
  auto* model = static_cast<VtgModelFile*>(resident.Find("sin_00.vtr"));
  VtgModelFile__BindTextures(model, nullptr, 0);
  CTCharStatus as(2, 0), vs(2, 0);
  PlainDuel(as, vs, 100);
  std::unique_ptr<Hero> hero[2];
  for (int32_t i = 0; i < 2; ++i) {
    hero[i] = std::make_unique<Hero>(model, resident.package.get(), "sin", 81);
    hero[i]->position = {i == 0 ? -42.0f : -30.0f, 0, -25, 0};
    hero[i]->SetScale(0.1f, 0.1f, 0.1f);
    hero[i]->motionTable = g_table, hero[i]->motionSlotCount = 48;
    hero[i]->status = i == 0 ? &as : &vs;
    hero[i]->yaw = i == 0 ? -1.5707964f : 1.5707964f;  // facing each other
    hero[i]->PlaySlot(0, 1.0f, -1.0f, 0.0f, false);
    hero[i]->rec.state = 1;
  }
  Fought run;
  for (int32_t step = 1; step <= 24; ++step) {
    for (auto& h : hero) h->Update();
    if (step == 9 && blow) {
      const VtgVector c = hero[1]->worldCopy.col[3];
      for (int32_t i = 0; i < 8; ++i) {
        const float z = c.z - 8.0f + 2.0f * static_cast<float>(i);
        hero[0]->trailBase[i] = {c.x - 6.0f, c.y, z, 1};
        hero[0]->trailTip[i] = {c.x + 6.0f, c.y, z, 1};
      }
      hero[0]->trailIndex = 0;  // the newest sample is 7
      hero[0]->scripted = 0.25f;
      hero[0]->UpdateAttackWindows(0, actors::kMaskBase);
      run.sparks = MadeParticles();
    }
    if (step % 8 != 0 && step != 9) continue;  // and the frame of the blow
    getest::Guest mem;
    drawtest::Frame frame{mem};
    drawtest::LookFrom(frame, {-36, -8, 30, 1}, {0, 0, -1, 0});
    for (auto& h : hero) h->DrawOpaque(frame.packet);
    run.frames.push_back(frame.Render());
  }
  run.victimState = hero[1]->rec.state;
  run.victimHp = vs.hp;
  run.victimCentre = hero[1]->worldCopy.col[3];
  for (auto& h : hero) h.reset();
  actors::SetParticleSpawner(nullptr);
  SetActorHits(nullptr);
  return run;
}

using drawtest::DifferingPixels;

TEST(BlowRender, TechniqueOneStrikesAndTheVictimReacts) {
  const Pack resident("joutyu01_usa.lzs");
  ASSERT_TRUE(resident.package);
  ASSERT_NE(resident.Find("sin_00.vtr"), nullptr);
  const Fought struck = Fight(resident, true);
  const Fought calm = Fight(resident, false);
  ASSERT_EQ(struck.frames.size(), 4u);
  ASSERT_EQ(calm.frames.size(), 4u);
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) {
    for (size_t i = 0; i < struck.frames.size(); ++i)
      ge::WritePng(std::string(dir) + "/blow" + std::to_string(i) + ".png", struck.frames[i], nullptr);
  }
  // Up to the blow both runs draw the same picture.
  EXPECT_EQ(DifferingPixels(struck.frames[0], calm.frames[0]), 0u);
  // The reaction's pose is applied at once: the blow's own frame shows it.
  EXPECT_GT(DifferingPixels(struck.frames[1], calm.frames[1]), 20u);
  // The victim flinches: its reaction motion and its slide change the figure.
  EXPECT_EQ(struck.victimState, 4);
  EXPECT_FLOAT_EQ(struck.victimHp, 94.0f);
  EXPECT_EQ(calm.victimHp, 100.0f);
  EXPECT_GT(DifferingPixels(struck.frames[2], calm.frames[2]), 50u);
  // Four sparks and the hit flash, at the victim.
  int32_t sparks = 0;
  for (const auto& p : struck.sparks) {
    if (p.kind != 9) continue;
    ++sparks;
    EXPECT_LT(std::fabs(p.position.z - struck.victimCentre.z), 6.0f);
    EXPECT_LT(std::fabs(p.position.y - struck.victimCentre.y), 6.0f);
  }
  EXPECT_EQ(sparks, 4);
  EXPECT_GT(struck.sparks.size(), 4u);
}

}  // namespace

#endif
