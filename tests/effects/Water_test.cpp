// Rivers and the sea: layers that flow at doubled speeds, the wobbling
// river, the sea model, and the open surface that waves, drifts and bobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/CTEffectModel.h"
#include "effects/scenery/CTEffectWater.h"
#include "graphics/CMPackage.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/ScrollModels.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace etest2 {
namespace {

// Builds rivers and seas by map number and checks their materials, their drift and the shape of
// the open surface. Rivers and sea models scroll packaged models, so those tests write the models
// first; grid seas are made of sprite particles and need no package. In the grid form the map
// number travels in the w of the position. An update draws with the current phase and then
// advances it, so the tests read the phase before updating.
struct Models : ScrollModels {
  explicit Models(const std::vector<std::string>& names) : ScrollModels(names, "water") {}
};

// First layer of the first material in the model's file. The pointer leads into the loaded data,
// so it must not outlive the package.
const uint8_t* Layer(const CTEffectModel* m) {
  return VtgChunk__GetData(VtgMaterial__GetLayer(VtgChunk__GetListItem(&m->GetModel()->root, 0, 0), 0));
}
uint32_t ModeOf(const CTEffectModel* m) {
  uint32_t mode;
  // The preset is a 32-bit value at a byte offset, so it is copied out instead of read through a
  // cast pointer.
  std::memcpy(&mode, Layer(m) + kVtgLayerBlendPreset, 4);
  return mode;
}

class Water : public Effects {};

TEST_F(Water, RiversFlowAtTheirDoubledSpeedsWithTheirMaterials) {
  Models m({"tsm_Akawa.vtr", "tsm_Bkawa.vtr", "tsm_Ckawa.vtr", "nw3_mizux.vtr", "nw1_mizux.vtr"});
  Start()->SetPackage(m.package.get());
  const struct {
    int32_t map;
    // One entry per model the river makes; the length of this list also sets how many models the
    // loops visit.
    std::vector<uint32_t> modes;
    // What a single update adds to each model's scroll offsets.
    std::vector<float> u, v;
    bool scroll;
  } cases[] = {
      {6, {16, 17, 16}, {0.0f, 0.0f, -0.004f}, {-0.0008f, -0.02f, -0.0012f}, true},
      {38, {16, 17, 16}, {0.0f, 0.0f, -0.004f}, {-0.0008f, -0.02f, -0.0012f}, true},
      // 0: as loaded.
      {9, {0}, {0.0002f}, {-0.002f}, true},
      {24, {0}, {0.0f}, {0.0f}, false},
  };
  auto* loaded = static_cast<VtgModelFile*>(CMPackage::FindData(m.package.get(), "nw1_mizux.vtr"));
  uint32_t asLoaded;
  // Recorded before a river touches the materials. The one value serves maps 9 and 24, so their
  // written models must start with the same preset.
  std::memcpy(&asLoaded,
              VtgChunk__GetData(VtgMaterial__GetLayer(VtgChunk__GetListItem(&loaded->root, 0, 0), 0)) +
                  kVtgLayerBlendPreset,
              4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    CTEffectRiver river(c.map);
    EXPECT_EQ(river.GetKind(), 67);
    for (size_t k = 0; k < c.modes.size(); ++k) {
      CTEffectModel* model = river.GetModel(int32_t(k));
      ASSERT_NE(model, nullptr) << k;
      EXPECT_EQ(ModeOf(model), c.modes[k] ? c.modes[k] : asLoaded) << k;
      EXPECT_EQ(Layer(model)[kVtgLayerWriteMask], c.modes[k] ? 24 : 0) << k;
      EXPECT_EQ(model->uvScroll, c.scroll ? 1 : 0) << k;
    }
    river.Update();
    river.Update();
    for (size_t k = 0; k < c.modes.size(); ++k) {
      // Two updates: the third layer of map 6 ends at u -0.008 and v -0.0024. Map 38 expects the
      // same figures although map 6 ran before it, so a new river starts from zero.
      EXPECT_NEAR(river.GetModel(int32_t(k))->scrollU, 2 * c.u[k], 1e-7f) << k;
      EXPECT_NEAR(river.GetModel(int32_t(k))->scrollV, 2 * c.v[k], 1e-7f) << k;
    }
  }
  CTEffectRiver river(9);
  mng->Pause();
  river.Update();
  EXPECT_EQ(river.GetModel(0)->scrollV, 0.0f) << "paused, the water stands";
}

TEST_F(Water, ARiverOffTheTableChangesNothing) {
  Models m({"tsm_Akawa.vtr"});
  Start()->SetPackage(m.package.get());
  // Both model lists are summed, so a model added to either one would show.
  const size_t models = mng->CountModels(1) + mng->CountModels(2);
  CTEffectRiver river(7);
  EXPECT_EQ(mng->CountModels(1) + mng->CountModels(2), models);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(river.GetModel(k), nullptr);
  EXPECT_EQ(river.Update(), 0);
}

TEST_F(Water, TheWobblingRiverRecomputesItsFirstSpeedsEachFrame) {
  Models m({"tk1_kawax.vtr"});
  Start()->SetPackage(m.package.get());
  WithWorld();  // a translucent model needs the field
  CTEffectRiver river(74);
  ASSERT_TRUE(river.IsWobbling());
  ASSERT_NE(river.GetModel(0), nullptr);
  EXPECT_EQ(river.GetModel(0)->translucentOnly, 1);
  float u = 0.0f, v = 0.0f;
  // Adds up the speeds independently. The first frame has t 0, which gives u nothing and v its
  // full 0.001; at t 25 the cosine passes zero and v begins to flow back.
  for (int t = 0; t < 40; ++t) {
    river.Update();
    u += 0.0002f * std::sin(float(t) * 3.14159265f * 0.01f);
    v += 0.001f * std::cos(float(t) * 3.14159265f * 0.02f);
  }
  EXPECT_NEAR(river.GetModel(0)->scrollU, u, 1e-6f);
  EXPECT_NEAR(river.GetModel(0)->scrollV, v, 1e-6f);
}

TEST_F(Water, TheSeaModelFlowsOrStandsShiftedAndEndsWithTheEffect) {
  Models m({"por_mizux.vtr", "pot_mizux.vtr"});
  Start()->SetPackage(m.package.get());
  WithWorld();
  {
    CTEffectSea sea(11);
    ASSERT_NE(sea.GetModel(), nullptr);
    EXPECT_EQ(sea.GetModel()->translucentOnly, 1);
    EXPECT_EQ(sea.GetModel()->uvScroll, 1);
    sea.Update();
    sea.Update();
    // Two updates of -0.002.
    EXPECT_NEAR(sea.GetModel()->scrollV, -0.004f, 1e-7f);
    EXPECT_EQ(sea.GetSurface(), nullptr);
  }
  ASSERT_EQ(field.adopted.size(), 1u) << "the sea model is the field's";
  EXPECT_EQ(field.adoptedList[0], 1);
  EXPECT_EQ(field.adopted[0]->endRequest, 1) << "the deleted sea's model is ended";
  // This map's sea has a model shifted along z that does not scroll, so an update leaves its
  // offset at zero.
  CTEffectSea still(51);
  ASSERT_NE(still.GetModel(), nullptr);
  EXPECT_EQ(ModeOf(still.GetModel()), 16u);
  EXPECT_FLOAT_EQ(still.GetModel()->position.z, -17.0f);
  still.Update();
  EXPECT_EQ(still.GetModel()->scrollV, 0.0f);
  CTEffectSea none(12);
  EXPECT_EQ(none.GetModel(), nullptr);
}

TEST_F(Water, GridSeasTakeTheirMapsLayers) {
  Start();
  const struct {
    int32_t map;
    int32_t under, surface;
    bool bobbing;
    float u, v;
  } cases[] = {
      {61, 16, 32, false, 0.0015f, 0.0f}, {77, 8, 8, false, 0.00075f, 0.0f}, {18, 0, 16, true, 0.0f, 0.001f},
      {42, 0, 16, true, 0.0f, -0.001f},   {17, 0, 16, true, 0.0f, 0.0f},      {78, 0, 16, true, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    // Sprites of the sea from the previous round may still be counted until the particles update,
    // so the new ones are measured as a difference.
    const size_t before = particles->Count3D();
    CTEffectSea sea(VtgVector{0.0f, 10.0f, 0.0f, float(c.map)});
    EXPECT_EQ(sea.GetKind(), 69);
    ASSERT_NE(sea.GetSurface(), nullptr);
    EXPECT_EQ(particles->Count3D() - before, c.under ? 2u : 1u);
    CTSpriteParticle* s = sea.GetSurface();
    EXPECT_EQ(s->m_nSpriteKind, CTSpriteParticle::kSpline);
    EXPECT_EQ(s->m_nWidth, c.surface);
    EXPECT_EQ(s->m_nFlags & 0xC00000u, 0xC00000u);
    EXPECT_FLOAT_EQ(s->m_vPosition.y, 4.0f);
    EXPECT_EQ(sea.IsBobbing(), c.bobbing);
    // Texture units per grid cell. Map 18 is 16 wide with cells of 3, so it wraps at 48, and the
    // point in row 2, column 3 has u 9 and v 6.
    const float cell = c.bobbing ? 3.0f : 1.0f;
    EXPECT_FLOAT_EQ(s->m_vWrap[0], float(c.surface) * cell);
    EXPECT_FLOAT_EQ(s->m_pGrid[2 * c.surface + 3].u, 3.0f * cell);
    EXPECT_FLOAT_EQ(s->m_pGrid[2 * c.surface + 3].v, 2.0f * cell);
    if (c.under) {
      ASSERT_NE(sea.GetUnderLayer(), nullptr);
      EXPECT_EQ(sea.GetUnderLayer()->m_nWidth, c.under);
      EXPECT_FLOAT_EQ(sea.GetUnderLayer()->m_vPosition.y, 160.0f);
    } else {
      EXPECT_EQ(sea.GetUnderLayer(), nullptr);
      EXPECT_FLOAT_EQ(sea.GetAmplitude(), 4.0f) << "the bobbing layer's rest height";
      EXPECT_FLOAT_EQ(s->m_vColor.w, 0.6f);
    }
    for (int f = 0; f < 4; ++f) sea.Update();
    EXPECT_NEAR(s->m_vTexOffset[0], 4 * c.u, 1e-7f);
    EXPECT_NEAR(s->m_vTexOffset[1], 4 * c.v, 1e-7f);
    if (c.under) {
      // For map 61 the surface has moved 0.006 after four updates and the under layer -0.0015.
      EXPECT_NEAR(sea.GetUnderLayer()->m_vTexOffset[0], -c.u, 1e-7f) << "a quarter, the other way";
    }
  }
  // A deleted sea frees its sprites through their flags.
  particles->Update();
  EXPECT_EQ(particles->Count3D(), 0u);
}

TEST_F(Water, TheManagerMakesAnOpenSeaAtAnOwnersPoint) {
  Start();
  VtgMatrix owner;
  VtgMath__MtxIdentity(&owner);
  // The translation's w carries the map number here instead of the usual 1.
  owner.col[3] = {0.0f, 10.0f, 0.0f, 61.0f};
  // The checked cast gives null for a missing effect and for one of another type, so the next line
  // covers both.
  auto* sea = dynamic_cast<CTEffectSea*>(mng->CreateEffectEx(69, &owner, nullptr));
  ASSERT_NE(sea, nullptr);
  EXPECT_EQ(sea->GetKind(), 69);
  ASSERT_NE(sea->GetUnderLayer(), nullptr) << "map 61's two layers from the point's w";
  EXPECT_EQ(sea->GetSurface()->m_nWidth, 32);
  EXPECT_EQ(mng->CreateEffectEx(69, nullptr, nullptr), nullptr);
}

TEST_F(Water, TheSurfaceWavesByRowAndThePhaseWrapsAtPi) {
  Start();
  CTEffectSea sea(VtgVector{0.0f, 0.0f, 0.0f, 61.0f});
  CTSpriteParticle* s = sea.GetSurface();
  ASSERT_NE(s, nullptr);
  sea.Update();  // drawn with phase 0
  const float pi = 3.14159265f;
  for (int i : {0, 1, 5, 31})
    for (int j : {0, 1, 7, 31}) {
      // Row i runs through i half-turns per 16 columns, with sine on even rows and cosine on odd
      // ones. Row 0 is therefore flat, and row 1 starts at its full 7.5.
      const float a = (float(i) * pi / 16.0f) * float(j);
      EXPECT_NEAR(s->m_pGrid[i * 32 + j].z, 7.5f * ((i & 1) ? std::cos(a) : std::sin(a)), 1e-4f) << i << " " << j;
    }
  // Counts the update already made above.
  int steps = 1;
  float last = sea.GetPhase();
  while (sea.GetPhase() > 0.0f && steps < 3000) {
    // Kept from before the update, so when the loop ends it holds the last phase before the jump
    // to -pi. The limit of 3000 stops the loop if that jump does not come.
    last = sea.GetPhase();
    sea.Update();
    ++steps;
  }
  EXPECT_GE(last, pi) << "the jump comes once the phase reaches pi";
  // One step is about 0.00314, so the phase can overshoot pi by less than 0.0032.
  EXPECT_LT(last, pi + 0.0032f);
  EXPECT_FLOAT_EQ(sea.GetPhase(), -pi);
  EXPECT_NEAR(float(steps), 1000.0f, 2.0f) << "steps of pi/1000";
}

TEST_F(Water, TheSingleLayerBobsAroundItsRestHeight) {
  Start();
  CTEffectSea sea(VtgVector{0.0f, 10.0f, 0.0f, 18.0f});
  CTSpriteParticle* s = sea.GetSurface();
  for (int f = 0; f < 300; ++f) {
    const float phase = sea.GetPhase();
    sea.Update();
    // The offset 251.327 is 80 pi to rounding, forty whole turns, so phase 0 puts the layer at
    // about 6. The full range is 2 to 6.
    EXPECT_NEAR(s->m_vPosition.y, 4.0f + 2.0f * std::cos(phase + 251.327f), 1e-4f);
    EXPECT_EQ(s->m_nMatrixMode, CTSpriteParticle::kMatrixRotate) << "told to rebuild its matrix";
    // Cleared so that the next round proves the update asks for the matrix again.
    s->m_nMatrixMode = 0;
  }
  mng->Pause();
  const float y = s->m_vPosition.y;
  sea.Update();
  EXPECT_EQ(s->m_vPosition.y, y) << "paused";
}

}  // namespace
}  // namespace etest2
