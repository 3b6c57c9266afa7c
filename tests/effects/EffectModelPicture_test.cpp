// Frame probes of the model effect: a scrolled texture's edge moves across
// the plane by the scroll, and a node tinted red draws red.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "effects/CTEffectModel.h"
#include "graphics/CMTexRegistry.h"
#include "tests/common/OneMeshModel.h"
#include "tests/particles/ParticleFixture.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/ModelBuilder.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgModel.h"

namespace {

constexpr uint32_t kGrey = 0xFF606060;
constexpr float kHalf = 40.0f;  // the plane's half width, 100 in front

class ModelPicture : public ptest::Particles {
 protected:
  void SetUp() override {
    Particles::SetUp();
    // Left half white, right half black.
    AddTexture("stripe", 16, 16, [](int32_t x, int32_t) { return x < 8 ? 0xFFFFFFFFu : 0xFF000000u; });
  }
};

// A plane of one node facing the camera, its texture across it once.
std::vector<uint8_t> Plane() {
  writers::ModelDesc d;
  writers::LayerDesc layer;
  layer.texture = "stripe";
  layer.uvTransform = true;
  layer.hasColour = true;
  d.materials = {{"plane", {layer}}};
  d.textureNames = {"stripe"};
  writers::MeshSurface s;
  s.uvs = true;
  const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
  for (const auto& c : corners) {
    writers::MeshVertex v;
    v.position = {c[0] * kHalf, c[1] * kHalf, 0};
    v.uv = {c[2], c[3]};
    s.vertices.push_back(v);
  }
  s.triangles = {0, 1, 2, 0, 2, 3};
  return testutil::OneMeshModel(d, "plane", s, "plane", true);
}

// As a package holds it; `bind` resolves its texture names beforehand, as
// a placed object of the field would have done on the same file.
struct PlaneModel {
  explicit PlaneModel(bool bind = true) : copy(Plane()) {
    file = copy.As<VtgModelFile>();
    VtgModelFile__Relocate(file, copy.size);
    CMTextureMng* textures = CMTextureMng::Get();
    if (bind) VtgModelFile__BindTextures(file, textures->GetEntry(0), textures->GetCount());
  }
  GuestCopy copy;
  VtgModelFile* file;
};

// The first column of the middle row, from the left, where white gives way
// to black; -1 when there is none.
int EdgeColumn() {
  for (int x = 1; x < 480; ++x)
    if ((getest::Pixel(x - 1, 136) & 0xFF) > 0xC0 && (getest::Pixel(x, 136) & 0xFF) < 0x40) return x;
  return -1;
}

TEST_F(ModelPicture, AScrolledTextureMovesItsEdgeAndATintedNodeDrawsRed) {
  getest::Guest mem;
  PlaneModel plane;
  // From the game heap, as the manager makes it: the layers point into it.
  auto made = std::make_unique<CTEffectModel>(plane.file);
  CTEffectModel& model = *made;
  model.position = {0, 0, 100, 1};
  model.Update();
  auto shoot = [&] {
    drawtest::Frame frame{mem};
    // The registry serves the frame's own context.
    CMTextureMng* textures = CMTextureMng::Get();
    VtgContext__SetTextureTable(frame.ctx, textures->GetEntry(0), textures->GetCount());
    model.DrawOpaque(frame.packet);
    frame.Render(kGrey);
    float left = 0, right = 0, y = 0;
    frame.WorldToPixel({-kHalf, 0, 100, 1}, &left, &y);
    frame.WorldToPixel({kHalf, 0, 100, 1}, &right, &y);
    return std::pair{EdgeColumn(), right - left};
  };
  const auto [still, width] = shoot();
  ASSERT_GT(width, 40.0f);
  EXPECT_NEAR(float(still), 240.0f, 2.0f) << "the stripe's edge at the plane's middle";
  model.uvScroll = 1;
  model.scrollU = 0.25f;
  const auto [scrolled, unused] = shoot();
  ASSERT_GE(scrolled, 0);
  EXPECT_NEAR(std::fabs(float(scrolled - still)), width / 4.0f, 3.0f) << "a quarter of the plane";
  model.scrollU = 0.0f;
  model.colourOverride = 1;
  model.nodeColour[0] = {1.0f, 0.0f, 0.0f, 1.0f};
  shoot();
  const uint32_t tinted = getest::Pixel(still - int(width / 4.0f), 136);
  EXPECT_GT(tinted & 0xFF, 0xC0u) << "red";
  EXPECT_LT(tinted >> 8 & 0xFF, 0x20u) << "no green";
  EXPECT_LT(tinted >> 16 & 0xFF, 0x20u) << "no blue";
  (void)unused;
}

// A model no placed object has bound yet (a sea or a river read straight
// from the map's pack) binds its own textures: the stripe shows.
TEST_F(ModelPicture, AModelFromThePackDrawsItsTexture) {
  getest::Guest mem;
  PlaneModel plane(false);
  auto made = std::make_unique<CTEffectModel>(plane.file);
  made->position = {0, 0, 100, 1};
  made->Update();
  drawtest::Frame frame{mem};
  CMTextureMng* textures = CMTextureMng::Get();
  VtgContext__SetTextureTable(frame.ctx, textures->GetEntry(0), textures->GetCount());
  made->DrawOpaque(frame.packet);
  frame.Render(kGrey);
  EXPECT_NEAR(float(EdgeColumn()), 240.0f, 2.0f) << "the stripe's edge at the plane's middle";
}

}  // namespace
