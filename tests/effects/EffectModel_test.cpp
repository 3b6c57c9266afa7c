// The model effect: its colour clamp, the texture scroll's wrap, the
// per-node colour records and the translucent-only draw.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/CTEffectModel.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"

namespace {

// nodes named nodes with attribute records; one material per layer list.
struct Model {
  Model(int nodes, std::vector<std::vector<writers::LayerDesc>> materials) : copy(Write(nodes, materials)) {
    file = copy.As<VtgModelFile>();
    VtgModelFile__Relocate(file, copy.size);
  }
  static std::vector<uint8_t> Write(int nodes, const std::vector<std::vector<writers::LayerDesc>>& materials) {
    writers::ModelDesc d;
    for (size_t i = 0; i < materials.size(); ++i) d.materials.push_back({"m" + std::to_string(i), materials[i]});
    for (int i = 0; i < nodes; ++i)
      d.nodes.push_back({"n" + std::to_string(i), int16_t(i == 0 ? -1 : 0), writers::Identity(), {}, true});
    return writers::WriteModel(d);
  }
  GuestCopy copy;
  VtgModelFile* file;
};

writers::LayerDesc Scrolling() {
  writers::LayerDesc l;
  l.texture = "tex0";
  l.uvTransform = true;
  return l;
}

TEST(ClampColour, ColoursStayBelowTwoAndAlphaAtMostOne) {
  const struct {
    float in;
    bool alpha;
    float out;
  } cases[] = {{2.0f, false, 1.99f}, {1.995f, false, 1.995f}, {5.0f, false, 1.99f}, {-0.5f, false, 0.0f},
               {1.0f, true, 1.0f},   {1.01f, true, 1.0f},     {-1.0f, true, 0.0f},  {0.5f, true, 0.5f}};
  for (const auto& c : cases) {
    float v = c.in;
    ClampColour(&v, c.alpha);
    EXPECT_FLOAT_EQ(v, c.out) << c.in << (c.alpha ? " alpha" : "");
  }
}

TEST(EffectModel, TheScrollWrapsBySettingTheFarEnd) {
  Model m(1, {{Scrolling()}});
  // From the game heap, as the manager makes it: the layers point into it.
  auto made = std::make_unique<CTEffectModel>(m.file);
  CTEffectModel& model = *made;
  model.uvScroll = 1;
  const struct {
    float in, out;
  } cases[] = {{1.5f, 0.0f}, {-0.25f, 1.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
  VtgChunk* layer = VtgMaterial__GetLayer(VtgChunk__GetListItem(&m.file->root, 0, 0), 0);
  for (const auto& c : cases) {
    model.scrollU = c.in;
    model.scrollV = c.in;
    model.DrawOpaque(nullptr);
    EXPECT_FLOAT_EQ(model.scrollU, c.out) << c.in;
    EXPECT_FLOAT_EQ(model.scrollV, c.out) << c.in;
  }
  // The layer's offset now reads the model's pair.
  EXPECT_EQ(VtgLayer__GetUvOffsetData(layer), &model.scrollU);
}

TEST(EffectModel, EveryNodeGetsItsColourRecordForTheDrawOnly) {
  Model m(10, {{Scrolling()}});
  // From the game heap, as the manager makes it: the layers point into it.
  auto made = std::make_unique<CTEffectModel>(m.file);
  CTEffectModel& model = *made;
  ASSERT_EQ(model.nodeCount, 10u);
  EXPECT_EQ(model.GetNodeName(10), nullptr);
  EXPECT_STREQ(model.GetNodeName(9), "n9");
  std::vector<uint32_t> before;
  for (uint32_t i = 0; i < 10; ++i)
    before.push_back(VtgNode__GetAttributes(VtgModel__GetNode(&m.file->root, i))->data.addr);
  model.colourOverride = 1;
  model.nodeColour[9] = {1.0f, 0.0f, 0.0f, 1.0f};
  model.DrawOpaque(nullptr);
  EXPECT_EQ(model.GetLastOverrideCount(), 10u);  // not cut at eight
  for (uint32_t i = 0; i < 10; ++i)
    EXPECT_EQ(VtgNode__GetAttributes(VtgModel__GetNode(&m.file->root, i))->data.addr, before[i]) << i;
}

TEST(EffectModel, ATranslucentOnlyModelIsDrawnOnceByTheTranslucentPass) {
  Model m(3, {{Scrolling()}});
  // From the game heap, as the manager makes it: the layers point into it.
  auto made = std::make_unique<CTEffectModel>(m.file);
  CTEffectModel& model = *made;
  model.colourOverride = 1;
  model.translucentOnly = 1;
  model.DrawOpaque(nullptr);
  EXPECT_EQ(model.GetLastOverrideCount(), 0u);
  EXPECT_TRUE(model.DrawTranslucent(nullptr));
  EXPECT_EQ(model.GetLastOverrideCount(), 3u);
  EXPECT_EQ(model.translucentOnly, 1);
  model.translucentOnly = 0;
  EXPECT_FALSE(model.DrawTranslucent(nullptr));
}

TEST(EffectModel, UpdateRebuildsTheMatrixAndReportsTheEndRequest) {
  Model m(1, {});
  // From the game heap, as the manager makes it: the layers point into it.
  auto made = std::make_unique<CTEffectModel>(m.file);
  CTEffectModel& model = *made;
  model.position = {1, 2, 3, 1};
  model.scale = {2, 2, 2, 1};
  EXPECT_FALSE(model.Update());
  EXPECT_FLOAT_EQ(model.worldMatrix.col[3].x, 1.0f);
  EXPECT_FLOAT_EQ(model.worldMatrix.col[0].x, 2.0f);
  EXPECT_EQ(model.dirty, 0);
  model.endRequest = 1;
  EXPECT_TRUE(model.Update());
}

TEST(EffectModel, MaterialSettersReachEveryLayerAndStepEachCounterOnce) {
  Model m(1, {{Scrolling(), Scrolling()}, {Scrolling()}, {}});
  auto made = std::make_unique<CTEffectModel>(m.file);
  CTEffectModel& model = *made;
  const VtgChunk* root = &m.file->root;
  auto counter = [&](uint32_t i) {
    uint16_t c;
    std::memcpy(&c, VtgChunk__GetData(VtgChunk__GetListItem(root, 0, i)) + kVtgMaterialCounter, 2);
    return c;
  };
  const uint16_t before[3] = {counter(0), counter(1), counter(2)};
  model.SetMaterialMode(17);
  model.SetMaterialWriteMask(24);
  model.SetMaterialAlphaTest(8);
  model.SetMaterialAlpha(0.3f);
  for (uint32_t i = 0; i < 2; ++i) {
    VtgChunk* material = VtgChunk__GetListItem(root, 0, i);
    for (uint32_t j = 0; j < VtgMaterial__GetLayerCount(material); ++j) {
      const uint8_t* l = VtgChunk__GetData(VtgMaterial__GetLayer(material, j));
      uint32_t mode;
      float alpha;
      std::memcpy(&mode, l + kVtgLayerBlendPreset, 4);
      std::memcpy(&alpha, l + kVtgLayerAlpha, 4);
      EXPECT_EQ(mode, 17u) << i << " " << j;
      EXPECT_EQ(l[kVtgLayerWriteMask], 24) << i << " " << j;
      EXPECT_EQ(l[kVtgLayerAlphaTest], 8) << i << " " << j;
      EXPECT_FLOAT_EQ(alpha, 0.3f) << i << " " << j;
      // The texture binding next to them is left alone.
      EXPECT_STREQ(guest::FromGuest<const char>(*reinterpret_cast<const uint32_t*>(l + kVtgLayerTextureName)), "tex0");
    }
  }
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(counter(i), uint16_t(before[i] + 4)) << "one step a setter, material " << i;
  // A model effect without model data takes the setters as no-ops.
  CTEffectModel empty(nullptr);
  empty.SetMaterialMode(16);
  empty.SetMaterialAlphaTest(0);
}

TEST(EffectModelDeathTest, AMaterialWithoutLayersEndsTheRunWhileScrolling) {
  Model m(1, {{}});
  // From the game heap, as the manager makes it: the layers point into it.
  auto made = std::make_unique<CTEffectModel>(m.file);
  CTEffectModel& model = *made;
  model.DrawOpaque(nullptr);  // no scroll: nothing to find
  model.uvScroll = 1;
  EXPECT_EXIT(model.DrawOpaque(nullptr), testing::ExitedWithCode(1), "");
}

}  // namespace
