/*
 * Animates a short jagged strip that flies out from a start point. Setup fills the trail and the
 * per-frame step and must come before Update, which counts down the delay, shifts the trail, moves
 * the head with a random sideways jump and rebuilds the strip's eight vertices. Side gives the
 * sideways direction for both the jump and the strip's width. The bolt ends through finished_ once
 * its fade has run out.
 */
#include "effects/CTEffectBurstBolt.h"

#include "core/Random.h"
#include "effects/EffectLog.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

CTEffectBurstBolt::CTEffectBurstBolt() {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  sprite = mng ? mng->CreateSprite(2, 4, 12, 0, 0) : nullptr;
  if (sprite)
    sprite->m_nFlags |= 0x20;
  else
    EffectLog("burst bolt: no sprite");
}

CTEffectBurstBolt::~CTEffectBurstBolt() { KillSprite(sprite); }

void CTEffectBurstBolt::Setup(const VtgVector* start, const VtgVector* direction, const VtgVector* c,
                              int32_t lifeFrames, int32_t delayFrames) {
  life = lifeFrames;
  delay = delayFrames;
  colour = *c;
  const VtgVector d{direction->x, direction->y, direction->z, 0};
  VtgMath__Vec3Normalize(&step, &d);
  VtgMath__Vec3Scale(&step, &step, 4.0f);
  float r = GetRandomFloat(1.0f);
  for (int32_t j = 0; j < 4; ++j) {
    trail[j].position = *start;
    if (sprite) sprite->m_pPositions[2 * j] = sprite->m_pPositions[2 * j + 1] = {0, 0, 0, 1};
    // Spaces the texture coordinates 0.3 apart, wrapped below 1: a start of 0.5 gives 0.8, 0.1,
    // 0.4 and 0.7.
    r += 0.3f;
    if (r >= 1.0f) r -= 1.0f;
    trail[j].scroll = r;
  }
}

VtgVector CTEffectBurstBolt::Side(float s) const {
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const VtgVector forward{0, 0, 1, 0};
  const VtgVector* view = mng && mng->GetUserParam1() ? mng->GetUserParam1() : &forward;
  VtgVector side;
  VtgMath__Vec3Cross(&side, &step, view);
  // A bolt along the line of sight has no side: it stays straight.
  if (VtgMath__Vec3Length(&side) == 0.0f) return {0, 0, 0, 0};
  VtgMath__Vec3Normalize(&side, &side);
  VtgMath__Vec3Scale(&side, &side, s);
  return side;
}

int32_t CTEffectBurstBolt::Update() {
  if (delay > 0) {
    --delay;
    return 0;
  }
  ++frame;
  // Runs from the tail up, so a point is copied onwards before it is overwritten.
  for (int32_t j = 3; j >= 1; --j) {
    trail[j] = trail[j - 1];
    trail[j].scroll += 0.1f;
    if (trail[j].scroll > 1.0f) trail[j].scroll -= 1.0f;
  }
  Point& head = trail[0];
  const VtgVector wander = Side(GetRandomFloat(8.0f) - 4.0f);
  head.position.x += step.x + wander.x;
  head.position.y += step.y + wander.y;
  head.position.z += step.z + wander.z;
  head.scroll -= 0.3f;
  if (head.scroll < 0.0f) head.scroll += 1.0f;
  VtgVector faded = colour;
  if (frame > life) {
    // With colour.w at 1 the alpha runs 0.75, 0.5, 0.25, 0 over the four frames after life; the
    // fifth goes below zero and finishes the bolt.
    faded.w = 1.0f - colour.w * float(frame - life) * 0.25f;
    if (faded.w < 0.0f) {
      faded.w = 0.0f;
      finished_ = 1;
    }
  }
  // Tested after the fade, so a bolt without a sprite still ends.
  if (!sprite) return 0;
  for (int32_t j = 0; j < 4; ++j) {
    // The edges lie 2 + r and 2 - r from the point, so where there is a side the width stays 4
    // while the strip shifts: r = 1 gives 3 and 1.
    const float r = GetRandomFloat(2.0f);
    const VtgVector out = Side(2.0f + r);
    const VtgVector in = Side(2.0f - r);
    const VtgVector& p = trail[j].position;
    sprite->m_pPositions[2 * j] = {p.x + out.x + base.x, p.y + out.y + base.y, p.z + out.z + base.z, 1};
    sprite->m_pPositions[2 * j + 1] = {p.x - in.x + base.x, p.y - in.y + base.y, p.z - in.z + base.z, 1};
    sprite->SetVertex(2 * j, {0, trail[j].scroll, 1, 1});
    sprite->SetVertex(2 * j + 1, {1, trail[j].scroll, 1, 1});
    const VtgVector c = (j == 0 || j == 3) ? VtgVector{colour.x, colour.y, colour.z, 0} : faded;
    sprite->m_pColours[2 * j] = sprite->m_pColours[2 * j + 1] = c;
  }
  return 0;
}
