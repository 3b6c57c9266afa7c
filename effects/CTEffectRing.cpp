/*
 * Draws a closed band of 17 vertex pairs, 34 vertices in one sprite, and rewrites its positions
 * and colours each frame. Create comes first, since it makes the sprite and its texture
 * coordinates; SetKey then fills the keys. Each Update steps the frame, finds the two keys around
 * it, blends them and hands the result to BuildRing. Without a sprite nothing is drawn, but the
 * frames still count and the ring still ends.
 */
#include "effects/CTEffectRing.h"

#include <cmath>

#include "core/Random.h"
#include "effects/EffectLog.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

namespace {
constexpr float kTwoPi = 6.28318531f;
}  // namespace

CTEffectRing::~CTEffectRing() { KillSprite(sprite); }

// Leaves the keys and the sprite alone, so calling it again replays the same animation, now round
// the origin.
void CTEffectRing::Init() {
  finished_ = 0;
  frame = 0;
  centre = {0, 0, 0, 0};
  uvFlicker = 0;
}

void CTEffectRing::Create(int32_t textureSet, uint8_t radial) {
  radialUv = radial;
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  sprite = mng ? mng->CreateSprite(2, 17, textureSet, 0, 0) : nullptr;
  if (!sprite) {
    EffectLog("ring: no sprite for texture set %d", textureSet);
    return;
  }
  sprite->m_nFlags |= 0x20;
  // All four components start at zero, so nothing shows before the first Update.
  for (int32_t i = 0; i < 34; ++i) sprite->m_pColours[i] = {0, 0, 0, 0};
  if (radialUv) {
    BuildRadialUvTable();
    SetRingUvs(GetRandom(16));
    return;
  }
  // u alternates between 0 and 1, which mirrors the texture from one segment to the next. Sixteen
  // is even, so the closing pair takes u 0 like the first and leaves no seam.
  for (int32_t i = 0; i < 16; ++i) {
    const float u = (i & 1) ? 1.0f : 0.0f;
    sprite->SetVertex(2 * i, {u, 0, 1, 1});
    sprite->SetVertex(2 * i + 1, {u, 1, 1, 1});
  }
  sprite->SetVertex(32, {0, 0, 1, 1});
  sprite->SetVertex(33, {0, 1, 1, 1});
}

void CTEffectRing::SetKey(int32_t k, int32_t f, float radiusA, float radiusB, float height, float r, float g, float b,
                          float a) {
  if (k < 0 || k > 2) {
    EffectLog("ring: key %d ignored", k);
    return;
  }
  keys[k] = {{r, g, b, a}, f, radiusA, radiusB, height};
}

// Sixteen points on the circle inscribed in the texture: sine and cosine are moved from [-1, 1] to
// [0, 1]. Entry 4, a quarter turn, gives u 1 and v 0.5.
void CTEffectRing::BuildRadialUvTable() {
  for (int32_t i = 0; i < 16; ++i) {
    const float a = float(i) * kTwoPi / 16.0f;
    uTable[i] = (std::sin(a) + 1.0f) * 0.5f;
    vTable[i] = (std::cos(a) + 1.0f) * 0.5f;
  }
}

void CTEffectRing::SetRingUvs(uint32_t start) {
  if (!sprite) return;
  for (uint32_t m = 0; m < 16; ++m) {
    // The start turns the texture round the ring and wraps: start 14 with m 3 reads entry 1.
    const uint32_t p = (start + m) % 16;
    sprite->SetVertex(int32_t(2 * m), {uTable[p], vTable[p], 1, 1});
    sprite->SetVertex(int32_t(2 * m + 1), {0.5f, 0.5f, 1, 1});
  }
  sprite->SetVertex(32, {uTable[start % 16], vTable[start % 16], 1, 1});
  sprite->SetVertex(33, {0.5f, 0.5f, 1, 1});
}

void CTEffectRing::BuildRing(const VtgVector& colour, float radiusA, float radiusB, float height) {
  if (!sprite) return;
  // Seventeen steps, as step 16 returns to angle 0 and closes the band. The height lifts the A
  // edge only; the B edge stays level with the centre.
  for (int32_t i = 0; i <= 16; ++i) {
    const float a = float(i) * kTwoPi / 16.0f;
    const float s = std::sin(a), c = std::cos(a);
    sprite->m_pPositions[2 * i] = {s * radiusA + centre.x, height + centre.y, c * radiusA + centre.z, 1};
    sprite->m_pPositions[2 * i + 1] = {s * radiusB + centre.x, centre.y, c * radiusB + centre.z, 1};
    sprite->m_pColours[2 * i] = colour;
    sprite->m_pColours[2 * i + 1] = colour;
  }
}

int32_t CTEffectRing::Update() {
  ++frame;
  if (uvFlicker) SetRingUvs(GetRandom(16));
  // Finds the first key still ahead, so key frames must not decrease. With keys at 0, 10 and 30,
  // frame 9 blends keys 0 and 1, frame 10 starts on key 1 exactly, and frame 30 ends the ring.
  int32_t k = 1;
  while (k <= 2 && keys[k].frame <= frame) ++k;
  if (k <= 2) {
    const Key& from = keys[k - 1];
    const Key& to = keys[k];
    const int32_t span = to.frame - from.frame;
    // Keys on one frame would divide by zero: the later one shows at once.
    const float t = span != 0 ? float(frame - from.frame) / float(span) : 1.0f;
    const float s = 1.0f - t;
    const VtgVector colour{from.colour.x * s + to.colour.x * t, from.colour.y * s + to.colour.y * t,
                           from.colour.z * s + to.colour.z * t, from.colour.w * s + to.colour.w * t};
    BuildRing(colour, from.radiusA * s + to.radiusA * t, from.radiusB * s + to.radiusB * t,
              from.height * s + to.height * t);
  } else {
    if (sprite)
      for (int32_t i = 0; i < 34; ++i) sprite->m_pColours[i] = {0, 0, 0, 0};
    finished_ = 1;
  }
  return 0;
}
