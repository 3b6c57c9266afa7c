// Picture test of the fire bird's shadow pass run through the graphics
// engine: a flat silhouette under the bird darkens the middle of the white
// 128 x 128 target by the shadow strength, leaves its corners white, casts
// nothing while the bird is invisible, and what is drawn after the pass
// lands in the frame's own colour buffer.
#include <cstring>

#include "SuzFixture.h"
#include "graphics/CMDisplayMng.h"
#include "platform/ge/GeRegs.h"
#include "platform/ge/GeUtil.h"
#include "tests/ge/GeTestKit.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgRenderQueue.h"

namespace suz_test {
namespace {

using enemies::CTBossSuz;

struct FlatVertex {
  float nx, ny, nz;
  float x, y, z;
};

class SuzShadowPicture : public SuzTest {
 protected:
  // A lit square of half-size h in the node's x-z plane, facing up, inside a
  // bounding sphere of radius 20.
  VtgModelFile* Silhouette(float h) {
    drawtest::Tree t(mem);
    auto* v = mem.Alloc<FlatVertex>(4 * sizeof(FlatVertex));
    const float c[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    for (int i = 0; i < 4; ++i) v[i] = {0, -1, 0, c[i][0], 0, c[i][1]};
    const VtgColor white{1, 1, 1, 1};
    VtgMatrix box = drawtest::BoxMatrix(0, 0, 0, h, 1, h), id;
    VtgMath__MtxIdentity(&id);
    std::vector<VtgChunk> materials{t.Material(0, {t.Layer(-1, 2, 1, 0, &white)})};
    VtgChunk strip = t.Strip(box, {{t.Item(0x1E0, 4, v, 4)}});
    VtgChunk prim = t.Primitive(0, {0}, box, {strip});
    std::vector<VtgChunk> meshes{t.RigidMesh(box, {{prim}})};
    std::vector<VtgChunk> nodes{t.SceneNode({t.MeshRef(0)}, t.Attributes())};
    VtgModelFile* m = t.Model(materials, meshes, nodes, {id}, box);
    auto* header = reinterpret_cast<VtgModelHeader*>(VtgChunk__GetData(&m->root));
    header->radius = 20.0f;
    return m;
  }
  // One frame: the shadow pass, then a red marker square at (10..20, 10..20)
  // drawn by a later packet.
  void RenderFrame() {
    VtgContext* ctx = Context();
    VtgContext__BeginFrame(ctx);
    VtgPacket* hook = VtgPacket__Create(ctx, -2.0f);
    enemies::DrawSuzShadowHook(hook);
    VtgPacket* after = VtgPacket__Create(ctx, -1.0f);
    auto* marker = mem.Alloc<uint32_t>(64 * 4);
    auto* quad = mem.Alloc<uint32_t>(6 * 4);
    quad[0] = 0xFF0000FF, quad[1] = uint32_t(10) | uint32_t(10) << 16, quad[2] = 0;
    quad[3] = 0xFF0000FF, quad[4] = uint32_t(20) | uint32_t(20) << 16, quad[5] = 0;
    GeuStart(kGeuCall, marker);
    GeuDisable(kGeuDepthTest);
    GeuDisable(kGeuTexture2D);
    GeuDrawArray(6, 0x80011C, 2, nullptr, quad);
    GeuFinish();
    const guest::GuestAddr at = VtgPacket__BeginPreSegment(after);
    if (uint32_t* w = guest::FromGuest<uint32_t>(at))
      VtgPacket__EndPreSegment(after, VtgGe__Addr(VtgGe__Call(w, guest::ToGuest(marker))));
    VtgContext__EndFrame(ctx);
    std::memset(guest::VramBase(), 0, 2 * kDisplayBufferSize);
    std::memset(guest::VramBase() + 0x110000, 0, 512 * 272 * 2);
    std::memset(guest::VramBase() + enemies::kSuzShadowVram, 0, 128 * 128 * 2);
    getest::ListWriter w(mem.Alloc<uint32_t>(256));
    getest::Targets(w, 3, 0);
    w.Cmd(ge::kOffsetX, 1808 << 4), w.Cmd(ge::kOffsetY, 1912 << 4);
    w.Cmd(ge::kEnd);
    ge::Engine engine;
    engine.Run(w.Start());
    engine.Run(VtgContext__GetFrameList(ctx));
  }
  // The target's pixel as 8-bit red, green and blue.
  static void Target(int x, int y, int rgb[3]) {
    uint16_t p;
    std::memcpy(&p, guest::VramBase() + enemies::kSuzShadowVram + (y * 128 + x) * 2, 2);
    rgb[0] = (p & 31) * 255 / 31, rgb[1] = ((p >> 5) & 63) * 255 / 63, rgb[2] = (p >> 11) * 255 / 31;
  }
  void Ready(float alpha) {
    CTBossSuz& s = Make();
    s.m_pShadowModel = Silhouette(10.0f);
    s.alpha = alpha;
    s.m_fShadowFade = 1.0f;
    s.UpdateExtras();
  }
  getest::Guest mem;
};

TEST_F(SuzShadowPicture, TheSilhouetteDarkensTheMiddleByTheStrengthAndLeavesTheRestWhite) {
  Ready(1.0f);
  GetDisplayPacing().drawBufferIndex = 0;
  RenderFrame();
  int mid[3], corner[3], edge[3];
  Target(64, 64, mid);
  Target(2, 2, corner);
  Target(64, 4, edge);  // inside the sphere's circle, outside the square
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(mid[k], 128, 12) << k;
    EXPECT_EQ(corner[k], 255) << k;
    EXPECT_EQ(edge[k], 255) << k;
  }
}

TEST_F(SuzShadowPicture, AnInvisibleBirdCastsNoShadow) {
  Ready(0.0f);
  RenderFrame();
  int mid[3];
  Target(64, 64, mid);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(mid[k], 255) << k;
}

TEST_F(SuzShadowPicture, WhatFollowsThePassDrawsIntoTheFramesOwnBuffer) {
  Ready(1.0f);
  for (int index : {0, 1}) {
    GetDisplayPacing().drawBufferIndex = index;
    RenderFrame();
    // The list runs after the flip: it draws into the other buffer.
    const uint32_t own = uint32_t(index ^ 1) * kDisplayBufferSize;
    const uint32_t other = uint32_t(index) * kDisplayBufferSize;
    EXPECT_EQ(getest::Pixel(15, 15, own) & 0xFFFFFF, 0x0000FFu) << index;
    EXPECT_EQ(getest::Pixel(15, 15, other) & 0xFFFFFF, 0u) << index;
    int p[3];
    Target(15, 15, p);
    EXPECT_EQ(p[0], 255) << "the marker stays out of the shadow target";
  }
  GetDisplayPacing().drawBufferIndex = 0;
}

}  // namespace
}  // namespace suz_test
