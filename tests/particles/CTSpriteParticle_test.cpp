// The mesh sprite: the meshes it builds, its matrix modes, the patch's
// texture offset, and a patch on screen.
#include <gtest/gtest.h>

#include <cmath>

#include "ParticleFixture.h"
#include "particles/CTSpriteParticle.h"
#include "tests/vtg/VtgDrawFixture.h"

namespace {

using Sprite = ptest::Particles;

// Creates sprites through the manager and inspects the buffers each kind fills: ribbons keep
// texture coordinates, rest positions and sometimes colours, while patches and vertex lists keep
// one grid of vertices. The middle tests call the matrix and command builders directly, repeating
// calls to show what state a build leaves behind. The last one sends a patch through the manager's
// draw and reads pixels back.
TEST_F(Sprite, APatchIsRaisedToFourByFourAndARibbonRunsItsRows) {
  CMParticleMngImp* mng = Make();
  CTSpriteParticle* patch = mng->CreateSprite(2, 2, -1, CTSpriteParticle::kBezier, 0);
  EXPECT_EQ(patch->m_nWidth, 4);
  EXPECT_EQ(patch->m_nHeight, 4);
  EXPECT_EQ(patch->m_nVertexCount, 16);
  EXPECT_EQ(patch->m_nVertexType, 0x183u);
  EXPECT_EQ(patch->m_nFlags & 0x11B, 0x11Bu) << "alive, visible, drawn by itself, never culled";
  EXPECT_NE(patch->m_nFlags & PF_UNTEXTURED, 0u);
  EXPECT_EQ(mng->Count3D(), 1u);

  CTSpriteParticle* ribbon = mng->CreateSprite(2, 8, -1, CTSpriteParticle::kRibbon, 0);
  // Set after the mesh was built, so the coordinates checked below still run from 0 to 1 across
  // the ribbon.
  ribbon->m_fTexWidth = 4.0f;
  ASSERT_EQ(ribbon->m_nVertexCount, 16);
  for (int i = 0; i < 16; ++i) {
    // Two vertices make a row, so eight rows give steps of 1/7. Vertex 5 is in row 2 with 2/7, and
    // vertex 15 reaches 7/7 = 1.
    EXPECT_FLOAT_EQ(ribbon->m_pTexCoords[i].y, float(i / 2) / 7.0f) << i;
    EXPECT_EQ(ribbon->m_pTexCoords[i].x, (i & 1) ? 1.0f : 0.0f) << i;
  }
  EXPECT_EQ(ribbon->m_pColours, nullptr) << "one colour for kind 1";
  // Fewer than four vertices still give one row.
  CTSpriteParticle* tiny = mng->CreateSprite(1, 2, -1, CTSpriteParticle::kRibbonColoured, 0);
  EXPECT_FLOAT_EQ(tiny->m_pTexCoords[1].y, 0.0f);
  EXPECT_TRUE(std::isfinite(tiny->m_pRestPositions[1].y));
  ASSERT_NE(tiny->m_pColours, nullptr);
}

TEST_F(Sprite, MatrixModeOneIsBuiltOnce) {
  CMParticleMngImp* mng = Make();
  CTSpriteParticle* s = mng->CreateSprite(2, 4, -1, CTSpriteParticle::kRibbon, 0);
  s->m_vRotation = {0, 0, 1.5707963f, 1};
  s->m_vScale = {2, 2, 2, 1};
  s->m_vPosition = {1, 2, 3, 1};
  s->BuildWorldMatrix();
  // Building sets the mode back to 0, and in that mode the next call leaves the matrix alone.
  // Changes to rotation, scale or position therefore have no effect until the mode is set again.
  EXPECT_EQ(s->m_nMatrixMode, 0);
  const VtgMatrix built = s->m_mWorld;
  // The first column is the turned x axis, (0, 1, 0), times the scale of 2.
  EXPECT_NEAR(built.col[0].y, 2.0f, 1e-5f) << "x turned a quarter about z, doubled";
  EXPECT_FLOAT_EQ(built.col[3].z, 3.0f);
  s->m_vRotation.z = 0.0f;
  s->m_vPosition.x = 50.0f;
  s->BuildWorldMatrix();
  EXPECT_EQ(std::memcmp(&built, &s->m_mWorld, sizeof built), 0) << "until the mode is set again";
  s->m_nMatrixMode = CTSpriteParticle::kMatrixRotate;
  s->BuildWorldMatrix();
  EXPECT_NEAR(s->m_mWorld.col[0].x, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(s->m_mWorld.col[3].x, 50.0f);
}

TEST_F(Sprite, ASplinesTextureOffsetWrapsOncePerDraw) {
  CMParticleMngImp* mng = Make();
  CTSpriteParticle* s = mng->CreateSprite(4, 4, -1, CTSpriteParticle::kSpline, 0);
  s->m_vTexOffset[0] = 2.5f;
  // Each build takes at most one whole turn off the offset: 2.5 becomes 1.5, then 0.5, which is
  // below 1 and stays. Building commands therefore changes the sprite, and a large offset needs
  // several draws to settle.
  for (float expected : {1.5f, 0.5f, 0.5f}) {
    ASSERT_GT(s->BuildPatchCommands(), 0u);
    EXPECT_FLOAT_EQ(s->m_vTexOffset[0], expected);
  }
  // The builder returns a count of 32-bit words, so it is multiplied by 4 to compare it with the
  // buffer's size in bytes. Lit patches and the Bezier kind are held to the same limit below.
  EXPECT_LE(s->BuildPatchCommands() * 4, CTSpriteParticle::kCommandBytes);
  s->m_bLit = 1;
  EXPECT_LE(s->BuildPatchCommands() * 4, CTSpriteParticle::kCommandBytes);
  CTSpriteParticle* b = mng->CreateSprite(4, 4, -1, CTSpriteParticle::kBezier, 0);
  b->m_bLit = 1;
  b->m_vTexOffset[0] = 2.5f;
  EXPECT_LE(b->BuildPatchCommands() * 4, CTSpriteParticle::kCommandBytes);
  EXPECT_FLOAT_EQ(b->m_vTexOffset[0], 2.5f) << "a Bezier patch does not wrap";
}

TEST_F(Sprite, SetVertexWritesTheRibbonsOrTheGridsTextureCoordinates) {
  CMParticleMngImp* mng = Make();
  CTSpriteParticle* ribbon = mng->CreateSprite(2, 4, -1, CTSpriteParticle::kRibbon, 0);
  ribbon->SetVertex(3, {0.25f, 0.75f, 9.0f, 1.0f});
  EXPECT_FLOAT_EQ(ribbon->m_pTexCoords[3].x, 0.25f);
  // The 9 passed as z does not reach the coordinate, whose z is 1.
  EXPECT_FLOAT_EQ(ribbon->m_pTexCoords[3].z, 1.0f);
  CTSpriteParticle* grid = mng->CreateSprite(3, 3, -1, CTSpriteParticle::kVertexList, 0);
  grid->SetVertex(8, {0.5f, 0.125f, 0, 0});
  EXPECT_FLOAT_EQ(grid->m_pGrid[8].u, 0.5f);
  EXPECT_FLOAT_EQ(grid->m_pGrid[8].v, 0.125f);
  // A 3 by 3 grid has the indices 0 to 8, so 9 would write behind the buffer if it were not
  // ignored.
  grid->SetVertex(9, {1, 1, 1, 1});  // past the end: nothing
}

using SpritePicture = ptest::FrameCameraEye<Sprite>;

TEST_F(SpritePicture, AFourByFourBezierPatchCoversItsSquare) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  CTSpriteParticle* s = mng->CreateSprite(4, 4, -1, CTSpriteParticle::kBezier, 0);
  s->m_vPosition = {0, 0, 100, 1};
  s->m_vColor = {1, 1, 1, 1};
  s->m_bLit = 1;  // so the patch takes the sprite's colour as its material
  // A flat 20 x 20 square centred on the sprite.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      SpriteGridVertex& v = s->m_pGrid[r * 4 + c];
      // The control points are evenly spaced at -10, -3.33, 3.33 and 10, so the patch is an
      // undistorted square with its edges at 10 to either side. The samples at 8 lie inside it and
      // those at 13 outside.
      v.x = -10.0f + 20.0f * float(c) / 3.0f;
      v.y = -10.0f + 20.0f * float(r) / 3.0f;
      v.z = 0.0f;
    }
  mng->Draw3D(frame.packet, 0);
  // The clear colour doubles as the sign for an untouched pixel. The comparison masks off the
  // alpha byte, hence 0x404040 below.
  frame.Render(0xFF404040);
  const auto at = [&](float x, float y) {
    float px = 0, py = 0;
    EXPECT_TRUE(frame.WorldToPixel({x, y, 100, 1}, &px, &py));
    return getest::Pixel(int(px), int(py)) & 0xFFFFFF;
  };
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, {-8.0f, -8.0f}, {8.0f, 8.0f}, {8.0f, -8.0f}})
    EXPECT_NE(at(x, y), 0x404040u) << "inside at " << x << "," << y;
  for (auto [x, y] : {std::pair{0.0f, 13.0f}, {13.0f, 0.0f}, {-13.0f, -13.0f}})
    EXPECT_EQ(at(x, y), 0x404040u) << "outside at " << x << "," << y;
}

}  // namespace
