// The bankou arena's idle orbs on screen: the arena model drawn as the map
// draws it (its own node matrices), seen from above, with a flat bar on
// each orb; between two frames the bars of parts 0 and 1 turn one way,
// those of 3 and 4 the other, and part 2's stays where it was.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "effects/seals/CTEffectBankouKekkai.h"
#include "graphics/CMPackage.h"
#include "tests/common/GuestPackage.h"
#include "tests/effects/EffectFixture.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tools/writers/ModelBuilder.h"
#include "tools/writers/PackageWriter.h"
#include "vtg/VtgModel.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr float kSpacing = 16.0f, kBar = 8.0f;

// A flat bar on the orb's own x axis, from its centre out.
writers::MeshSurface Bar() {
  writers::MeshSurface s;
  const std::array<std::array<float, 3>, 4> corners = {
      {{0, 0, -0.6f}, {kBar, 0, -0.6f}, {kBar, 0, 0.6f}, {0, 0, 0.6f}}};
  for (const auto& p : corners) {
    writers::MeshVertex v;
    v.position = p;
    s.vertices.push_back(v);
  }
  s.triangles = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};  // both faces
  return s;
}

// The arena: a root, then the five orbs kSpacing apart on x, each a bar.
std::vector<uint8_t> Arena() {
  writers::ModelDesc d;
  writers::LayerDesc white;
  white.hasColour = true;
  white.colour = {1, 1, 1, 1};
  white.depthTest = 8;
  d.materials = {{"m", {white}}};
  d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
  std::string error;
  for (int16_t i = 0; i < 5; ++i) {
    const std::string name = "orb_" + std::to_string(i);
    EXPECT_TRUE(writers::AddMesh(d, {name, {Bar()}, false, {}}, &error)) << error;
    d.nodes.push_back({name, 0, writers::Translation(kSpacing * float(i - 2), 0, 0), {{name, i, {}}}, true});
  }
  writers::FinishBounds(d);
  return writers::WriteModel(d);
}

class BankouOrbPictures : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    pack.Hold(writers::WritePackage({{writers::kPackModel, "main_map2.vtr", Arena(), {}}}));
    Start()->SetPackage(pack.package.get());
    arena = static_cast<VtgModelFile*>(CMPackage::FindData(pack.package.get(), "main_map2.vtr"));
    ASSERT_NE(arena, nullptr);
  }
  // Lit (true) or dark at each probe: orb i's bar end region at angle a,
  // the bar turned by a about the orb's y axis (y down, seen from above).
  struct Shot {
    bool lit[5][3];
  };
  Shot Shoot(getest::Guest& mem, const float (&angles)[3]) {
    drawtest::Frame frame{mem};
    const VtgVector eye{0, -100, 0, 1}, dir{0, 1, 0, 0}, up{0, 0, 1, 0};
    VtgMath__MtxLookDir(&frame.view, &eye, &dir, &up);
    frame.camera = VtgCamera__Create(frame.ctx, &drawtest::kUsualCamera, &frame.view);
    VtgPacket__SetCamera(frame.packet, frame.camera);
    EXPECT_EQ(VtgModel__Draw(frame.packet, arena, nullptr, VtgMath__GetIdentityMatrix(), nullptr), 0u);
    frame.Render(kBlack);
    Shot s{};
    for (int32_t i = 0; i < 5; ++i)
      for (int32_t k = 0; k < 3; ++k) {
        const float r = 0.7f * kBar, a = angles[k];
        const VtgVector at{kSpacing * float(i - 2) + r * std::cos(a), 0, -r * std::sin(a), 1};
        float x = -100, y = -100;
        EXPECT_TRUE(frame.WorldToPixel(at, &x, &y));
        const drawtest::RegionProbe p = drawtest::ProbeRegion(int(x) - 1, int(y) - 1, int(x) + 2, int(y) + 2);
        s.lit[i][k] = p.mean[0] > 100.0f;
      }
    return s;
  }
  testutil::GuestPackage pack;
  VtgModelFile* arena = nullptr;
};

TEST_F(BankouOrbPictures, IdleOrbsTurnEachWayBetweenFramesAndTheMiddleOneStays) {
  auto* barrier = static_cast<CTEffectBankouKekkai*>(mng->CreateEffectEx(150, nullptr, nullptr));
  ASSERT_NE(barrier, nullptr);
  for (int32_t p = 0; p < 5; ++p) barrier->SetPartState(p, 6);  // every part idle
  getest::Guest mem;
  // Probes at the rest angle, turned +0.6 and turned -0.6 (60 frames).
  const float angles[3] = {0.0f, 0.6f, -0.6f};
  mng->Update();
  const Shot before = Shoot(mem, angles);
  for (int32_t f = 0; f < 60; ++f) mng->Update();
  const Shot after = Shoot(mem, angles);
  // Each row: where the bar is lit after the 60 frames (rest, +, -).
  const bool expected[5][3] = {{false, true, false},
                               {false, true, false},
                               {true, false, false},
                               {false, false, true},
                               {false, false, true}};
  for (int32_t i = 0; i < 5; ++i)
    for (int32_t k = 0; k < 3; ++k) {
      // One frame in, every bar still lies (nearly) at rest.
      EXPECT_EQ(before.lit[i][k], k == 0) << "before, orb " << i << " probe " << k;
      EXPECT_EQ(after.lit[i][k], expected[i][k]) << "after, orb " << i << " probe " << k;
    }
}

}  // namespace
