/*
 * Keeps a health bar over an actor in two halves that meet only in the particle's fields. The
 * update sets the particle up, seeds its numbers from the actor's status, and from then on places
 * the bar, fades it and follows changes in hit points. The draw changes no particle field: it
 * reads the stored pixel, the alpha and the numbers and appends GE commands at the shared cursor.
 * The numbers must be seeded before the first frame step, which compares the status against them.
 */
#include "particles/ParticleHpGauge.h"

#include <cstring>

#include "core/CMSystemConfig.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleDrawCursor.h"
#include "particles/ParticleWorld.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgState.h"

namespace {

// The fields the gauge keeps its numbers in.
float& MaxHp(CTParticleBase& p) { return p.m_vOffset.x; }
float& ShownHp(CTParticleBase& p) { return p.m_vOffset.z; }
float& CurrentHp(CTParticleBase& p) { return p.m_vOffset.w; }
float& FlashTimer(CTParticleBase& p) { return p.m_fWork; }
float& Fade(CTParticleBase& p) { return p.m_vRotation.w; }

const CTCharStatus* Status(const CTParticleBase& p) { return static_cast<const CTCharStatus*>(p.m_pOwner); }

void StoreAt(CTParticleBase& p, const HpGaugeAt& at) { std::memcpy(p.m_aWork, &at, sizeof at); }

void Init(CTParticleBase& p) {
  // Flat rectangles and lines only: no picture is bound for them.
  p.m_nFlags |= 0x00400078 | PF_UNTEXTURED;
  p.m_nDrawKind = 98;
  // Only y of m_vOffset is a true offset, since the other three hold the numbers; up is negative
  // y, so the bar sits 18 units above the followed point.
  p.m_vOffset.y = -18.0f;
  p.m_vScale.y = -3.7f;
  Fade(p) = 0.0f;
  p.m_nTexSet = 0;
  p.m_nPhase = 1;
}

bool OptionB() {
  const CMSystemConfig* config = GetSystemConfig();
  return config && config->GetOptionB();
}

void Frame(CTParticleBase& p) {
  // Hidden first, so that each early return below leaves the bar undrawn. Those returns also leave
  // the numbers alone, so a hit taken off the screen starts its flash once the bar is back.
  p.m_nFlags &= ~uint32_t(PF_VISIBLE);
  const CTCharStatus* status = Status(p);
  if (!status || !p.m_pFollow || !OptionB()) return;
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const VtgVector* view = mng ? mng->GetViewDirection() : nullptr;
  const float pull = p.m_vScale.y;
  p.m_vPosition = *p.m_pFollow;
  if (view) p.m_vPosition.x += view->x * pull, p.m_vPosition.y += view->y * pull, p.m_vPosition.z += view->z * pull;
  p.m_vPosition.y += p.m_vOffset.y;
  CMParticleWorld* world = GetParticleWorld();
  HpGaugeAt at{};
  if (!world->WorldToScreen(p.m_vPosition, &at.x, &at.y, &at.depth)) return;
  StoreAt(p, at);
  // These are pixels from the screen's centre, and the limits reach past its half size of 240 by
  // 136, so a bar whose centre has just left can still show its near end.
  if (at.depth < 33.0f || at.x < -360 || at.x > 360 || at.y < -272 || at.y > 272) return;
  at.x += 240, at.y += 136;
  StoreAt(p, at);
  p.m_nFlags |= PF_VISIBLE;
  const int32_t hp = status->GetHp();
  float& fade = Fade(p);
  if (world->PlayerDown() || hp == 0) {
    fade -= 0.02f;
    if (fade < 0.0f) fade = 0.0f;
  } else {
    fade += 0.02f;
    if (fade > 1.0f) fade = 1.0f;
  }
  p.m_vColor.w = (p.m_pAlphaSource ? *p.m_pAlphaSource : 1.0f) * fade;
  // A gain shows at once, with no flash. The maximum is read again here and lifted to hp if that
  // is larger, so the fill does not outgrow the frame.
  if (float(hp) > CurrentHp(p)) {
    MaxHp(p) = float(hp > status->maxHp ? hp : status->maxHp);
    CurrentHp(p) = ShownHp(p) = float(hp);
    FlashTimer(p) = 0.0f;
  } else if (float(hp) < CurrentHp(p)) {
    // After a hit from 100 to 80 the red spans 80 to 100; a second hit to 70 before it ends
    // restarts the timer and widens it to 70 to 100, as the shown value is still 100.
    FlashTimer(p) = 1.0f;
    CurrentHp(p) = float(hp);
  }
  if (FlashTimer(p) > 0.0f) {
    FlashTimer(p) -= 0.04f;
    if (FlashTimer(p) <= 0.0f) ShownHp(p) = float(hp);
  }
}

struct GaugeStyle {
  VtgColor fill;
  float pixelsPerHp;
  float halfHeight;
};

// The scale drops as the maximum grows: 50 gives a bar of 100 pixels, 150 gives 150, 500 gives 250
// and 1000 only 100, though twice as high.
GaugeStyle StyleFor(float maxHp) {
  if (maxHp > 500.0f) return {{0.0f, 0.8f, 0.0f, 1.0f}, 0.1f, 4.0f};
  if (maxHp > 150.0f) return {{0.0f, 0.0f, 1.0f, 1.0f}, 0.5f, 2.0f};
  if (maxHp > 50.0f) return {{0.0f, 0.6f, 0.6f, 1.0f}, 1.0f, 2.0f};
  return {{0.0f, 0.8f, 0.0f, 1.0f}, 2.0f, 2.0f};
}

// One edge of the frame, brightest in its middle.
uint32_t* DrawGaugeEdge(uint32_t* w, float x0, float y0, float x1, float y1, float depth, float alpha) {
  const VtgVector a{x0, y0, depth, 1.0f}, b{x1, y1, depth, 1.0f};
  const VtgVector m{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, depth, 1.0f};
  const VtgColor end{0.4f, 0.3f, 0.0f, alpha}, middle{1.0f, 0.8f, 0.0f, alpha};
  w = VtgPrim__DrawGouraudLine(w, &a, &m, &end, &middle);
  return VtgPrim__DrawGouraudLine(w, &b, &m, &end, &middle);
}

uint32_t* Rect(uint32_t* w, float x0, float y0, float x1, float y1, float depth, const VtgColor& c) {
  const VtgVector a{x0, y0, depth, 1.0f}, b{x1, y1, depth, 1.0f};
  return VtgPrim__DrawRect(w, &a, &b, &c);
}

}  // namespace

HpGaugeAt GetHpGaugeAt(const CTParticleBase& p) {
  HpGaugeAt at;
  std::memcpy(&at, p.m_aWork, sizeof at);
  return at;
}

void etpa_hpgauge(CTParticleBase& p) {
  switch (p.m_nPhase) {
    case 0:
      Init(p);
      break;
    case 1:
      if (const CTCharStatus* status = Status(p)) {
        MaxHp(p) = float(status->maxHp);
        CurrentHp(p) = ShownHp(p) = float(status->GetHp());
      }
      p.m_nPhase = 2;
      [[fallthrough]];
    case 2:
      Frame(p);
      break;
    default:
      break;
  }
}

void etpa_hpgaugedraw(CTParticleBase& p) {
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor) return;
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  const float alpha = p.m_vColor.w;
  GaugeStyle style = StyleFor(MaxHp(p));
  style.fill.a = alpha;
  const VtgColor back{0.0f, 0.0f, 0.0f, alpha * 0.5f};
  const VtgColor flash{1.0f, 0.0f, 0.0f, FlashTimer(p)};
  const bool solid = alpha >= 0.2f;
  if (solid) *w++ = 0xE7000000;
  w = VtgRenderState__EmitBlendPreset(w, 16);
  const HpGaugeAt at = GetHpGaugeAt(p);
  const float x = float(at.x), y = float(at.y), depth = at.depth;
  // With a maximum of 100 at x 240 the frame runs from 189 to 290 and the inside from 190 to 290;
  // at 80 hit points the fill stops at 270 and the dark rest follows.
  const float width = MaxHp(p) * style.pixelsPerHp;
  const float left = x - width / 2.0f - 1.0f, right = x + width / 2.0f;
  const float top = y - style.halfHeight, bottom = y + style.halfHeight;
  w = DrawGaugeEdge(w, left, top, right, top, depth, alpha);
  w = DrawGaugeEdge(w, left, bottom, right + 1.0f, bottom, depth, alpha);
  w = DrawGaugeEdge(w, right, top, right, bottom + 1.0f, depth, alpha);
  w = DrawGaugeEdge(w, left, top, left, bottom, depth, alpha);
  const float x0 = x - width / 2.0f;
  const float current = x0 + CurrentHp(p) * style.pixelsPerHp;
  w = Rect(w, x0, top + 1.0f, current, bottom, depth, style.fill);
  w = Rect(w, current, top + 1.0f, x0 + width, bottom, depth, back);
  if (FlashTimer(p) > 0.0f) w = Rect(w, current, top + 1.0f, x0 + ShownHp(p) * style.pixelsPerHp, bottom, depth, flash);
  if (solid) *w++ = 0xE7000001;
  *cursor = VtgGe__Addr(w);
}
