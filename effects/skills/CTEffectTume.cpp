/*
 * Ties a claw model and a set of trails to a matrix that belongs to the creator and is read again
 * through the pointer on every update. A level between 0 and 8 climbs until fading begins and then
 * sinks, and the model's colour and alpha are worked out from it. Fading comes from the timer or
 * from a StartFade call, and the effect counts as ended once the level is back at zero and the
 * first trail has finished. The second class swings one trail round the origin, and its Update
 * always returns 0.
 */
#include "effects/skills/CTEffectTume.h"

#include <cmath>
#include <numbers>

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectLocus.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"
#include "effects/EffectLog.h"

namespace {

struct Edge {
  float x, y, z;
};
// The blades' edge points in the owner's space (edge A, edge B).
constexpr Edge kBlades[CTEffectTume::kTrails][2] = {
    {{0, 31.05f, -71.7f}, {0, 3.3f, -69.45f}},
    {{-28.35f, 26.25f, -66.9f}, {-33, 2.55f, -64.8f}},
    {{28.35f, 26.25f, -66.9f}, {33, 2.55f, -64.8f}},
};

// The point goes in with w = 0, so the product holds only rotation and scale; the translation in
// column 3 is added by hand.
VtgVector Apply(const VtgMatrix& m, const Edge& e) {
  const VtgVector v{e.x, e.y, e.z, 0};
  VtgVector out;
  VtgMath__MtxApplyVec4(&out, &m, &v);
  return {out.x + m.col[3].x, out.y + m.col[3].y, out.z + m.col[3].z, 0};
}

// ClampColour works in place through a pointer, so this by-value copy lets literals be clamped
// inside an initialiser.
float Clamped(float v, bool alpha) {
  ClampColour(&v, alpha);
  return v;
}

}  // namespace

CTEffectTume::CTEffectTume(const VtgMatrix* owner) : ownerMatrix(owner) {
  level = 0;
  for (CTEffectLocus*& t : trails) {
    VtgVector a{1, 0.3f, 0.3f, 1}, b{1, 1, 1, 0};
    t = new CTEffectLocus;
    t->Setup(8, &a, &b);
  }
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  claw = mng ? mng->CreateModelEffect("tume.vtr", 0) : nullptr;
  if (claw) {
    claw->colourOverride = 1;
    if (claw->nodeColour && claw->nodeCount > 0)
      claw->nodeColour[0] = {Clamped(1, false), Clamped(1, false), Clamped(0.7f, false), Clamped(0, true)};
    claw->scale = {0, 0, 0, claw->scale.w};
  } else {
    EffectLog("claw: no model tume.vtr");
  }
  VtgMath__MtxIdentity(&clawMatrix);
  timer = 0;
  fading = 0;
}

CTEffectTume::~CTEffectTume() {
  for (CTEffectLocus*& t : trails) {
    delete t;
    t = nullptr;
  }
  // The trails are owned and deleted, but the model is only asked to end and its pointer dropped.
  if (claw) claw->endRequest = 1;
  claw = nullptr;
}

// Update calls this on every frame from the 15th on, so each trail gets the request repeatedly.
void CTEffectTume::StartFade() {
  for (CTEffectLocus* t : trails) t->StartFade();
  fading = 1;
}

bool CTEffectTume::IsEnd() { return fading && level == 0 && trails[0]->IsEnd(); }

int32_t CTEffectTume::Update() {
  // Without an earlier StartFade the level is 8 from update 8 to 14; update 15 starts the fade and
  // already lowers it to 7, and update 22 reaches 0.
  timer += 1;
  if (timer >= 15) StartFade();
  if (fading) {
    if (level > 0) level -= 1;
  } else if (level < 8) {
    level += 1;
  }
  const float l = float(level) / 8.0f;
  if (claw) {
    for (uint32_t i = 0; claw->nodeColour && i < claw->nodeCount; ++i)
      claw->nodeColour[i] = {l, l, l * 0.7f, l * 0.3f};
    claw->alpha = l * 0.3f;
  }
  // Both heads are set before the trail advances, so it moves on with this frame's blade position.
  // Without an owner matrix the trails still update.
  for (int32_t i = 0; i < kTrails; ++i) {
    if (ownerMatrix) {
      const VtgVector a = Apply(*ownerMatrix, kBlades[i][0]), b = Apply(*ownerMatrix, kBlades[i][1]);
      trails[i]->SetHeadA(a.x, a.y, a.z);
      trails[i]->SetHeadB(b.x, b.y, b.z);
    }
    trails[i]->Update();
  }
  if (ownerMatrix) {
    VtgMatrix m = *ownerMatrix;
    const VtgVector s{1.5f, 1.5f, 1.5f, 1};
    VtgMath__MtxScale(&m, &m, &s);
    clawMatrix = m;
    if (claw) {
      claw->worldMatrix = m;
      claw->dirty = 0;
    }
  }
  return IsEnd() ? 1 : 0;
}

CTEffectTestMavi::CTEffectTestMavi() {
  angle = 0;
  VtgVector a{1, 0, 0, 1}, b{1, 1, 1, 0};
  trail = new CTEffectLocus;
  trail->Setup(16, &a, &b);
}

CTEffectTestMavi::~CTEffectTestMavi() {
  delete trail;
  trail = nullptr;
}

int32_t CTEffectTestMavi::Update() {
  // Steps of 5 with a reset at 360 make one turn in 72 updates.
  angle += 5;
  if (angle >= 360) angle = 0;
  const float r = float(angle) * 2.0f * std::numbers::pi_v<float> / 360.0f;
  const float sa = std::sin(r), ca = std::cos(r);
  // The sine is negated for B, so the two heads circle in opposite directions: at 90 degrees A is
  // at (16, 0, 0) and B at (-8, 20, 0).
  trail->SetHeadA(16 * sa, 0, 8 * ca);
  trail->SetHeadB(-8 * sa, 20, 16 * ca);
  trail->Update();
  return 0;
}

CTEffect* NewEffectTume(int32_t, const VtgMatrix* owner, const void*) { return new CTEffectTume(owner); }
CTEffect* NewEffectTestMavi(int32_t, const VtgVector*, const void*) { return new CTEffectTestMavi; }
