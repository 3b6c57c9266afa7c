// The scenery on screen through the graphics engine: a banner cloth over its
// rectangle with a free edge that moves, and the open sea filling the lower
// screen with its water while its rows move.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <cstdlib>
#include <vector>

#include "effects/CTEffectModel.h"
#include "effects/scenery/CTCloth.h"
#include "effects/scenery/CTEffectWater.h"
#include "particles/CTSpriteParticle.h"
#include "platform/ge/GeImage.h"
#include "tests/common/ProcessTempDir.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/ObjModel.h"
#include "tests/effects/SeededRandom.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/import/Import.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgTexCache.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace etest2 {
namespace {

constexpr uint32_t kBlack = 0xFF000000;

// Red with a blue stripe every fourth row.
uint32_t Stripes(int32_t, int32_t y) { return (y & 3) == 0 ? 0xFFFF2020u : 0xFF2020FFu; }

class SceneryPictures : public ptest::FrameCameraEye<Effects> {
 protected:
  void SetUp() override {
    FrameCameraEye::SetUp();
    SeedRandomFor(9);
  }
  // A particle manager whose effect set `set` is the named w x h picture.
  void Pictures(int32_t set, const char* name, uint16_t w, uint16_t h, uint32_t (*texel)(int32_t, int32_t)) {
    CMParticleMng::Destroy();
    particles = MakeWithPicture(name, w, h, texel, kEffectTextureBase + set, 512);
  }
  static drawtest::RegionProbe Around(drawtest::Frame& frame, VtgVector at, int r = 2) {
    float x = -100, y = -100;
    EXPECT_TRUE(frame.WorldToPixel(at, &x, &y));
    return drawtest::ProbeRegion(int(x) - r, int(y) - r, int(x) + r + 1, int(y) + r + 1);
  }
  std::vector<uint8_t> Shot(getest::Guest& mem, std::vector<drawtest::RegionProbe>* probes,
                            const std::vector<VtgVector>& at, int32_t pass = 0) {
    drawtest::Frame frame{mem};
    particles->Draw3D(frame.packet, pass);
    const ge::Image image = frame.Render(kBlack);
    for (const VtgVector& p : at) probes->push_back(Around(frame, p));
    return image.rgba;
  }
};

TEST_F(SceneryPictures, ABannerCoversItsRectangleAndItsFreeEdgeMoves) {
  getest::Guest mem;
  Pictures(13, "shn_hatac_01a", 64, 32, nullptr);
  CTCloth cloth(13);
  ASSERT_NE(cloth.sprite, nullptr);
  // The pole at x = -32: the banner spans -32..32 and -16..16 at z 150.
  cloth.sprite->m_vPosition = {-32.0f, 0.0f, 150.0f, 1.0f};
  const std::vector<VtgVector> at = {{-24, 0, 150, 1}, {0, 0, 150, 1},   {24, 0, 150, 1},
                                     {0, -24, 150, 1}, {-44, 0, 150, 1}, {0, 24, 150, 1}};
  std::vector<drawtest::RegionProbe> rest;
  const std::vector<uint8_t> before = Shot(mem, &rest, at);
  for (int i = 0; i < 3; ++i) EXPECT_GT(rest[size_t(i)].mean[0], 100.0f) << "inside, probe " << i;
  for (int i = 3; i < 6; ++i) EXPECT_EQ(rest[size_t(i)].max[0], 0) << "outside, probe " << i;
  for (int f = 0; f < 20; ++f) cloth.Update();
  std::vector<drawtest::RegionProbe> later;
  const std::vector<uint8_t> after = Shot(mem, &later, {{-31, 0, 150, 1}});
  EXPECT_GT(later[0].mean[0], 100.0f) << "the pole edge stays";
  // Count the changed pixels in the pole's and the free edge's columns.
  float px = 0, py = 0;
  drawtest::Frame probe{mem};
  ASSERT_TRUE(probe.WorldToPixel({-32, 0, 150, 1}, &px, &py));
  float fx = 0;
  ASSERT_TRUE(probe.WorldToPixel({32, 0, 150, 1}, &fx, &py));
  int poleChanged = 0, edgeChanged = 0;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x) {
      const size_t i = (size_t(y) * 480 + size_t(x)) * 4;
      if (before[i] == after[i]) continue;
      if (std::abs(x - int(px)) <= 2) ++poleChanged;
      if (x > int(px + 0.75f * (fx - px))) ++edgeChanged;
    }
  EXPECT_LT(poleChanged * 10, edgeChanged) << "the pole's column barely changes";
  EXPECT_GT(edgeChanged, 20) << "the free edge moved";
}

TEST_F(SceneryPictures, TheOpenSeaFillsTheLowerScreenAndItsRowsMove) {
  getest::Guest mem;
  Pictures(108, "sea_00", 32, 32, Stripes);
  // Below and ahead of the eye, so the whole sea is in front of it.
  CTEffectSea sea(VtgVector{0.0f, 66.0f, 1580.0f, 18.0f});
  CTSpriteParticle* s = sea.GetSurface();
  ASSERT_NE(s, nullptr);
  // The engine tessellates on the game heap here, and a 16-fold patch's
  // triangles do not fit beside the test's: a coarser patch, the same sea.
  s->m_nPatchDivide[0] = s->m_nPatchDivide[1] = 4;
  auto shot = [&] {
    drawtest::Frame frame{mem};
    // The late pass draws in the field's fog: here one that starts far away.
    VtgFogDesc fog;
    VtgFog__InitDesc(&fog);
    fog.distance0 = 60000.0f, fog.distance1 = 65000.0f, fog.amount1 = 1.0f;
    VtgPacket__SetFog(frame.packet, VtgFog__Create(frame.ctx, &fog));
    particles->Draw3D(frame.packet, 3);
    return frame.Render(kBlack).rgba;
  };
  sea.Update();
  const std::vector<uint8_t> before = shot();
  const drawtest::RegionProbe lower = drawtest::ProbeRegion(0, 220, 480, 272);
  const drawtest::RegionProbe upper = drawtest::ProbeRegion(0, 0, 480, 120);
  EXPECT_GT(lower.mean[0] + lower.mean[2], 15.0f) << "the water below";
  // The picture's red and blue rows, their green low: a white picture would
  // give the sea's own green.
  EXPECT_GT(lower.mean[0], 1.8f * lower.mean[1]) << "the stripes' red texels";
  EXPECT_GT(lower.mean[2], 1.8f * lower.mean[1]) << "the stripes' blue texels";
  EXPECT_EQ(upper.max[0] + upper.max[1] + upper.max[2], 0) << "nothing above the horizon";
  // Half a bob: the surface rises by 4.
  for (int f = 0; f < 1000; ++f) sea.Update();
  const std::vector<uint8_t> after = shot();
  int changed = 0;
  for (size_t y = 220; y < 272; ++y)
    for (size_t x = 0; x < 480; ++x) changed += before[(y * 480 + x) * 4 + 1] != after[(y * 480 + x) * 4 + 1];
  EXPECT_GT(changed, 200) << "the probed rows change as the sea bobs and drifts";
}

// A 40 x 40 square facing the eye at z 100, its picture 32 texels tall in
// stripes of 4 red and 4 blue rows, imported with its texture offset free.
struct StripedRiver {
  StripedRiver() {
    const std::string dir = ProcessTempDir("vosk-river");
    std::filesystem::create_directories(dir);
    ge::Image tex;
    tex.width = 4, tex.height = 32;
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 4; ++x) {
        const uint8_t px[4] = {uint8_t((y & 7) < 4 ? 255 : 0), 0, uint8_t((y & 7) < 4 ? 0 : 255), 255};
        tex.rgba.insert(tex.rgba.end(), px, px + 4);
      }
    std::string error;
    EXPECT_TRUE(ge::WritePng(dir + "/stripes.png", tex, &error)) << error;
    std::ofstream(dir + "/r.mtl") << "newmtl Water\nKd 1 1 1\nmap_Kd stripes.png\n";
    std::ofstream(dir + "/r.obj") << "mtllib r.mtl\no River\nv -20 -20 100\nv 20 -20 100\nv 20 20 100\nv -20 20 100\n"
                                     "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl Water\nf 1/1 2/2 3/3 4/4\nf 4/4 3/3 2/2 1/1\n";
    std::vector<uint8_t> bytes;
    std::vector<importer::Picture> pictures;
    EXPECT_TRUE(etest2::ImportObjModel(dir + "/r.obj", &bytes, &pictures, &error, true)) << error;
    model = std::make_unique<GuestCopy>(bytes);
    file = model->As<VtgModelFile>();
    EXPECT_EQ(VtgModelFile__SetRelocation(file, model->size, 1), 0);
    EXPECT_EQ(pictures.size(), 1u);
    picture = std::make_unique<GuestCopy>(pictures.at(0).gim);
    table = static_cast<VtgTextureEntry*>(guest::ReserveRam(sizeof(VtgTextureEntry), 16, "river table"));
    *table = VtgTextureEntry{};
    texture = static_cast<VtgTexture*>(guest::ReserveRam(sizeof(VtgTexture), 16, "river texture"));
    VtgTexture__Init(texture);
    EXPECT_EQ(VtgTexture__InitFromGim(texture, picture->p, picture->size, 0), 0u);
    table->owner = VtgModelFile__GetHeader(file)->textureNames.get()[0].addr;
    table->texture = texture;
    VtgModelFile__BindTextures(file, table, 1);
  }
  std::unique_ptr<GuestCopy> model, picture;
  VtgModelFile* file = nullptr;
  VtgTextureEntry* table = nullptr;
  VtgTexture* texture = nullptr;
};

// The rows of the screen's middle column more red than blue (the square is
// lit dimly from the side).
std::vector<bool> RedRows(const ge::Image& image) {
  std::vector<bool> red;
  for (uint32_t y = 0; y < 272; ++y) {
    const uint8_t* p = &image.rgba[(y * 480 + 240) * 4];
    red.push_back(p[0] > p[2] + 4);
  }
  return red;
}

TEST_F(SceneryPictures, ARiversStripesMoveOnScreenByTheScrollStep) {
  getest::Guest mem;
  StripedRiver river;
  auto model = std::make_unique<CTEffectModel>(river.file);
  // The model bound itself to the registry; the river's own table stands in
  // for it, as the frame's is.
  VtgModelFile__BindTextures(river.file, river.table, 1);
  model->uvScroll = 1;
  auto shot = [&] {
    drawtest::Frame frame{mem};
    VtgContext__SetTextureTable(frame.ctx, river.table, 1);
    model->DrawOpaque(frame.packet);
    return RedRows(frame.Render(kBlack));
  };
  model->scrollV = 0.25f;
  const std::vector<bool> before = shot();
  int reds = 0;
  for (int y = 60; y < 210; ++y) reds += before[size_t(y)];
  ASSERT_GT(reds, 40) << "the stripes show";
  ASSERT_LT(reds, 110);
  // One texel of the 32 a step: the square is 200 pixels tall, so 6.25.
  model->scrollV += 1.0f / 32.0f;
  const std::vector<bool> after = shot();
  int best = 99, bestMiss = 1 << 20;
  for (int shift = -12; shift <= 12; ++shift) {
    int miss = 0;
    for (int y = 80; y < 190; ++y) miss += before[size_t(y)] != after[size_t(y + shift)];
    if (miss < bestMiss) bestMiss = miss, best = shift;
  }
  EXPECT_EQ(std::abs(best) >= 5 && std::abs(best) <= 7, true) << "moved by " << best;
  EXPECT_LT(bestMiss, 8);
}

}  // namespace
}  // namespace etest2
