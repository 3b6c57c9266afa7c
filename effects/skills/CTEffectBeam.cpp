/*
 * Draws a beam as a stack of strips that each remember where their ends were. Every frame the beam
 * reads its two end points through pointers, passes the target down a chain of records so later
 * strips aim at older positions, and hands each strip its ends. An active strip then rebuilds its
 * two ribbons and shifts its own history. Last, the points of the newest active strip are copied
 * out for the lightning strands, which read them by address.
 */
#include "effects/skills/CTEffectBeam.h"

#include "effects/CTEffectSquare.h"
#include "effects/EffectClasses.h"
#include "effects/skills/SkillSprites.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/CTSpriteParticle.h"

// The two halves share the centre line and spread to opposite sides. Full colour in the centre and
// zero alpha at the rim give the soft edge.
CTEffectBeamStrip::CTEffectBeamStrip() {
  for (CTSpriteParticle*& h : halves) {
    h = skills::NewSprite(2, kPoints, -1, CTSpriteParticle::kRibbonColoured, "beam strip");
    if (h) h->m_nFlags |= 0x20;
  }
  for (int32_t i = 0; i < kPoints; ++i) {
    historyA[i] = {0, 0, 0, 0};
    historyB[i] = {0, -10, 10, 0};
  }
  maxLength = 2;
  count = 0;
  fading = 0;
  Show(0);
}

CTEffectBeamStrip::~CTEffectBeamStrip() {
  for (CTSpriteParticle*& h : halves) KillSprite(h);
}

void CTEffectBeamStrip::Setup(int32_t length, float r, float g, float b, float a, float ws, float we) {
  // At least 2, because PointAt divides by maxLength - 1, and at most kPoints, the size of the
  // histories: 0 becomes 2 and 40 becomes 16.
  maxLength = length < 2 ? 2 : length > kPoints ? kPoints : length;
  colour = {r, g, b, a};
  widthStart = ws;
  widthEnd = we;
  count = 0;
}

void CTEffectBeamStrip::Show(uint8_t on) {
  visible = on;
  // Update leaves the vertices of a hidden strip alone, so clearing the colours here is what makes
  // it vanish.
  if (on) return;
  for (CTSpriteParticle* h : halves)
    if (h)
      for (int32_t v = 0; v < 2 * kPoints; ++v) h->m_pColours[v] = {0, 0, 0, 0};
}

// Point i lies on the line between the ends as they were i history steps ago, which makes a moving
// beam bend. With maxLength 16, point 5 is a third of the way along the line in history entry 5.
VtgVector CTEffectBeamStrip::PointAt(int32_t i) const {
  const float f = float(i) / float(maxLength - 1);
  const VtgVector &a = historyA[i], &b = historyB[i];
  return {a.x * (1 - f) + b.x * f, a.y * (1 - f) + b.y * f, a.z * (1 - f) + b.z * f, 0};
}

int32_t CTEffectBeamStrip::Update() {
  if (!halves[0] || !halves[1]) return 0;
  // The strip grows from the source by one point a frame, and a fading strip shrinks back the same
  // way.
  if (fading) {
    if (count > 0) count -= 1;
  } else if (count < maxLength) {
    count += 1;
  }
  if (visible) {
    const CMParticleMngImp* mng = CMParticleMngImp::Instance();
    const VtgVector forward{0, 0, 1, 0};
    const VtgVector* view = mng && mng->GetUserParam1() ? mng->GetUserParam1() : &forward;
    const VtgVector edge{colour.x, colour.y, colour.z, 0};
    VtgVector p{}, s{};
    for (int32_t i = 0; i < kPoints; ++i) {
      // From count on, p and s keep their last values, so the remaining vertices pile up on the
      // last live point and cover no area. With count 3, points 3 to 15 repeat point 2.
      if (i < count) {
        const VtgVector d{historyB[i].x - historyA[i].x, historyB[i].y - historyA[i].y, historyB[i].z - historyA[i].z,
                          0};
        p = PointAt(i);
        // Perpendicular to both the beam and the view direction, so the ribbon turns its flat side
        // to the viewer.
        VtgMath__Vec3Cross(&s, &d, view);
        // Ends that meet, or a beam along the line of sight, have no side.
        if (VtgMath__Vec3Length(&s) > 0.0f) {
          VtgMath__Vec3Normalize(&s, &s);
          const float t = float(i) / float(maxLength);
          VtgMath__Vec3Scale(&s, &s, widthStart * (1 - t) + widthEnd * t);
        } else {
          s = {0, 0, 0, 0};
        }
      }
      for (int32_t h = 0; h < 2; ++h) {
        const float sign = h == 0 ? 1.0f : -1.0f;
        CTSpriteParticle* half = halves[h];
        half->m_pPositions[2 * i] = {p.x, p.y, p.z, 1};
        half->m_pPositions[2 * i + 1] = {p.x + sign * s.x, p.y + sign * s.y, p.z + sign * s.z, 1};
        half->m_pColours[2 * i] = colour;
        half->m_pColours[2 * i + 1] = edge;
      }
    }
  }
  // Runs from the old end down so that no entry is overwritten before it is copied. Entry 0 stays
  // until SetSource and SetTarget replace it.
  for (int32_t i = kPoints - 1; i >= 1; --i) {
    historyA[i] = historyA[i - 1];
    historyB[i] = historyB[i - 1];
  }
  return 0;
}

CTEffectBeam::CTEffectBeam(const VtgVector* src, const VtgVector* dst) : source(src), target(dst) {
  for (Record& r : records) r = Record{};
  frame = 0;
  fading = 0;
  active = 0;
  stripCount = 1;
  particlesOn = 0;
  // particlesOn must be 0 by now, or this call would make no strands.
  SetStyle(108);
}

CTEffectBeam::~CTEffectBeam() {
  for (CTParticle*& p : strands) {
    // A strand ends only when told; left alive it would read the follow
    // points of a deleted beam every frame.
    if (p && p->IsAlive() && p->m_pOwner == followPoints) {
      p->m_pOwner = nullptr;
      p->m_pFollow = nullptr;
      p->m_nFlags = 0;
    }
    p = nullptr;
  }
}

void CTEffectBeam::SetStyle(int32_t kind) {
  struct Style {
    int32_t kind, strips, maxLength;
    float r, g, b;
  };
  static constexpr Style kStyles[] = {
      {94, 2, 2, 1, 1, 0.2f},   {95, 2, 2, 1, 0.2f, 0.2f},      {96, 2, 2, 0.2f, 0.2f, 1},
      {108, 6, 16, 0.2f, 0.2f, 1}, {111, 6, 10, 0.2f, 1, 0.2f},
  };
  const Style* style = nullptr;
  for (const Style& s : kStyles)
    if (s.kind == kind) style = &s;
  // An unknown kind keeps the current style.
  if (!style) return;
  stripCount = style->strips;
  for (int32_t s = 0; s < stripCount; ++s) {
    // Later strips are fainter and, in most styles, wider. Kind 108 has six, with alpha from 1
    // down to 1/6 and width from 1.3 up to 4.8.
    const float a = 1.0f - float(s) / float(stripCount);
    float ws = 2.0f * float(s) + 0.5f, we = ws;
    if (kind == 108) ws = we = 0.7f * float(s) + 1.3f;
    if (kind == 111) ws = 1, we = 3.0f * float(s) + 4.0f;
    strips[s].Setup(style->maxLength, style->r, style->g, style->b, a, ws, we);
  }
  // Once only: a second Seiryuu style would leave three strands nobody ends.
  if (kind == 108 && !particlesOn) {
    CMParticleMngImp* mng = CMParticleMngImp::Instance();
    for (CTParticle*& p : strands) {
      p = mng ? mng->CreateFollowing(54, 43, &followPoints[0], &followPoints[0]) : nullptr;
      if (!p) continue;
      p->m_pOwner = followPoints;
      p->m_vScale.w = 1;
    }
    // Set even if a strand could not be made, so creation is not tried again.
    particlesOn = 1;
  }
}

// For end points stored in the given memory block, with its end address excluded. The target is
// copied into the beam, which then aims at that last position; the helper deals with the source.
void CTEffectBeam::DetachPointsIn(const void* begin, size_t size) {
  const auto* from = static_cast<const uint8_t*>(begin);
  auto inside = [&](const VtgVector* p) {
    const auto* at = reinterpret_cast<const uint8_t*>(p);
    return p && at >= from && at < from + size;
  };
  if (inside(target)) {
    heldTarget = *target;
    target = &heldTarget;
  }
  DetachFollowedPoint(this, &source, nullptr, begin, size);
}

int32_t CTEffectBeam::Update() {
  frame += 1;
  // Strip k aims at the target as it was k frames ago.
  for (int32_t k = kStrips - 1; k >= 1; --k) records[k].target = records[k - 1].target;
  for (Record& r : records)
    if (source) r.source = *source;
  if (target) records[0].target = *target;
  // Strips switch on from index 0 upward and off from the highest down. A fade with six active
  // strips ends on its sixth update.
  if (fading) {
    if (active > 0) active -= 1;
  } else if (active < stripCount) {
    active += 1;
  }
  for (int32_t k = 0; k < stripCount; ++k) {
    records[k].on = k < active;
    strips[k].Show(k < active ? 1 : 0);
  }
  for (int32_t k = 0; k < kStrips; ++k) {
    const Record& r = records[k];
    strips[k].SetSource(r.source.x, r.source.y, r.source.z);
    strips[k].SetTarget(r.target.x, r.target.y, r.target.z);
    if (k < active) strips[k].Update();
  }
  // When no strip is active the follow points keep their last values.
  if (particlesOn && active > 0)
    for (int32_t i = 0; i < CTEffectBeamStrip::kPoints; ++i) followPoints[i] = strips[active - 1].PointAt(i);
  return IsEnd() ? 1 : 0;
}

// attachNode has to point to a vector, the beam's far end. Both addresses are kept, not copied.
CTEffect* NewEffectBeam(int32_t kind, const VtgVector* pos, const void* attachNode) {
  auto* beam = new CTEffectBeam(pos, static_cast<const VtgVector*>(attachNode));
  // A kind not listed here keeps the 108 style set by the constructor.
  if (kind == 94 || kind == 108 || kind == 111) beam->SetStyle(kind);
  return beam;
}
