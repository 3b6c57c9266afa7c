// The sword trail: a B-spline ribbon through the newest blade samples,
// textured by the element of the running technique.
#include <cstdint>

#include "actors/CTSwordStyle.h"
#include "actors/CTValObj.h"
#include "graphics/CMPictureList.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace actors {

namespace {

// By element: the picture each trail texture is.
constexpr const char* kTrailPictures[5] = {"kiseki1", "kiseki5", "kiseki4", "kiseki2", "kiseki3"};
constexpr float kTipAlphaStep = 0.0840625f;

struct TrailShared {
  TrailTextureSource source;
  int32_t slot[5] = {-1, -1, -1, -1, -1};
  bool looked = false;
  VtgVector uv[kTrailVertices];
  bool uvBuilt = false;
};

TrailShared& Shared() {
  static TrailShared shared;
  return shared;
}

// Looked up on first use and again after each field load.
void RefreshTextures() {
  TrailShared& t = Shared();
  uint8_t* reload = t.source.reloadSwitch ? t.source.reloadSwitch() : nullptr;
  if (t.looked && !(reload && *reload)) return;
  if (reload) *reload = 0;
  t.looked = true;
  const CMPictureList* list = t.source.pictures ? t.source.pictures() : nullptr;
  for (int32_t i = 0; i < 5; ++i) t.slot[i] = list ? CMPictureList::FindSlotOrNone(list, kTrailPictures[i]) : -1;
}

const VtgVector* TrailUvs() {
  TrailShared& t = Shared();
  if (!t.uvBuilt) {
    for (int32_t k = 0; k < kTrailSteps; ++k) {
      const float u = 1.0f - 0.02f * float(k);
      t.uv[2 * k] = {u, 0.995f, 1.0f, 1.0f};
      t.uv[2 * k + 1] = {u, 0.005f, 1.0f, 1.0f};
    }
    t.uvBuilt = true;
  }
  return t.uv;
}

}  // namespace

SwordTrailColours::SwordTrailColours() {
  for (VtgColor& colour : c) colour = {1.0f, 1.0f, 1.0f, 0.0f};
}

void SetTrailTextureSource(const TrailTextureSource& source) {
  Shared().source = source;
  Shared().looked = false;
}

int32_t TrailTextureSlot(int32_t element) {
  RefreshTextures();
  return element >= 0 && element < 5 ? Shared().slot[element] : -1;
}

void CTValObj::SetTrailColour(const VtgColor& colour) {
  for (VtgColor& c : trailColours.c) c = colour;
}

bool CTValObj::BuildSwordTrail(SwordTrailStrip* out) {
  if (!motion.GetSpeedScaleFlag() || !sword.model || !sword.shown || trailFlash == 0.0f) return false;
  // Newest first; the newest three times, so a trail drawn right after the
  // sword comes out starts at the blade even while older samples are stale.
  const uint32_t newest = (trailIndex + 7u) % 8u;
  VtgVector base[8], tip[8];
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t j = i < 3 ? newest : (newest + 8u - (i - 2u)) % 8u;
    base[i] = trailBase[j];
    tip[i] = trailTip[j];
  }
  const VtgVector* uv = TrailUvs();
  for (int32_t s = 0; s < 5; ++s)
    for (int32_t t = 0; t < 4; ++t) {
      const int32_t k = 4 * s + t;
      trailColours.c[2 * k + 1].a = float(19 - k) * kTipAlphaStep * trailFlash;
      EvalSplineStep(&out->position[2 * k], &base[s], t);
      EvalSplineStep(&out->position[2 * k + 1], &tip[s], t);
      out->position[2 * k].w = out->position[2 * k + 1].w = 1.0f;
    }
  for (int32_t v = 0; v < kTrailVertices; ++v) out->colour[v] = trailColours.c[v], out->uv[v] = uv[v];
  return true;
}

void CTValObj::DrawSwordTrail(VtgPacket* packet) {
  SwordTrailStrip strip;
  if (!packet || !BuildSwordTrail(&strip)) return;
  const int32_t element = status ? status->TechniqueElement(currentTechnique + 1) : 0;
  const int32_t slot = TrailTextureSlot(element);
  const uint32_t slotId = uint32_t(slot);
  // Far trails first among the translucent segments.
  const VtgStateDesc desc{1.0f, slot >= 0 ? &slotId : nullptr, slot >= 0 ? 1u : 0u, 1, 2, 0};
  VtgStateBlock* previous = packet->currentBlock.get();
  VtgStateBlock* block = VtgPacket__GetStateBlock(packet, &desc);
  VtgPacket__SetState(packet, block);
  const VtgCamera* camera = VtgPacket__GetCamera(packet);
  const float depth = camera ? VtgCamera__GetDepth(camera, &strip.position[0]) : 0.0f;
  if (uint32_t* w = guest::FromGuest<uint32_t>(VtgPacket__BeginSortedSegment(packet, depth))) {
    w = VtgPrim__Begin3D(w, packet, slot >= 0 ? 1 : 0);
    w = VtgRenderState__EmitBlendPreset(w, element == 2 ? 16 : 17);
    *w++ = 0xE7000001;  // depth writes off
    *w++ = 0x1D000000;  // no back-face culling
    *w++ = 0x21000001;  // blending on
    *w++ = 0x22000001;  // alpha test on, always passing
    w = VtgGe__SetAlphaTest(w, 1, 0, 0xFF);
    *w++ = 0xE90000FF;  // destination alpha kept
    if (slot >= 0) {
      w = VtgStateBlock__EmitTexture(w, block, 0);
      w = VtgGe__SetTextureFunction(w, 0, 1, 0);
    }
    w = VtgPrim__SetWorldMatrix(w, VtgMath__GetIdentityMatrix());
    w = VtgPrim__DrawStripArraysLit(w, kTrailVertices, strip.position, nullptr, strip.colour,
                                    slot >= 0 ? strip.uv : nullptr, nullptr, 0, nullptr);
    // What the frame's defaults were for whatever draws next.
    *w++ = 0xE7000000;
    *w++ = 0xE9000000;
    *w++ = 0xDBFF0006;
    VtgPacket__EndSortedSegment(packet, VtgGe__Addr(w));
  }
  if (previous) VtgPacket__SetState(packet, previous);
}

}  // namespace actors
