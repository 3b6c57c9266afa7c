// Frame probes of two large kinds' particles through our GE: the hovering
// machine's glows take its element's colour, and the beast's footfall dust
// lands on the foot whose turn it is, where that foot meets the slope.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BulRush.h"
#include "KindFieldDouble.h"
#include "KindModelFixture.h"
#include "enemies/KindCommon.h"
#include "enemies/kinds/CTEnemyBul.h"
#include "enemies/kinds/CTEnemyKyo.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "particles/CTParticle.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "tests/common/HeldPackage.h"
#include "tests/ge/GeTestKit.h"
#include "tests/particles/ParticleFixture.h"
#include "tests/vtg/VtgDrawFixture.h"

namespace {

using enemies::CTEnemyBul;
using enemies::CTEnemyKyo;
using enemies_test::Ground;
using enemies_test::KindField;
using enemies_test::KindModel;

class KindsPicture : public ptest::Particles {
 protected:
  void SetUp() override {
    Particles::SetUp();
    eye = {0, 0, 0, 1};  // the frame's camera
    AddTexture("white", 32, 32);
    // Every texture set the two kinds draw with is plain white.
    std::vector<const char*> names(45, "absent");
    for (int set : {1, 23, 24, 36, 44}) names[size_t(set)] = "white";
    mng = Make(512, Names(names), int32_t(names.size()));
  }
  // The particles alive now, drawn over black through the frame's context;
  // the colour at each point's pixel, the brightest of a 3 x 3 patch, or -1
  // for a point out of view.
  struct Rgb {
    int c[3] = {-1, -1, -1};
    int Sum() const { return c[0] + c[1] + c[2]; }
  };
  std::vector<Rgb> Shoot(getest::Guest& mem, const std::vector<VtgVector>& points) {
    drawtest::Frame frame{mem};
    CMTextureMng* textures = CMTextureMng::Get();
    VtgContext__SetTextureTable(frame.ctx, textures->GetEntry(0), textures->GetCount());
    for (int32_t pass = 0; pass <= 4; ++pass) mng->Draw3D(frame.packet, pass);
    const ge::Image img = frame.Render(0xFF000000);
    std::vector<Rgb> out(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      float x = 0, y = 0;
      const VtgVector& p = points[i];
      if (!frame.WorldToPixel({p.x, p.y, p.z, 1}, &x, &y) || x < 1 || y < 1 || x >= float(img.width) - 1 ||
          y >= float(img.height) - 1)
        continue;
      Rgb& best = out[i];
      best.c[0] = best.c[1] = best.c[2] = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const uint8_t* c = &img.rgba[(size_t(int(y) + dy) * img.width + size_t(int(x) + dx)) * 4];
          if (c[0] + c[1] + c[2] > best.Sum()) best.c[0] = c[0], best.c[1] = c[1], best.c[2] = c[2];
        }
    }
    return out;
  }
  void KillAll() {
    for (uint8_t kind : {1, 4, 23, 39, 53, 55, 120}) KillParticlesOfKind(kind);
  }
  CMParticleMngImp* mng = nullptr;
};

TEST_F(KindsPicture, TheMachinesGlowsTakeTheirElementsColour) {
  const std::vector<std::string> nodes = {"Bip01", "Bip01 Spine", "body_leg", "body_rocket_L", "body_rocket_R"};
  struct Case {
    int element;
    float colour[3];
  } cases[] = {{0, {0.2f, 1, 1}}, {3, {1, 0.38f, 0.21f}}};
  constexpr float kAlpha = 0.3f;
  for (const Case& c : cases) {
    KindField f;
    f.hits.ground = Ground::kNone;  // it hangs where it is put
    f.player.at = {0, 0, 400, 0};
    KindModel model{"kyo_00.vtr", nodes, "kyo", 8};
    f.world.base.chain = model.package.get();
    getest::Guest mem;
    auto e = std::make_unique<CTEnemyKyo>(model.model, model.package.get(), nullptr, "kyo", 8);
    e->status->element = uint8_t(c.element);
    enemies_test::RandomScript calm(std::vector<uint32_t>(64, 99));
    e->Update();  // its first state lights the glows
    // Bring the eye 100 ahead of the camera.
    const VtgVector off{e->m_vEye.x - e->position.x, e->m_vEye.y - e->position.y, e->m_vEye.z - e->position.z, 0};
    e->position = {-off.x, -off.y, 100 - off.z, e->position.w};
    e->Update();
    mng->Update();  // the glows follow their points
    KillParticlesOfKind(4), KillParticlesOfKind(120);
    for (ParticleRef& g : e->m_aGlow) {
      CTParticleBase* p = g.Get();
      ASSERT_NE(p, nullptr) << c.element;
      p->m_vColor.w = kAlpha;  // a dim moment of the flicker: no channel saturates
    }
    const Rgb eyeAt = Shoot(mem, {e->m_vEye})[0];
    const int* rgb = eyeAt.c;
    ASSERT_GE(rgb[0], 0) << "the eye is in view";
    // The flicker doubles its colour, each channel clamped to one, before the
    // alpha scales it onto the black.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(float(rgb[k]), 255.0f * kAlpha * std::fmin(1.0f, 2.0f * c.colour[k]), 6.0f)
          << "element " << c.element << " channel " << k;
    e.reset();
    KillAll();
    mng->Update();
  }
}

// The beast's skeleton with its feet spread so the picture tells them apart:
// the hind toes 15 and 30 behind the root and 2 below its sole, the hands 15
// and 30 ahead and 2 above it, in every motion.
struct BulModel {
  BulModel() {
    const struct {
      const char* name;
      float y, z;
    } nodes[] = {{"Bip02", 0, 0},          {"Bip02 Spine1", 0, 0},  {"Bip02 Neck", 0, 0},
                 {"Bip02 Head", 0, 0},     {"Bip02 L Toe0", 2, 15}, {"Bip02 R Toe0", 2, 30},
                 {"Bip02 L Hand", -2, -15}, {"Bip02 R Hand", -2, -30}};
    writers::ModelDesc d;
    for (size_t i = 0; i < std::size(nodes); ++i)
      d.nodes.push_back({nodes[i].name, int16_t(i == 0 ? -1 : 0), writers::Translation(0, nodes[i].y, nodes[i].z), {}});
    std::vector<writers::PackageEntry> entries{{writers::kPackModel, "bul_00.vtr", writers::WriteModel(d), {}}};
    for (int m = 0; m < 13; ++m) {
      writers::EvalMotionDesc md;
      md.flags = kVtgMotionNoControls;
      md.length = 0.5f;
      for (const auto& n : nodes) {
        writers::MotionKey a, b;
        a.t = b.t = {0, n.y, n.z, 1};
        b.time = md.length;
        md.tracks.push_back({n.name, {a, b}});
      }
      char name[32];
      std::snprintf(name, sizeof name, "bul%03d.vtm", m);
      entries.push_back({writers::kPackMotion, name, writers::WriteEvalMotion(md), {}});
    }
    const std::vector<uint8_t> bytes = writers::WritePackage(entries);
    package = testutil::HoldPackage(bytes, &data);
    model = static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), "bul_00.vtr"));
  }
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  VtgModelFile* model = nullptr;
};

TEST_F(KindsPicture, DustLandsOnTheFootWhoseTurnItIsWhereItMeetsTheSlope) {
  KindField f;
  f.hits.ground = Ground::kSlope;
  BulModel model;
  getest::Guest mem;
  auto e = std::make_unique<CTEnemyBul>(model.model, model.package.get(), nullptr, "bul", 13);
  // Rushing along the slope: the feet on its uphill side stand in the ground,
  // the others above it.
  e->position = {-20, enemies_test::GroundY(Ground::kSlope, -20), 160, 0};
  f.player.at = {-3000, 0, 160, 0};
  e->Update();
  enemies::SetYaw(*e, 3.14159265f / 2);
  enemies_test::StartBulRush(*e);
  int dusty = 0, airborne = 0;
  for (int frame = 0; frame < 8; ++frame) {
    KillAll();
    mng->Update();
    VtgVector at[4];
    for (int i = 0; i < 4; ++i) at[i] = enemies::NodePoint(*e, e->m_aFootNode[i], 0, 0, 0);
    const int turn = e->m_nFoot & 3;
    e->Update();
    f.world.Tick();
    std::vector<VtgVector> on(at, at + 4);
    bool down[4];
    for (int i = 0; i < 4; ++i) {
      const float ground = enemies_test::GroundY(Ground::kSlope, at[i].x);
      down[i] = ground < at[i].y;
      if (down[i]) on[size_t(i)].y = ground;
    }
    const std::vector<Rgb> seen = Shoot(mem, on);
    for (int i = 0; i < 4; ++i) {
      ASSERT_GE(seen[size_t(i)].c[0], 0) << "foot " << i << " in view";
      const bool lit = seen[size_t(i)].Sum() > 60;
      EXPECT_EQ(lit, i == turn && down[i]) << "frame " << frame << " foot " << i << (down[i] ? " on" : " off")
                                        << " the ground, turn " << turn;
      dusty += lit;
      airborne += i == turn && !down[i];
    }
  }
  EXPECT_GE(dusty, 2) << "the picture shows dust at all";
  EXPECT_GE(airborne, 1) << "and a foot off the ground had its turn";
}

}  // namespace
