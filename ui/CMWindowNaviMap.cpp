// The navigation map's calibration, the player's picture point and drawing.
#include "ui/CMWindowNaviMap.h"

#include <cmath>

#include "graphics/CMTexRegistry.h"
#include "ui/UiPrim.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgTexCache.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfView = 38.5f;  // half the picture window that fills the square
constexpr float kMarkerLeft = 418.0f, kMarkerTop = 177.0f, kMarkerSize = 15.0f;

// Two textured triangles: (top left, top right, bottom left) and (top right,
// bottom right, bottom left).
uint32_t* DrawQuad(uint32_t* w, const VtgVector* corners, const VtgVector* uv, const VtgColor* color) {
  const VtgVector first[3] = {corners[0], corners[1], corners[2]}, firstUv[3] = {uv[0], uv[1], uv[2]};
  const VtgVector second[3] = {corners[1], corners[3], corners[2]}, secondUv[3] = {uv[1], uv[3], uv[2]};
  w = VtgPrim__DrawTexturedTriangle(w, first, firstUv, color);
  return VtgPrim__DrawTexturedTriangle(w, second, secondUv, color);
}

// About the vertical axis, as the 3D library's rotation about y turns x and z.
void TurnY(float angle, float* x, float* z) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float nx = *x * c + *z * s, nz = -*x * s + *z * c;
  *x = nx, *z = nz;
}

}  // namespace

CMWindowNaviMapRep::CMWindowNaviMapRep() {
  CMTextureMng* registry = CMTextureMng::Get();
  const uint32_t count = registry ? registry->GetCount() : 0;
  const uint32_t map = registry ? registry->GetIndex("navimap") : 0;
  const uint32_t marker = registry ? registry->GetIndex("nmap_p") : 0;
  hasMap_ = registry && map < count;
  slots_[0] = hasMap_ ? map : 0;
  slots_[1] = marker < count ? marker : 0;
  if (hasMap_) {
    const VtgTexture* t = registry->GetEntry(map)->texture.get();
    offset_[0] = t ? static_cast<int16_t>(VtgTexture__GetLevelWidth(t, 0)) : 0;
    offset_[1] = t ? static_cast<int16_t>(VtgTexture__GetLevelHeight(t, 0)) : 0;
  }
  mapCorners_[0] = {377.0f, 136.0f, 0.0f, 0.0f};
  mapCorners_[1] = {477.0f, 136.0f, 0.0f, 0.0f};
  mapCorners_[2] = {377.0f, 236.0f, 0.0f, 0.0f};
  mapCorners_[3] = {477.0f, 236.0f, 0.0f, 0.0f};
  markerUv_[0] = {0.0f, 0.0f, 1.0f, 0.0f};
  markerUv_[1] = {kMarkerSize, 0.0f, 1.0f, 0.0f};
  markerUv_[2] = {0.0f, kMarkerSize, 1.0f, 0.0f};
  markerUv_[3] = {kMarkerSize, kMarkerSize, 1.0f, 0.0f};
}

void CMWindowNaviMapRep::SetMapRect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  mapRect_[0] = x0, mapRect_[1] = y0, mapRect_[2] = x1, mapRect_[3] = y1;
  ready_ = 1;
}

void CMWindowNaviMapRep::SetWorldRect(float ax, float az, float bx, float bz) {
  if (ax == bx || az == bz) return;
  worldRect_[0] = ax, worldRect_[1] = az, worldRect_[2] = bx, worldRect_[3] = bz;
  ready_ = 1;
}

void CMWindowNaviMapRep::SetPlayer(const VtgVector& p, float heading) {
  float extentX = worldRect_[0] - worldRect_[2], extentZ = worldRect_[1] - worldRect_[3];
  float relX = worldRect_[0] - p.x, relZ = worldRect_[1] - p.z;
  TurnY(mapTurn_, &extentX, &extentZ);
  TurnY(mapTurn_, &relX, &relZ);
  // A turn can bring an axis of the rectangle to zero too: nothing to map by.
  if (extentX == 0.0f || extentZ == 0.0f) return;
  float angle = heading + mapTurn_ + markerTurn_;
  if (angle > kPi)
    angle -= 2.0f * kPi;
  else if (angle < -kPi)
    angle += 2.0f * kPi;
  markerAngle_ = angle;

  const float x0 = mapRect_[0], y0 = mapRect_[1], x1 = mapRect_[2], y1 = mapRect_[3];
  const float u = x0 + static_cast<float>(offset_[0]) - (x0 - x1) * relX / extentX;
  const float v = y0 + static_cast<float>(offset_[1]) - (y0 - y1) * relZ / extentZ;
  mapUv_[0] = {u - kHalfView, v - kHalfView, 1.0f, 0.0f};
  mapUv_[1] = {u + kHalfView, v - kHalfView, 1.0f, 0.0f};
  mapUv_[2] = {u - kHalfView, v + kHalfView, 1.0f, 0.0f};
  mapUv_[3] = {u + kHalfView, v + kHalfView, 1.0f, 0.0f};

  // Turned about its centre, which stays where the unturned square's centre
  // would be, as a rotating part turns.
  const float half = kMarkerSize * 0.5f, c = std::cos(angle), s = std::sin(angle);
  const float local[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
  for (int i = 0; i < 4; ++i) {
    const float x = local[i][0] * c - local[i][1] * s, y = local[i][0] * s + local[i][1] * c;
    markerCorners_[i] = {x + kMarkerLeft + half + 1.0f, y + kMarkerTop + half + 1.0f, 0.0f, 0.0f};
  }
  player_ = p;
}

void CMWindowNaviMapRep::Draw(VtgPacket* packet) {
  if (!hasMap_ || !ready_ || !packet) return;
  const VtgStateDesc desc = {2.0f, slots_, 2, 0, 0, 0};
  VtgStateBlock* block = VtgPacket__GetStateBlock(packet, &desc);
  VtgStateBlock* previous = packet->currentBlock.get();
  VtgPacket__SetState(packet, block);
  if (uint32_t* w = UiPrim__BeginPost(packet)) {
    w = VtgStateBlock__EmitTexture(w, block, 0);
    w = DrawQuad(w, mapCorners_, mapUv_, &mapColor_);
    w = VtgStateBlock__EmitTexture(w, block, 1);
    w = DrawQuad(w, markerCorners_, markerUv_, &markerColor_);
    UiPrim__EndPost(packet, w);
  }
  // The windows drawn after this one bind from the window manager's set.
  if (previous) VtgPacket__SetState(packet, previous);
}

CMWindowNaviMap::CMWindowNaviMap() { rep_ = new CMWindowNaviMapRep; }
