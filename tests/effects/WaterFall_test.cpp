// The waterfalls: each model's layer flows at its own speed, and map 24's
// geysers erupt only on screen, from a shown map part, big with flag 384.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/CTEffectModel.h"
#include "effects/scenery/CTEffectWaterFall.h"
#include "graphics/CMPackage.h"
#include "iface/CMEventFlags.h"
#include "tests/common/EventFlagsDouble.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/ScrollModels.h"
#include "tests/effects/SeededRandom.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace etest2 {
namespace {

// Runs the waterfall effect for several maps on small written models and reads back the scroll
// offsets, the material bytes and the effects it adds to the manager. The flags double answers yes
// for one number at a time, which lets the geyser test switch the big eruption on halfway through.
// The fixture binds that double and seeds the random numbers before a test, and unbinds it
// afterwards. Materials are settled when the effect is built, while flow and eruptions need its
// Update.
struct Flags final : CMEventFlagsDouble {
  bool Test(int32_t n) override { return n == on; }
  // At -1 no ordinary flag number matches, so all flags read as clear until a test sets one.
  int32_t on = -1;
};

struct Models : ScrollModels {
  explicit Models(const std::vector<std::string>& names) : ScrollModels(names, "fall") {}
};

class WaterFall : public Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    SeedRandomFor(66);
    BindEventFlags(&flags);
  }
  void TearDown() override {
    // The double is a member of the fixture, so the global binding has to be withdrawn before it
    // is destroyed.
    BindEventFlags(nullptr);
    Effects::TearDown();
  }
  // The kinds made since the last call.
  std::vector<int32_t> Made(size_t* seen) {
    // Reads the manager's list from the remembered count onwards: with 1 seen and 3 present, it
    // returns the kinds at 1 and 2. This holds as long as new effects are appended and none leave
    // between calls.
    std::vector<int32_t> kinds;
    for (size_t i = *seen; i < mng->CountEffects(); ++i) kinds.push_back(mng->EffectAt(i)->GetKind());
    *seen = mng->CountEffects();
    return kinds;
  }
  Flags flags;
};

TEST_F(WaterFall, EachLayerFlowsAtItsOwnSpeed) {
  Models m({"tsm_Ataki.vtr", "tsm_Btaki.vtr", "tsm_Ctaki.vtr"});
  Start()->SetPackage(m.package.get());
  WithWorld();
  CTEffectWaterFall fall(6);
  EXPECT_EQ(fall.GetKind(), 66);
  EXPECT_EQ(mng->CountModels(2), 3u) << "map 6's falls are the field's";
  // Offset per update; after three updates the first layer stands at -0.048.
  const float want[3] = {-0.016f, 0.02f, -0.02f};
  for (int f = 1; f <= 3; ++f) {
    fall.Update();
    for (int k = 0; k < 3; ++k) {
      ASSERT_NE(fall.GetModel(k), nullptr);
      EXPECT_EQ(fall.GetModel(k)->uvScroll, 1);
      EXPECT_NEAR(fall.GetModel(k)->scrollV, want[k] * float(f), 1e-6f) << k;
      EXPECT_EQ(fall.GetModel(k)->scrollU, 0.0f);
    }
  }
  mng->Pause();
  fall.Update();
  EXPECT_NEAR(fall.GetModel(1)->scrollV, 0.06f, 1e-6f) << "paused, the water stands";
}

TEST_F(WaterFall, FallsTakeTheirMaterialsAndLoseTheAlphaTest) {
  Models m({"se1_takix.vtr", "nw3_taki1.vtr", "nw3_taki2.vtr", "nw3_taki3.vtr", "nw3_taki4.vtr", "nw3_taki5.vtr",
            "ne1_Ataki.vtr"});
  Start()->SetPackage(m.package.get());
  // Looks up the layer in the package itself, because the effect changes the loaded file's
  // material.
  auto layerOf = [&](const char* name) {
    auto* f = static_cast<VtgModelFile*>(CMPackage::FindData(m.package.get(), name));
    return VtgChunk__GetData(VtgMaterial__GetLayer(VtgChunk__GetListItem(&f->root, 0, 0), 0));
  };
  uint32_t loaded;
  // Taken before a waterfall is built, as the value an unblended fall must keep. The copy avoids
  // reading a 32-bit number through a byte pointer.
  std::memcpy(&loaded, layerOf("ne1_Ataki.vtr") + kVtgLayerBlendPreset, 4);
  // A non-zero start value, so that a 0 found later shows that the effect cleared it.
  for (const char* n : {"se1_takix.vtr", "nw3_taki2.vtr", "ne1_Ataki.vtr"}) layerOf(n)[kVtgLayerAlphaTest] = 3;
  const struct {
    uint8_t map;
    const char* model;
    bool blended;
  } cases[] = {{5, "se1_takix.vtr", true}, {24, "nw3_taki2.vtr", true}, {3, "ne1_Ataki.vtr", false}};
  for (const auto& c : cases) {
    CTEffectWaterFall fall(c.map);
    const uint8_t* l = layerOf(c.model);
    uint32_t mode;
    std::memcpy(&mode, l + kVtgLayerBlendPreset, 4);
    EXPECT_EQ(mode, c.blended ? 17u : loaded) << int(c.map);
    EXPECT_EQ(l[kVtgLayerWriteMask], c.blended ? 24 : 0) << int(c.map);
    EXPECT_EQ(l[kVtgLayerAlphaTest], 0) << int(c.map);
  }
}

TEST_F(WaterFall, AMapWithoutFallsMakesNothing) {
  Models m({"tsm_Ataki.vtr"});
  Start()->SetPackage(m.package.get());
  CTEffectWaterFall fall(7);
  EXPECT_EQ(mng->CountModels(1) + mng->CountModels(2), 0u);
  EXPECT_EQ(fall.Update(), 0);
}

TEST_F(WaterFall, GeysersEruptOnScreenFromShownParts) {
  Models m({"nw3_taki1.vtr", "nw3_taki2.vtr", "nw3_taki3.vtr", "nw3_taki4.vtr", "nw3_taki5.vtr"});
  Start()->SetPackage(m.package.get());
  WithWorld();
  for (int k = 0; k < 3; ++k) {
    VtgMath__MtxIdentity(&field.geyserNodes[k]);
    field.geyserNodes[k].col[3] = {float(10 * k), 0.0f, 0.0f, 1.0f};
  }
  field.geyserNodes[1].col[3].x = 900.0f;  // off the test field's screen
  field.partShown[1] = false;              // geyser 3's part is hidden
  auto* fall = new CTEffectWaterFall(24);
  mng->AddEffect(fall, 66);
  EXPECT_EQ(fall->GetModel(1)->uvScroll, 0) << "the second fall stands still";
  // Counted after the waterfall was added, so Made does not report the waterfall itself.
  size_t seen = mng->CountEffects();
  fall->Update();
  EXPECT_TRUE(Made(&seen).empty()) << "the first check comes on the second update";
  fall->Update();
  EXPECT_EQ(Made(&seen), (std::vector<int32_t>{78})) << "only the first geyser, and small without flag 384";
  EXPECT_FALSE(mng->IsScreenEffectOn());
  const int32_t wait = fall->GetGeyserWait();
  EXPECT_GE(wait, 150);
  EXPECT_LT(wait, 300);
  // The hidden and off-screen geysers wait for the next check like the others.
  for (int f = 0; f <= wait; ++f) fall->Update();
  EXPECT_EQ(Made(&seen), (std::vector<int32_t>{78}));
  flags.on = 384;
  field.partShown[1] = true;
  // Read again, since the check has just drawn a new wait.
  const int32_t next = fall->GetGeyserWait();
  for (int f = 0; f <= next; ++f) fall->Update();
  // The flag turns one eruption into kind 79, and the part now shown adds the third geyser. The
  // second is still off screen.
  EXPECT_EQ(Made(&seen), (std::vector<int32_t>{79, 78}));
  EXPECT_TRUE(mng->IsScreenEffectOn());
  for (int f = 0; f < 6; ++f) fall->Update();
  EXPECT_FALSE(mng->IsScreenEffectOn()) << "the big eruption's screen effect lasts six frames";
}

}  // namespace
}  // namespace etest2
