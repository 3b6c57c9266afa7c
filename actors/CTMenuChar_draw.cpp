// The menu model's window: its opening and closing, its camera, the endless
// floor and the draw of the figure, its particles and its discs.
#include <cmath>

#include "actors/CTDiscWorld.h"
#include "actors/CTMenuChar.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMRenderHelper.h"
#include "iface/CMParticleMng.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace actors {

namespace {

constexpr int32_t kFloorColumns = 9, kFloorRows = 8;

// One tile: a strip of two triangles, the picture twice across and four
// times along.
struct FloorTileVertices {
  // The tile is centred on its origin and measures 25 by 50, the same steps FloorTile uses, so
  // neighbours meet without gap or overlap.
  VtgVector position[4] = {{-12.5f, 0.0f, -25.0f, 1.0f},
                           {12.5f, 0.0f, -25.0f, 1.0f},
                           {-12.5f, 0.0f, 25.0f, 1.0f},
                           {12.5f, 0.0f, 25.0f, 1.0f}};
  VtgVector uv[4] = {{0.0f, 0.0f, 1.0f, 1.0f}, {2.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 4.0f, 1.0f, 1.0f}, {2.0f, 4.0f, 1.0f, 1.0f}};
  VtgColor colour[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
};

}  // namespace

// Each call closes 60% of the remaining gap, so it belongs once in a frame; Draw and DrawInWindow
// both call it. Opening from 132, the first call gives y0 82.8 and y1 181.2. Closing from fully
// open, the steps of y0 run 49.2, 19.7, 7.9, 3.1, 1.3 and 0.5, and the sixth, being under 1, hides
// the model.
bool CTMenuModel::StepWindow() {
  float& y0 = viewRect[1];
  float& y1 = viewRect[3];
  if (shown) {
    hidden = 0;
    y0 += (50.0f - y0) * 0.6f;
    y1 += (214.0f - y1) * 0.6f;
  } else {
    const float step = (132.0f - y0) * 0.6f;
    y0 += step;
    y1 += (132.0f - y1) * 0.6f;
    if (std::fabs(step) < 1.0f) hidden = 1;
  }
  return hidden == 0;
}

// Eases the focus a fifth of the way to the target per call. The eye and look point hang off the
// focus at fixed offsets, so the camera travels but never turns.
void CTMenuModel::StepCamera(VtgVector* eye, VtgVector* look) {
  const float h = std::max(rec.rootPos.y, -25.0f);
  // Keeps the target's y from exceeding h + 11. With position.y 0 and a root y of -20, lift is 9
  // and the target sits at -9; below -25 the root has no further effect.
  const float lift = std::max(0.0f, position.y - h - 11.0f);
  const VtgVector target{position.x, position.y - lift, position.z, 0.0f};
  focus.x += (target.x - focus.x) * 0.2f;
  focus.y += (target.y - focus.y) * 0.2f;
  focus.z += (target.z - focus.z) * 0.2f;
  *look = {focus.x, focus.y - 8.0f, focus.z, 1.0f};
  *eye = {focus.x - 40.0f, focus.y - 40.0f, focus.z - 80.0f, 1.0f};
}

void CTMenuModel::FillCamera(VtgCameraDesc* out) const {
  const float x0 = viewRect[0], y0 = viewRect[1], x1 = viewRect[2], y1 = viewRect[3];
  // The frustum grows with the rectangle, so an opening window uncovers more of the scene instead
  // of stretching it. Fully open, 188 by 164, the half extents are about 1.59 and 1.48.
  const float w = (x1 - x0) * 0.0047f * 1.8f, h = (y1 - y0) * 0.005f * 1.8f;
  out->nearDist = 10.0f, out->farDist = 5000.0f;
  out->winX0 = -w, out->winX1 = w, out->winY0 = -h, out->winY1 = h;
  // Depth runs backwards: nearer points get the larger values.
  out->depthNear = 65535.0f, out->depthFar = 1.0f;
  out->scrX0 = x0, out->scrX1 = x1, out->scrY0 = y0, out->scrY1 = y1;
  out->offsetX = 1808.0f + screenOffset[0], out->offsetY = 1912.0f + screenOffset[1];
}

// Rounding down keeps the steps even across zero: x 60 shifts the grid by 50, x -10 by -25, where
// truncation would give 0. The grid reaches further towards positive x and z, the way the camera
// looks.
void CTMenuModel::FloorTile(int32_t i, int32_t j, float* x, float* z) const {
  *x = -50.0f + 25.0f * float(i) + std::floor(position.x * 0.04f) * 25.0f;
  *z = -100.0f + 50.0f * float(j) + std::floor(position.z * 0.02f) * 50.0f;
}

void CTMenuModel::DrawInWindow(VtgPacket* packet) {
  if (!StepWindow()) return;
  fixedUpright = 1;
  DrawModel(packet);
  fixedUpright = 0;
}

void CTMenuModel::DrawFloor(VtgPacket* packet) {
  if (!packet) return;
  const CMPictureList* pictures = GetDiscWorld().PictureChain();
  // Without the picture the slot is -1 and the tiles are still drawn, untextured and in plain
  // white.
  const int32_t slot = pictures ? CMPictureList::FindSlotOrNone(pictures, "grid") : -1;
  const uint32_t slotId = uint32_t(slot);
  const VtgStateDesc desc{0.0f, slot >= 0 ? &slotId : nullptr, slot >= 0 ? 1u : 0u, 0, 0, 0};
  // Kept so that the figure, drawn after the floor, does not inherit the floor's state.
  VtgStateBlock* previous = packet->currentBlock.get();
  VtgStateBlock* block = VtgPacket__GetStateBlock(packet, &desc);
  VtgPacket__SetState(packet, block);
  const FloorTileVertices tile;
  if (uint32_t* w = guest::FromGuest<uint32_t>(VtgPacket__BeginSortedSegment(packet, 0.0f))) {
    w = VtgPrim__Begin3D(w, packet, slot >= 0 ? 1 : 0);
    w = VtgRenderState__EmitBlendPreset(w, 17);
    *w++ = 0xE7000001;  // depth writes off
    *w++ = 0x1D000000;  // no back-face culling
    *w++ = 0x21000001;  // blending on
    *w++ = 0x22000001;  // alpha test on
    w = VtgGe__SetAlphaTest(w, 6, 0, 0xFF);
    if (slot >= 0) {
      w = VtgStateBlock__EmitTexture(w, block, 0);
      w = VtgGe__SetTextureFunction(w, 0, 1, 0);
      // Level of detail by slope, so the far tiles blur instead of shimmering.
      *w++ = VtgGe__Cmd(0xC8, 2u | (uint32_t(int32_t(-8.0f * 16.0f)) & 255u) << 16);
      *w++ = VtgGe__CmdF(0xD0, 1.6f);
    }
    for (int32_t i = 0; i < kFloorColumns; ++i)
      for (int32_t j = 0; j < kFloorRows; ++j) {
        // FloorTile fills only x and z; the identity leaves y at 0, the floor's height.
        VtgMatrix m;
        VtgMath__MtxIdentity(&m);
        FloorTile(i, j, &m.col[3].x, &m.col[3].z);
        w = VtgPrim__SetWorldMatrix(w, &m);
        w = VtgPrim__DrawStripArraysLit(w, 4, tile.position, nullptr, tile.colour, slot >= 0 ? tile.uv : nullptr,
                                        nullptr, 0, nullptr);
      }
    *w++ = VtgGe__Cmd(0xC8, 0);
    *w++ = 0xE7000000;
    *w++ = 0xDBFF0006;
    VtgPacket__EndSortedSegment(packet, VtgGe__Addr(w));
  }
  if (previous) VtgPacket__SetState(packet, previous);
}

void CTMenuModel::DrawFigure(VtgPacket* packet) {
  // The sword is drawn on its node below, not in the hand with the body.
  const uint8_t inHand = sword.shown;
  // Put back before the trail and the sword are drawn, since the test below reads it.
  sword.shown = 0;
  fixedUpright = 1;
  DrawModel(packet);
  fixedUpright = 0;
  sword.shown = inHand;
  DrawSwordTrail(packet);
  if (sword.model && sword.shown && GetSwordNodeMatrix(&sword.world) == 0)
    VtgModel__Draw(packet, sword.model, nullptr, &sword.world, nullptr);
}

void CTMenuModel::Draw(VtgContext* context, float sortKey) {
  // StepWindow is tested last, so the window holds still when an earlier test fails.
  if (!context || !sword.model || !StepWindow()) return;
  VtgPacket* packet = VtgPacket__Create(context, sortKey);
  if (!packet) return;
  DrawAlphaFill(packet, 0);
  // The light record keeps guest addresses: the model lives in the game heap.
  VtgLightDesc lights{};
  lights.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  // Outside guest memory the light is left out and the ambient alone remains.
  if (guest::Contains(&menuLight, sizeof menuLight)) lights.dirCount = 1, lights.dirs = &menuLight;
  CMRenderGlobals& globals = GetRenderGlobals();
  // The global light set is swapped for the floor and the figure and must be put back before
  // leaving; there is no return in between.
  VtgLightSet* const fieldLights = globals.lights;
  VtgLightSet* set = VtgLight__CreateSet(context, &lights);
  VtgPacket__SetLights(packet, set);
  globals.lights = set;
  VtgVector eye, look;
  StepCamera(&eye, &look);
  VtgVector dir{look.x - eye.x, look.y - eye.y, look.z - eye.z, 0.0f};
  VtgMath__Vec3Normalize(&dir, &dir);
  const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f};
  VtgMatrix view;
  VtgMath__MtxLookDir(&view, &eye, &dir, &up);
  VtgCameraDesc desc{};
  FillCamera(&desc);
  VtgCamera* camera = VtgCamera__Create(context, &desc, &view);
  if (camera) VtgPacket__SetCamera(packet, camera);
  DrawFloor(packet);
  DrawFigure(packet);
  globals.lights = fieldLights;
  // The particles project with this camera; the field keeps its screen
  // matrix centred on the middle of the screen's 4096-wide range.
  if (camera) {
    VtgMatrix pv, screen;
    VtgMath__MtxMul(&pv, VtgCamera__GetProjMatrix(camera), VtgCamera__GetViewMatrix(camera));
    VtgMath__MtxMul(&screen, VtgCamera__GetScreenMatrix(camera), &pv);
    for (int32_t c = 0; c < 4; ++c) {
      // Taking 2048 times the w row off x and y moves the result by 2048 after the divide by w: a
      // screen x of 2148 becomes 100.
      screen.at(0, c) -= 2048.0f * screen.at(3, c);
      screen.at(1, c) -= 2048.0f * screen.at(3, c);
    }
    GetDiscWorld().SetScreenMatrix(screen);
  }
  if (CMParticleMng* particles = CMParticleMng::Get()) {
    particles->SetDrawFlag(1);
    particles->Update();
    particles->SetDrawFlag(0);
    particles->SetDrawMode(camera);
    particles->Draw3DPass4(packet);
  }
  // Comes after SetScreenMatrix, so the discs are stepped with this camera's matrix in place when
  // there is a camera.
  GetDiscWorld().StepObjects(menuObjects, packet);
}

}  // namespace actors
