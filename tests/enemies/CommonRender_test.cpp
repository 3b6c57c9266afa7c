// The sample disc's kke and kmo drawn through the graphics engine: two kke
// side by side show the colour table of the one made last, on both bodies;
// three kmo share two texture pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTParticleSpawn.h"
#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyState.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMEnemyWorld.h"
#include "platform/ge/GeImage.h"
#include "rules/CTCharStatus.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/FreshTextures.h"
#include "tests/common/SamplePack.h"
#include "tests/enemies/RenderWorld.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tools/writers/PackageWriter.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgPicture.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

using namespace enemies;

using World = enemies_test::RenderWorld;
using enemies_test::Tint;
using enemies_test::TintOf;

// Colour tables of one colour each, as 768 bytes of (r, g, b).
std::vector<uint8_t> Flat(uint8_t r, uint8_t g, uint8_t b) {
  // All 256 entries are the same, so whichever index a texel holds, the drawn tint tells which
  // table was applied.
  std::vector<uint8_t> t;
  for (int i = 0; i < 256; ++i) t.insert(t.end(), {r, g, b});
  return t;
}

// Figures, motions and pictures come from sample packs, while the colour tables are made here in
// plain red, green and blue. A test makes enemies, Render applies their colours in list order and
// draws them, and the pixels show whose table won.
class KkeRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the packs
    // and models without checking them again.
    ASSERT_TRUE(figure.package);
    ASSERT_TRUE(motions.package);
    ASSERT_TRUE(pictures.package);
    model = static_cast<VtgModelFile*>(figure.Find("kke_00_00.vtr"));
    ASSERT_NE(model, nullptr);
    kmoModel = static_cast<VtgModelFile*>(kmoFigure.Find("kmo_00_00.vtr"));
    ASSERT_NE(kmoModel, nullptr);
    // Both parts of a colour get the same table, so the whole body has one tint. Colour 0 is red
    // for both figures, kke 3 and kmo 4 are blue, and kmo 2 is green.
    const std::vector<writers::PackageEntry> acts = {
        {0, "kke_00_00.act", Flat(230, 20, 20), {}}, {0, "kke_00_01.act", Flat(230, 20, 20), {}},
        {0, "kke_03_00.act", Flat(20, 20, 230), {}}, {0, "kke_03_01.act", Flat(20, 20, 230), {}},
        {0, "kmo_00_00.act", Flat(230, 20, 20), {}}, {0, "kmo_00_01.act", Flat(230, 20, 20), {}},
        {0, "kmo_02_00.act", Flat(20, 230, 20), {}}, {0, "kmo_02_01.act", Flat(20, 230, 20), {}},
        {0, "kmo_04_00.act", Flat(20, 20, 230), {}}, {0, "kmo_04_01.act", Flat(20, 20, 230), {}}};
    const std::vector<uint8_t> bytes = writers::WritePackage(acts);
    actData.reset(new uint8_t[bytes.size()]);
    std::memcpy(actData.get(), bytes.data(), bytes.size());
    // The package is built over the bytes in actData. That member is declared before tables and so
    // is destroyed after it.
    tables = std::make_unique<CMPackage>(actData.get(), uint32_t(bytes.size()), nullptr, 1);
    world.chain = tables.get();
    BindEnemyWorld(&world);
    ResetEnemyState();
  }
  void TearDown() override { BindEnemyWorld(nullptr); }

  std::unique_ptr<CTCommonEnemy> Make(float x, uint8_t colour, bool kmo = false) {
    // A kmo differs here only in its model and sub-type; it moves with the kke motions.
    auto e = std::make_unique<CTCommonEnemy>(kmo ? kmoModel : model, motions.package.get(), "kke", 1);
    if (kmo) e->m_nSubType = 1;
    e->position = {x, 0, 0, 0};
    e->SetScale(0.1f, 0.1f, 0.1f);
    e->alpha = 1.0f, e->distanceFade = 0;
    e->m_nColour = colour;
    // One update gives the figure a pose to draw. Alpha is set again afterwards so that the body
    // is drawn opaque whatever the update left there.
    e->Update();
    e->alpha = 1.0f;
    return e;
  }

  // One frame of the enemies, the eye 60 in front of them, with the kke
  // pictures loaded and the enemies' colour steps run in the order given.
  ge::Image Render(const std::vector<CTCommonEnemy*>& list) {
    // The first callback sets the colours and the second draws. All colour steps are done before
    // any body is drawn, which is why a later enemy's table can show on an earlier one.
    return enemies_test::RenderWithPictures(
        mem, {pictures.package.get(), kmoPictures.package.get()}, {model, kmoModel}, {0, -8, 60, 1}, {0, 0, -1, 0},
        [&] {
          // Each render starts from loaded pictures, so a colour remembered from an earlier render
          // must not count as already written.
          ResetEnemyColourCache();
          for (CTCommonEnemy* e : list) {
            if (e->m_nSubType == 1)
              e->ApplyKmoColour();
            else
              e->ApplyKkeColour();
          }
        },
        [&](VtgPacket* packet) {
          for (CTCommonEnemy* e : list) e->DrawOpaque(packet);
        });
  }

  const testutil::SamplePack figure{VOSK_SAMPLE_FILES, "char/kke.lzs"};
  const testutil::SamplePack motions{VOSK_SAMPLE_FILES, "char/kke_mpac.lzs"};
  const testutil::SamplePack pictures{VOSK_SAMPLE_FILES, "char/kke_tex.lzs"};
  const testutil::SamplePack kmoFigure{VOSK_SAMPLE_FILES, "char/kmo.lzs"};
  const testutil::SamplePack kmoPictures{VOSK_SAMPLE_FILES, "char/kmo_tex.lzs"};
  VtgModelFile* model = nullptr;
  VtgModelFile* kmoModel = nullptr;
  std::unique_ptr<uint8_t[]> actData;
  std::unique_ptr<CMPackage> tables;
  World world;
  getest::Guest mem;
};

TEST_F(KkeRender, BothBodiesShowTheColourOfTheNewerKke) {
  auto first = Make(-5.0f, 0);
  const ge::Image alone = Render({first.get()});
  // The first kke is drawn alone as a control: it proves that colour 0 shows as red, so the blue
  // seen later comes from the second one.
  const Tint red = TintOf(alone, 0, 480);
  ASSERT_GT(red.drawn, 50u) << "the kke is drawn";
  EXPECT_GT(red.red, 2 * red.blue) << "the first colour is red";
  auto second = Make(5.0f, 3);
  const ge::Image both = Render({first.get(), second.get()});
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) ge::WritePng(std::string(dir) + "/kke.png", both, nullptr);
  // The two bodies stand 5 to either side of the centre, so each half of the 480 columns holds
  // one. Both halves must be blue, which makes it unimportant which body is on which side.
  for (const Tint& t : {TintOf(both, 0, 240), TintOf(both, 240, 480)}) {
    ASSERT_GT(t.drawn, 50u);
    // The table has 230 against 20, a ratio of 11.5, so asking for twice as much leaves ample room
    // for shading.
    EXPECT_GT(t.blue, 2 * t.red) << "a body keeps the older colour";
  }
}

TEST_F(KkeRender, ThreeKmoColoursDrawThroughTwoTexturePairs) {
  // On screen from the left: the first (colour 0), the second (2), the third (4).
  auto a = Make(14.0f, 0, true);
  auto b = Make(0.0f, 2, true);
  auto c = Make(-14.0f, 4, true);
  // The colours are applied in the order a, b, c. The first takes pair 0, the second pair 1, and
  // the third goes back to pair 0, where its blue replaces the first one's red.
  const ge::Image shot = Render({a.get(), b.get(), c.get()});
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) ge::WritePng(std::string(dir) + "/kmo.png", shot, nullptr);
  EXPECT_EQ(a->m_nTexturePair, 0);
  EXPECT_EQ(b->m_nTexturePair, 1);
  EXPECT_EQ(c->m_nTexturePair, 0);
  struct Probe {
    uint32_t x0, x1;
    int channel;  // the one that must lead: 1 green, 2 blue
  };
  // Each probe covers a third of the screen, 160 columns. The left third expects blue although its
  // kmo was made with red, because it shares pair 0 with the third.
  for (const Probe& p : {Probe{0, 160, 2}, Probe{160, 320, 1}, Probe{320, 480, 2}}) {
    uint64_t sum[3] = {}, drawn = 0;
    for (uint32_t y = 0; y < 272; ++y)
      for (uint32_t x = p.x0; x < p.x1; ++x) {
        const uint8_t* px = &shot.rgba[(y * 480 + x) * 4];
        // Pixels of exactly this colour count as background and stay out of both the sums and the
        // count.
        if (px[0] == 0x20 && px[1] == 0x20 && px[2] == 0x30) continue;
        for (int k = 0; k < 3; ++k) sum[k] += px[k];
        ++drawn;
      }
    ASSERT_GT(drawn, 50u) << "columns " << p.x0;
    for (int k = 0; k < 3; ++k) {
      if (k == p.channel) continue;
      EXPECT_GT(sum[p.channel], 2 * sum[k]) << "columns " << p.x0 << " channel " << k;
    }
  }
}

std::vector<actors::CTParticleRequest>& Grains() {
  static std::vector<actors::CTParticleRequest> made;
  return made;
}
bool RecordGrain(const actors::CTParticleRequest& r) {
  // Only requests of kind 96 are kept; the others are accepted without being recorded, so they
  // cannot upset the count of three a frame.
  if (r.kind == 96) Grains().push_back(r);
  return true;
}

TEST_F(KkeRender, ADefeatedSwordCarrierCrumblesIntoGrainsAroundItsNodes) {
  auto e = Make(0.0f, 0);
  e->m_bSwordFlag = 1;
  // The defeat is set by hand: no health left and the alive flag cleared, so PreState can be
  // called at once without playing a fight.
  e->status->hp = 0;
  e->status->flags &= ~kStatusAlive;
  e->alpha = 0.45f;
  actors::SetParticleSpawner(RecordGrain);
  Grains().clear();
  const uint32_t nodes = VtgModelFile__GetNodeCount(model);
  float glow = e->fadeGlow;
  int frames = 0;
  // Each frame must raise the glow and add three grains until the glow reaches 1.7. The frame that
  // reaches it leaves before the grain count is checked, and the limit of 400 stops a glow that
  // never gets there.
  for (; frames < 400; ++frames) {
    const size_t before = Grains().size();
    e->PreState(e->rec);
    e->alpha = 0.45f;  // the lying state's fade, held
    EXPECT_GT(e->fadeGlow, glow);
    glow = e->fadeGlow;
    if (glow >= 1.7f) break;
    ASSERT_EQ(Grains().size() - before, 3u) << "frame " << frames;
  }
  EXPECT_GT(frames, 10);
  // Every grain starts within 1.5 of a node of the figure: (+-1, -0.5, +-1) at most.
  for (const auto& g : Grains()) {
    float best = 1e9f;
    for (uint32_t n = 0; n < nodes; ++n) {
      VtgMatrix m;
      // The node matrix is relative to the figure, so the figure's world matrix is applied first;
      // column 3 of the product is the node's place in the world. Measuring after the loop relies
      // on the figure keeping its pose while only PreState runs.
      VtgMath__MtxMul(&m, &e->world, &e->motion.worldMatrices[n]);
      const float dx = g.position.x - m.col[3].x, dy = g.position.y - m.col[3].y, dz = g.position.z - m.col[3].z;
      best = std::min(best, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    // The farthest corner, (1, -0.5, 1), is sqrt(2.25) = 1.5 away; the extra 0.01 is for rounding.
    ASSERT_LE(best, 1.51f);
  }
  const size_t done = Grains().size();
  e->PreState(e->rec);
  EXPECT_EQ(Grains().size(), done) << "grains after the glow is up";
  EXPECT_LE(e->fadeGlow, 2.0f);
  actors::SetParticleSpawner(nullptr);
}

}  // namespace

#endif
