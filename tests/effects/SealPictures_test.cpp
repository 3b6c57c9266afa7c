// The seal effects on screen through the graphics engine: the large seal's
// ring at frame 100 and nothing left at 620, the energy wall's pulse redder
// at the tip than at the rim, and the barrier's dome tinting the floor under
// it only.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/CTEffectKeyQuad.h"
#include "effects/seals/CTEffectEnergyWall.h"
#include "effects/seals/CTEffectHakke.h"
#include "effects/seals/CTEffectKekkaiImp.h"
#include "graphics/CMPackage.h"
#include "tests/common/GuestPackage.h"
#include "tests/effects/EffectFixture.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgTestFrame.h"
#include "tools/writers/ModelBuilder.h"
#include "tools/writers/PackageWriter.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr float kPi = 3.14159265f;

// Colour from the material, or from the vertices when none is given.
writers::LayerDesc Plain(std::array<float, 4> colour, bool depth = true) {
  writers::LayerDesc l;
  // A colour with zero alpha leaves the material colourless, so the vertices' own colours apply;
  // the barrier test's floor passes {0, 0, 0, 0} for this.
  l.hasColour = colour[3] > 0;
  l.colour = colour;
  l.depthTest = depth ? 8 : 0;
  return l;
}

// Appends one flat convex face as a fan from its first point, each triangle in both windings so
// that the face has a front to either side. Four points give (0,1,2), (0,2,1), (0,2,3), (0,3,2):
// 12 indices. Fewer than three points add vertices but no triangle.
void AddFace(writers::MeshSurface& s, std::vector<std::array<float, 3>> points) {
  // Read before the new vertices go in, since the fan's indices count from this face's first
  // vertex. Indices are 16 bits wide, which limits how many faces one surface can take.
  const uint16_t base = uint16_t(s.vertices.size());
  for (const auto& p : points) {
    writers::MeshVertex v;
    v.position = p;
    s.vertices.push_back(v);
  }
  for (uint16_t i = 1; size_t(i) + 1 < points.size(); ++i)
    for (uint16_t t : {uint16_t(0), i, uint16_t(i + 1), uint16_t(0), uint16_t(i + 1), i})
      s.triangles.push_back(uint16_t(base + t));
}

// A flat ring in the z = 0 plane, one quad for each segment with four vertices of its own. The
// last quad ends at 2 pi and so closes the ring; 32 segments make 128 vertices.
writers::MeshSurface Annulus(float inner, float outer, int32_t segments) {
  writers::MeshSurface s;
  for (int32_t i = 0; i < segments; ++i) {
    const float a = 2 * kPi * float(i) / float(segments), b = 2 * kPi * float(i + 1) / float(segments);
    AddFace(s, {{inner * std::cos(a), inner * std::sin(a), 0},
                {outer * std::cos(a), outer * std::sin(a), 0},
                {outer * std::cos(b), outer * std::sin(b), 0},
                {inner * std::cos(b), inner * std::sin(b), 0}});
  }
  return s;
}

// A model whose named nodes each carry one mesh, every mesh in one material.
std::vector<uint8_t> MeshModel(const std::vector<std::pair<std::string, writers::MeshSurface>>& parts,
                               std::array<float, 4> colour, bool depth = true) {
  writers::ModelDesc d;
  d.materials = {{"m", {Plain(colour, depth)}}};
  std::string error;
  d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
  for (int16_t i = 0; i < int16_t(parts.size()); ++i) {
    EXPECT_TRUE(writers::AddMesh(d, {parts[size_t(i)].first, {parts[size_t(i)].second}, false, {}}, &error)) << error;
    // The parent is node 0, the root pushed before the loop. The mesh reference is i, the part's
    // place in the list, so callers give the parts in name order to match the sorted meshes.
    d.nodes.push_back({parts[size_t(i)].first, 0, writers::Identity(), {{parts[size_t(i)].first, i, {}}}, true});
  }
  // Meshes are kept sorted by name; the references follow them.
  writers::FinishBounds(d);
  return writers::WriteModel(d);
}

// h is half the side: Square(0, 28, 2) covers y from 26 to 30.
writers::MeshSurface Square(float cx, float cy, float h) {
  writers::MeshSurface s;
  AddFace(s, {{cx - h, cy - h, 0}, {cx + h, cy - h, 0}, {cx + h, cy + h, 0}, {cx - h, cy + h, 0}});
  return s;
}

class SealPictures : public ptest::FrameCameraEye<etest2::Effects> {
 protected:
  // The package is written and held first, because the new manager is handed a raw pointer to it.
  // Effects are created after this call.
  void Load(std::vector<writers::PackageEntry> entries) {
    pack.Hold(writers::WritePackage(entries));
    Start()->SetPackage(pack.package.get());
  }
  // Replaces the frame's view and camera, and the camera in its packet, so tests call it before
  // drawing into that packet. The direction is the plain difference of the two points, not
  // normalised here.
  static void LookFrom(drawtest::Frame& frame, VtgVector from, VtgVector at) {
    const VtgVector dir{at.x - from.x, at.y - from.y, at.z - from.z, 0}, up{0, 1, 0, 0};
    VtgMath__MtxLookDir(&frame.view, &from, &dir, &up);
    frame.camera = VtgCamera__Create(frame.ctx, &drawtest::kUsualCamera, &frame.view);
    VtgPacket__SetCamera(frame.packet, frame.camera);
  }
  static drawtest::RegionProbe Around(drawtest::Frame& frame, VtgVector at) {
    // Starts off the screen, so a projection that fails without writing them cannot probe a
    // plausible pixel in the picture.
    float x = -100, y = -100;
    EXPECT_TRUE(frame.WorldToPixel(at, &x, &y));
    return drawtest::ProbeRegion(int(x) - 1, int(y) - 1, int(x) + 2, int(y) + 2);
  }
  // A member, not a local of Load, so that the package outlives that call while the manager draws
  // from it.
  testutil::GuestPackage pack;
};

TEST_F(SealPictures, LargeSealShowsItsFirstRingAtFrameHundredAndNothingAfterItsFade) {
  // The outer ring 20..25, the inner 12..15 (not shown before frame 148).
  Load({{writers::kPackModel,
         "ban_jin.vtr",
         MeshModel({{"door_byakko_m_3", Square(-28, 0, 2)},
                    {"door_genbu_m_3", Square(0, 28, 2)},
                    {"door_jyumon_4", Square(0, -40, 1)},
                    {"door_kirin_3", Square(0, 0, 3)},
                    {"door_mahoujin_m_0", Annulus(20, 25, 32)},
                    {"door_mahoujin_m_1", Annulus(12, 15, 32)},
                    {"door_seiryu_m_3", Square(28, 0, 2)},
                    {"door_suzaku_m_3", Square(0, -28, 2)}},
                   {1, 0.8f, 0.3f, 1}),
         {}},
        {writers::kPackModel, "ban_jin2.vtr", MeshModel({{"genb_moyou", Square(0, 0, 1)}}, {0, 0, 1, 1}), {}}});
  // Placed 2100 units behind the point: 100 in front of the camera.
  const VtgVector at{0, 0, 2200, 0};
  mng->CreateEffect(143, &at, nullptr);
  getest::Guest mem;
  for (int32_t f = 0; f < 100; ++f) mng->Update();
  {
    drawtest::Frame frame{mem};
    mng->DrawModelEffects2(frame.packet);
    frame.Render(kBlack);
    // Eight directions 45 degrees apart, each probed on the outer ring's middle radius (22.5), the
    // inner ring's (13.5) and beyond both (30).
    for (int32_t i = 0; i < 8; ++i) {
      const float a = 2 * kPi * float(i) / 8 + 0.1f;
      const drawtest::RegionProbe ring = Around(frame, {22.5f * std::cos(a), 22.5f * std::sin(a), 100, 1});
      EXPECT_GT(ring.mean[0], 100.0f) << i;
      EXPECT_EQ(Around(frame, {13.5f * std::cos(a), 13.5f * std::sin(a), 100, 1}).max[0], 0) << i;
      // The further 0.4 radians keep these probes away from the squares modelled 28 units out on
      // the axes: at i = 0 the probe is near (26.3, 14.4), while the square there ends at y = 2.
      EXPECT_EQ(Around(frame, {30.0f * std::cos(a + 0.4f), 30.0f * std::sin(a + 0.4f), 100, 1}).max[0], 0) << i;
    }
  }
  // Carries on with the same effect, for 620 updates in total.
  for (int32_t f = 100; f < 620; ++f) mng->Update();
  drawtest::Frame frame{mem};
  mng->DrawModelEffects2(frame.packet);
  frame.Render(kBlack);
  // Two places on the outer ring, one on the inner, then the upper square and the centre, so a
  // leftover of any of these parts would show.
  for (const VtgVector& p : {VtgVector{22.5f, 0, 100, 1}, VtgVector{0, -22.5f, 100, 1}, VtgVector{13.5f, 0, 100, 1},
                             VtgVector{0, 28, 100, 1}, VtgVector{0, 0, 100, 1}})
    EXPECT_EQ(Around(frame, p).max[0], 0) << p.x << "," << p.y;
}

TEST_F(SealPictures, EnergyWallIsRedderAtTheTipThanAtTheRimMidPulse) {
  // The particle manager is replaced before the effect manager starts and before the wall is
  // built, so the wall finds its textures in place. The wall is then stepped directly, not through
  // mng.
  CMParticleMng::Destroy();
  particles = MakeWithPictureUpTo(kEffectTextureBase + 243, "wall", 16, 16, 512, 1);
  Start();
  CTEffectEnergyWall wall;
  for (int32_t f = 0; f < 15; ++f) wall.Update();
  getest::Guest mem;
  drawtest::Frame frame{mem};
  LookFrom(frame, {0, -23, -90, 1}, {0, -23, 0, 1});
  particles->Draw3D(frame.packet, 0);
  frame.Render(kBlack);
  // Face 5 faces the camera: 247 to 292 degrees.
  const CTEffectEnergyFace& face = *wall.GetFace(5);
  const VtgVector apex = face.GetZigzag(0), left = face.GetZigzag(5), right = face.GetZigzag(6);
  // Walks from the apex at t = 0 to the middle of the edge between points 5 and 6 at t = 1, so
  // 0.12 lies close to the tip and 0.9 close to the rim.
  auto along = [&](float t) {
    return VtgVector{apex.x + ((left.x + right.x) / 2 - apex.x) * t, apex.y + ((left.y + right.y) / 2 - apex.y) * t,
                     apex.z + ((left.z + right.z) / 2 - apex.z) * t, 1};
  };
  const drawtest::RegionProbe tip = Around(frame, along(0.12f)), rim = Around(frame, along(0.9f));
  EXPECT_GT(tip.mean[0], 20.0f);
  EXPECT_GT(tip.mean[0], rim.mean[0] + 10.0f);
  // Almost no green means the tip is red, not merely bright.
  EXPECT_LT(tip.mean[1], 4.0f);
}

TEST_F(SealPictures, BarrierDomeTintsTheFloorUnderItOnly) {
  // A checkered grey floor; the dome a faint blue half-ball over it. Drawn
  // without depth tests, the floor first.
  writers::MeshSurface floor;
  floor.colours = true;
  for (int32_t i = 0; i < 12; ++i)
    for (int32_t j = 0; j < 12; ++j) {
      const float x = -120 + 20.0f * float(i), z = -120 + 20.0f * float(j);
      const float grey = ((i + j) & 1) ? 0.75f : 0.4f;
      // Marks this cell's first vertex; AddFace sets positions only, so the loop below colours the
      // four it has just added.
      const uint16_t base = uint16_t(floor.vertices.size());
      AddFace(floor, {{x, 0, z}, {x + 20, 0, z}, {x + 20, 0, z + 20}, {x, 0, z + 20}});
      for (size_t v = base; v < floor.vertices.size(); ++v) floor.vertices[v].colour = {grey, grey, grey, 1};
    }
  writers::MeshSurface dome;
  // Ring 0 is the rim, 45 from the centre on the floor, and ring 6 the top at y = -45, negative y
  // being up. The quads of the last ring shrink to triangles there.
  auto on = [](int32_t ring, int32_t seg) {
    const float t = kPi / 2 * float(ring) / 6, a = 2 * kPi * float(seg) / 24;
    return std::array<float, 3>{45 * std::cos(t) * std::cos(a), -45 * std::sin(t), 45 * std::cos(t) * std::sin(a)};
  };
  for (int32_t r = 0; r < 6; ++r)
    for (int32_t s = 0; s < 24; ++s) AddFace(dome, {on(r, s), on(r, s + 1), on(r + 1, s + 1), on(r + 1, s)});
  Load({{writers::kPackModel, "ground.vtr", MeshModel({{"ground", floor}}, {0, 0, 0, 0}, false), {}},
        {writers::kPackModel, "tf3_baria.vtr", MeshModel({{"baria", dome}}, {0.02f, 0.05f, 0.15f, 1}, false), {}}});
  // Without depth tests a later draw covers an earlier one, so the opaque floor has to come before
  // the dome.
  mng->CreateModelEffect("ground.vtr", 0);
  mng->CreateEffect(147, nullptr, nullptr);
  mng->Update();
  getest::Guest mem;
  drawtest::Frame frame{mem};
  LookFrom(frame, {0, -90, -160, 1}, {0, 0, 0, 1});
  mng->DrawModelEffects1(frame.packet);
  mng->DrawModelEffects2(frame.packet);
  frame.Render(kBlack);
  // Probes in the middle of floor cells, inside the dome's rim and well outside.
  for (const VtgVector& p : {VtgVector{10, 0, 10, 1}, VtgVector{-10, 0, -10, 1}, VtgVector{-30, 0, 10, 1}}) {
    const drawtest::RegionProbe in = Around(frame, p);
    // The floor's grey has equal channels, so a lead of blue over red comes from the dome, whose
    // own colour has 0.13 more blue, about 33 levels of 255.
    EXPECT_GT(in.mean[2], in.mean[0] + 10.0f) << p.x << "," << p.z;
  }
  for (const VtgVector& p : {VtgVector{90, 0, 70, 1}, VtgVector{-90, 0, 70, 1}, VtgVector{70, 0, -30, 1}}) {
    const drawtest::RegionProbe out = Around(frame, p);
    // Shows that the floor was drawn at all: a black background would also pass the equal-channels
    // check below. The darker cells are 0.4, about 102 levels.
    EXPECT_GT(out.mean[0], 40.0f) << p.x;
    EXPECT_NEAR(out.mean[2], out.mean[0], 2.0f) << p.x;
  }
}

}  // namespace
