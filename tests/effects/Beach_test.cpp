// The beach: sheets that roll in for 25 frames at their peak and then ease
// to a stop, foam where they stopped, the pulsing edge of the first shore,
// and the surf's sounds, never placed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/CTEffectModel.h"
#include "effects/scenery/CTEffectBeach.h"
#include "graphics/CMPackage.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/ScrollModels.h"
#include "tests/effects/SeededRandom.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace etest2 {
namespace {

struct Models : ScrollModels {
  explicit Models(const std::vector<std::string>& names) : ScrollModels(names, "sea", true) {}
};

class Beach : public Effects {
 protected:
  void Open(const char* base, int last) {
    std::vector<std::string> names;
    for (int i = 1; i <= last; ++i) names.push_back(std::string(base) + std::to_string(i) + ".vtr");
    models = std::make_unique<Models>(names);
    Start()->SetPackage(models->package.get());
    WithWorld();
    SeedRandomFor(238);
    // The trace reports other events as well, so lines that do not begin with "sound" are dropped.
    mng->trace = [this](const std::string& t) {
      if (t.rfind("sound", 0) == 0) sounds.push_back(t);
    };
  }
  std::unique_ptr<Models> models;
  std::vector<std::string> sounds;
};

TEST_F(Beach, ASheetRollsInAtItsPeakThenEasesToAStop) {
  Open("por_nami", 7);
  CTEffectBeach beach(10);
  EXPECT_EQ(beach.GetKind(), 238);
  for (int k = 0; k < 7; ++k) ASSERT_NE(beach.GetModel(k), nullptr) << k;
  const float step = 0.15f;  // the shore direction's length, times h = 1
  beach.StepModels();
  EXPECT_EQ(beach.GetState(0), 1) << "the first wave starts on the first update";
  // Started at the end of the first update, it rolls from the second.
  std::vector<float> moves;
  // The cap of 200 makes a sheet that never stops fail the checks below instead of hanging the
  // test.
  for (int f = 0; f < 200 && beach.GetState(0) == 1; ++f) {
    beach.StepModels();
    const VtgVector& s = beach.GetStep(0);
    moves.push_back(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) / step);
  }
  ASSERT_GT(moves.size(), 26u);
  for (size_t f = 0; f < 25; ++f) EXPECT_NEAR(moves[f], 8.0f, 1e-4f) << "h x P, frame " << f;
  // The easing starts at sin(pi/2) = 1 and advances 0.012 pi a frame, so the speed falls from 8
  // towards 0. The last entry is left out because it is clamped to exactly 0 rather than following
  // the sine.
  for (size_t f = 25; f + 1 < moves.size(); ++f)
    EXPECT_NEAR(moves[f], 8.0f * std::sin((float(f - 25) * 0.012f + 0.5f) * 3.14159265f), 1e-3f) << f;
  EXPECT_EQ(moves.back(), 0.0f) << "it stops where the sine reaches 0";
  // The sine reaches 0 when 0.012 n + 0.5 = 1, at n = 41.7, so the 42nd frame after the peak is
  // the stop. With 25 frames of rolling and the peak itself, that makes 68 moves.
  EXPECT_NEAR(double(moves.size() - 26), 42.0, 1.0);
  EXPECT_EQ(beach.GetState(0), 2) << "sliding back";
  // Sheet k's foam is model k + 3, so model 3 belongs to sheet 0. It starts black and is brought
  // in by its colour.
  EXPECT_EQ(beach.GetState(3), 3) << "its foam appears";
  EXPECT_EQ(beach.GetModel(3)->nodeColour[0].r, 0.0f);
  EXPECT_FLOAT_EQ(beach.GetModel(3)->position.y, -0.2f);
  // The sheet slides back against the shore direction.
  beach.StepModels();
  beach.StepModels();
  const VtgVector& back = beach.GetStep(0);
  EXPECT_LT(back.x * beach.GetDirection().x + back.z * beach.GetDirection().z, 0.0f);
  EXPECT_EQ(beach.GetState(1), 1) << "the next sheet follows once the first passed progress 5";
}

TEST_F(Beach, TheSheetsFollowOneAnotherAndTheSoundsAreNeverPlaced) {
  Open("por_nami", 7);
  CTEffectBeach beach(11);
  int cycles = 0;
  uint8_t last0 = 0;
  for (int f = 0; f < 3000; ++f) {
    beach.Update();
    // A cycle is counted when sheet 0 enters state 1, not for each frame it spends there.
    if (beach.GetState(0) == 1 && last0 != 1) ++cycles;
    last0 = beach.GetState(0);
  }
  int waves = 0, surf = 0;
  for (const std::string& s : sounds) {
    EXPECT_NE(s.find("volume"), std::string::npos) << s;
    // The space after the number keeps a longer number with the same digits from matching.
    if (s.rfind("sound 222 ", 0) == 0) ++waves;
    if (s.rfind("sound 246 ", 0) == 0) ++surf;
  }
  EXPECT_GT(cycles, 1);
  EXPECT_EQ(waves, cycles) << "slot 1's start sounds once a cycle";
  // A surf sound every 30..179 frames, some doubled 20 frames on.
  EXPECT_GE(surf, 3000 / 180);
  // Even at the shortest gap there are 100 surf sounds in 3000 frames, or 200 if each is doubled.
  EXPECT_LE(surf, 2 * 3000 / 30);
}

TEST_F(Beach, TheFirstShoreEdgePulsesAndTheSecondReusesItsSheets) {
  Open("por_nami", 7);
  {
    // The inner scope deletes this beach before the models are counted below.
    CTEffectBeach beach(10);
    CTEffectModel* edge = beach.GetModel(6);
    EXPECT_EQ(edge->uvScroll, 1);
    EXPECT_FLOAT_EQ(edge->scrollV, 0.7f);
    EXPECT_FLOAT_EQ(edge->alpha, 0.5f);
    beach.StepModels();  // the cycle starts: phase pi
    float v = edge->scrollV;
    for (int f = 0; f < 20; ++f) {
      // The phase is worked out before the step because the step advances it first and then uses
      // it. 0.0628319 is 2 pi / 100, so one pulse takes 100 frames.
      const float phase = beach.GetPulsePhase() + 0.0628319f;
      beach.StepModels();
      v += 0.01f * std::sin(phase - 3.14159265f / 2.0f);
      EXPECT_NEAR(edge->scrollV, v, 1e-5f);
    }
    // 21 steps have run, the one that started the cycle and the 20 in the loop, at 0.001 each.
    EXPECT_NEAR(edge->scrollU, 0.021f, 1e-5f);
  }
  // The deleted beach ends its models.
  EXPECT_EQ(mng->CountModels(2), 7u);
  // The models are still counted right after the deletion; it takes a manager update to remove
  // them.
  mng->Update();
  EXPECT_EQ(mng->CountModels(2), 0u);

  Open("pot_nami", 3);
  CTEffectBeach second(51);
  for (int k = 0; k < 6; ++k) ASSERT_NE(second.GetModel(k), nullptr) << k;
  EXPECT_EQ(second.GetModel(6), nullptr) << "no pulsing edge";
  // Three files serve six models: 0 and 3 are separate effects, each with its own position and
  // colour, over the same file data.
  EXPECT_NE(second.GetModel(0), second.GetModel(3)) << "the same file loads twice";
  EXPECT_EQ(second.GetModel(0)->GetModel(), second.GetModel(3)->GetModel());
  EXPECT_FLOAT_EQ(second.GetDirection().y, -0.028f);
  EXPECT_EQ(second.GetModel(4)->colourOverride, 1);
  second.StepModels();
  // The first step just starts the sheet, so the second is the first with a move to measure.
  second.StepModels();
  // The quotient is the z share of the shore's unit direction, about 0.99994, which gives a step
  // of about 0.36.
  EXPECT_NEAR(std::fabs(second.GetStep(0).z), 8.0f * 0.45f * 0.1f * 21.66f / std::hypot(0.23f, 21.66f), 1e-4f)
      << "the second shore's height factor";

  CTEffectBeach none(12);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(none.GetModel(k), nullptr);
  // A number with no shore leaves all model slots null, and Update has to run without them.
  none.Update();
}

}  // namespace
}  // namespace etest2
