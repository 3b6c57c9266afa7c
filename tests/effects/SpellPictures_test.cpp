// The spells on screen through the graphics engine: the gold spell's spiral
// band round the caster, the water spell's drop trails and splashes, and the
// earth spell's two full-screen pictures until their fade is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/spells/CTEffectMagicEarth.h"
#include "effects/spells/CTEffectMagicWater.h"
#include "tests/effects/SeededRandom.h"
#include "tests/effects/SpellFixture.h"
#include "tests/vtg/VtgDrawFixture.h"

namespace {

constexpr uint32_t kGrey = 0xFF404040;
constexpr uint8_t kGreyLevel = 0x40;

class SpellPictures : public ptest::FrameCameraEye<stest::Spells> {
 protected:
  // Every effect texture set one picture of 64 x 64 (the registry's first):
  // white, or the texels given. Then a fresh manager and a seeded draw.
  void Pictures(const char* name, uint32_t (*texel)(int32_t, int32_t) = nullptr) {
    CMParticleMng::Destroy();
    const uint32_t slot = AddTexture(name, 64, 64, texel);
    const std::vector<const char*> names(size_t(kEffectTextureBase) + 221, name);
    particles = Make(1024, Names(names), int32_t(names.size()));
    for (int32_t id = 0; id < int32_t(names.size()); ++id) particles->SetTextureEntry(nullptr, 3, id, slot);
    Restart();
    etest2::SeedRandomFor(69);
  }
  CTEffect* CastAt(int32_t kind, VtgVector at) {
    VtgMath__MtxIdentity(&owner);
    owner.col[3] = at;
    spell = mng->CreateEffectEx(kind, &owner, nullptr);
    EXPECT_NE(spell, nullptr);
    return spell;
  }
  // The frame draws from the registry the pictures are in.
  static void UsePictures(drawtest::Frame& frame) {
    CMTextureMng* reg = CMTextureMng::Get();
    VtgContext__SetTextureTable(frame.ctx, reg->GetEntry(0), reg->GetCount());
  }
};

// Pixels of the last frame that differ from the background.
struct Changed {
  int count = 0, top = 272, bottom = -1;
  float meanX = 0;
};
Changed ChangedPixels() {
  Changed c;
  double sumX = 0;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x) {
      if ((getest::Pixel(x, y) & 0xFFFFFF) == (kGrey & 0xFFFFFF)) continue;
      ++c.count, sumX += x;
      c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
    }
  if (c.count) c.meanX = float(sumX / c.count);
  return c;
}

TEST_F(SpellPictures, GoldLevel1BandWindsUpFromTheCasterBetweenItsRows) {
  Pictures("white");
  const VtgVector at{0, 50, 300, 1};
  CastAt(44, at);
  Run(41);  // frame 40: the strip made on 30 has faded in whole
  getest::Guest mem;
  drawtest::Frame frame{mem};
  UsePictures(frame);
  particles->Draw3D(frame.packet, 0);
  frame.Render(kGrey);
  // The short band rises 0.83 of its scale (105 by now) from five units
  // below the caster, and reaches 0.4 of it sideways with its sway.
  float x0, bottom, x1, top, cx, cy;
  ASSERT_TRUE(frame.WorldToPixel({0, at.y + 5 + 1, at.z - 42, 1}, &x0, &bottom));
  ASSERT_TRUE(frame.WorldToPixel({0, at.y + 5 - 0.83f * 105 - 1, at.z - 42, 1}, &x1, &top));
  ASSERT_TRUE(frame.WorldToPixel(at, &cx, &cy));
  const Changed c = ChangedPixels();
  EXPECT_GT(c.count, 2000);
  EXPECT_GE(c.top, int(top));
  EXPECT_LE(c.bottom, int(bottom) + 1);
  EXPECT_NEAR(c.meanX, cx, 30.0f) << "round the caster";
  // Bright where it is whole: near its foot, additive on the grey.
  int bright = 0;
  for (int y = int(cy); y < int(bottom); ++y)
    for (int x = int(cx) - 60; x < int(cx) + 60; ++x) bright += (getest::Pixel(x, y) & 0xFF) > kGreyLevel + 60;
  EXPECT_GT(bright, 50);
  // Toward its top the band has faded along its length.
  EXPECT_LT(int(drawtest::ProbeRegion(0, int(top), 480, int(top) + 10).max[0]), 0xFF);
}

TEST_F(SpellPictures, WaterLevel2TrailsFollowTheDropsArcsAndSplashesBrightenThenFade) {
  Pictures("white");
  spellField.ground = true;
  spellField.groundY = 30.0f;
  auto* water = static_cast<CTEffectMagicWater*>(CastAt(39, {0, 20, 200, 1}));
  // Each drop's place frame by frame: its arc.
  std::vector<std::vector<VtgVector>> arcs(CTEffectMagicWater::kDrops);
  auto step = [&] {
    Run(1);
    for (int i = 0; i < CTEffectMagicWater::kDrops; ++i)
      if (CTParticleBase* d = water->Drop(i); d && water->DropTimer(i) < 1000) arcs[size_t(i)].push_back(d->m_vPosition);
  };
  for (int f = 0; f < 31 + 70; ++f) step();  // frame 70: ten drops in the air
  getest::Guest mem;
  {
    drawtest::Frame frame{mem};
    UsePictures(frame);
    particles->Draw3D(frame.packet, 0);
    frame.Render(kGrey);
    int drops = 0;
    for (int i = 0; i < CTEffectMagicWater::kDrops; ++i) {
      const auto& arc = arcs[size_t(i)];
      if (arc.size() < 4) continue;
      ++drops;
      // The trail runs back along the arc: a point three frames back is blue.
      float x, y;
      ASSERT_TRUE(frame.WorldToPixel(arc[arc.size() - 3], &x, &y));
      const drawtest::RegionProbe on = drawtest::ProbeRegion(int(x) - 1, int(y) - 1, int(x) + 2, int(y) + 2);
      EXPECT_GT(int(on.max[2]), int(on.max[0]) + 4) << i;
    }
    EXPECT_GE(drops, 5);
    // Above the highest arc and below the ground nothing is drawn.
    float x, rise, ground;
    ASSERT_TRUE(frame.WorldToPixel({0, 20 - 40, 150, 1}, &x, &rise));
    ASSERT_TRUE(frame.WorldToPixel({0, 30 + 4, 150, 1}, &x, &ground));
    const Changed c = ChangedPixels();
    EXPECT_GT(c.top, int(rise));
    EXPECT_LT(c.bottom, int(ground));
  }
  // The first drop to land: its splash at the ground under it.
  int landed = -1;
  for (int f = 0; f < 40 && landed < 0; ++f) {
    step();
    for (int i = 0; i < CTEffectMagicWater::kDrops && landed < 0; ++i)
      if (water->Splash(i)) landed = i;
  }
  ASSERT_GE(landed, 0);
  const VtgVector spot = water->Splash(landed)->m_vPosition;
  std::vector<float> levels;
  for (int k = 0; k < 14; ++k) {
    drawtest::Frame frame{mem};
    UsePictures(frame);
    particles->Draw3D(frame.packet, 0);
    frame.Render(kGrey);
    float x, y;
    ASSERT_TRUE(frame.WorldToPixel(spot, &x, &y));
    levels.push_back(drawtest::ProbeRegion(int(x) - 1, int(y) - 1, int(x) + 2, int(y) + 2).mean[2]);
    step();
  }
  EXPECT_GT(levels[0], kGreyLevel + 4.0f) << "lit as it lands";
  EXPECT_GT(levels[6], levels[0]) << "brightening";
  EXPECT_LT(levels[13], levels[6]) << "fading";
  step();
  EXPECT_EQ(water->Splash(landed), nullptr) << "gone fifteen frames on";
}

TEST_F(SpellPictures, EarthLevel2PicturesCoverTheCentreUntilTheirFadeEnds) {
  // A disc of red in green: the pictures turn about their centres.
  Pictures("earth", [](int32_t x, int32_t y) {
    return std::hypot(float(x - 32), float(y - 32)) < 12.0f ? 0xFF0000FFu : 0xFF00FF00u;
  });
  CastAt(48, {0, 20, 200, 1});
  Run(31 + 60);
  getest::Guest mem;
  {
    drawtest::Frame frame{mem};
    UsePictures(frame);
    particles->Draw2D(frame.packet, 0);
    frame.Render(kGrey);
    const drawtest::RegionProbe centre = drawtest::ProbeRegion(236, 132, 244, 140);
    EXPECT_GT(centre.mean[0], kGreyLevel + 100.0f);
    EXPECT_NEAR(centre.mean[1], kGreyLevel, 2.0f);
    for (const auto& [x, y] : {std::pair{240 + 24, 136}, std::pair{240 - 24, 136}, std::pair{240, 136 + 24}}) {
      const drawtest::RegionProbe ring = drawtest::ProbeRegion(x - 2, y - 2, x + 2, y + 2);
      EXPECT_GT(ring.mean[1], kGreyLevel + 100.0f) << x << "," << y;
      EXPECT_NEAR(ring.mean[0], kGreyLevel, 2.0f) << x << "," << y;
    }
    // Turned by 0.12 and -0.17 radians: their corners reach past the
    // square's edge (32 below the centre), no further than its corners.
    const Changed c = ChangedPixels();
    EXPECT_GE(c.bottom, 136 + 35);
    EXPECT_LE(c.bottom, 136 + 46);
    EXPECT_EQ(int(drawtest::ProbeRegion(0, 0, 480, 80).max[1]), int(kGreyLevel));
  }
  Run(60);  // frame 120: shrunk, faded and let go
  drawtest::Frame frame{mem};
  UsePictures(frame);
  particles->Draw2D(frame.packet, 0);
  frame.Render(kGrey);
  EXPECT_EQ(ChangedPixels().count, 0);
}

}  // namespace
