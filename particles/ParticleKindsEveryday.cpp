/*
 * Steps common effects such as dust, flashes, embers, shadows, bouncing digits and spark trails,
 * and draws the trails. A call in phase 0 sets the particle up, and later calls advance it by one
 * update and fade or end it. Particles are independent except for the swirl, whose three
 * file-level angles are shared by all its particles. The trail's step writes a ring of points into
 * the particle's work area, and its draw reads them from the oldest on, so both must agree on the
 * ring's layout.
 */
#include "particles/ParticleKindsEveryday.h"

#include <cmath>

#include "core/Random.h"
#include "math/DrawHelpers.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleDrawCursor.h"
#include "particles/ParticleKindBasics.h"
#include "particles/ParticleWorld.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"

using namespace kindstep;

namespace {

// Each new swirl particle reads these and moves them on, so successive particles continue one
// spiral and one colour sweep.
float g_swirlA = 0.0f, g_swirlB = 0.0f, g_swirlC = 0.0f;

// The work area must have room for twelve vectors, the number the spark line stores.
VtgVector* Ring(CTParticleBase& p) { return reinterpret_cast<VtgVector*>(p.m_aWork); }

}  // namespace

// After this, the next swirl particle starts the pattern from its beginning.
void ResetEverydayKindStatics() { g_swirlA = g_swirlB = g_swirlC = 0.0f; }

// Phase 1 leaves the sprite as it is. Phase 2, never set here, replaces its flags and leads into a
// slow spin: 0.0033 radians an update is about 1900 updates a turn.
void etpa_sprite(CTParticleBase& p) {
  switch (p.m_nPhase) {
    case 0:
      p.m_nFlags |= PF_VISIBLE;
      p.m_vColor = {1.0f, 1.0f, 1.0f, 0.5f};
      p.m_vScale = {1.0f, 1.0f, 1.0f, 1.0f};
      p.m_vRotation.y = p.m_vRotation.z = 0.0f, p.m_vRotation.w = 1.0f;
      p.SetTextureSize();
      p.m_nPhase = 1;
      break;
    case 2:
      p.m_nFlags = PF_ALIVE | PF_VISIBLE;
      p.m_nPhase = 3;
      [[fallthrough]];
    case 3:
      p.m_vRotation.x = WrapAngle(p.m_vRotation.x + 0.0033f);
      break;
    default:
      break;
  }
}

void etpa_stepdust(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_vColor = {0.7f, 0.6f, 0.5f, 0.0f};
    p.m_nFlags |= 0x40A;
    const float size = Rand(3.0f) + 2.5f;
    p.m_vScale.x = p.m_vScale.y = p.m_vScale.z = size;
    const CMParticleMngImp* mng = CMParticleMngImp::Instance();
    const VtgVector* eye = mng ? mng->GetEyePosition() : nullptr;
    // The tiny y keeps the length above zero when there is no eye or it is directly overhead. The
    // direction is then (0, 1, 0), which simply gives no sideways speed.
    VtgVector n{eye ? eye->x - p.m_vPosition.x : 0.0f, 0.001f, eye ? eye->z - p.m_vPosition.z : 0.0f, 0.0f};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n.x /= length, n.y /= length, n.z /= length;
    const float s = Rand(2.0f) - 1.0f;
    // A horizontal direction across the view, scaled by s between -1 and 1. The same s sets the
    // spin below, so a puff thrown further also turns faster, and the side decides the direction.
    p.m_vVelocity.x = -n.z * s, p.m_vVelocity.y = 0.0f, p.m_vVelocity.z = n.x * s;
    p.m_vPosition.x += p.m_vVelocity.x, p.m_vPosition.y += p.m_vVelocity.y, p.m_vPosition.z += p.m_vVelocity.z;
    p.m_vPosition.y += Rand(1.0f) - 1.2f;
    // The full step has already placed the puff; a fifth of it remains as drift.
    p.m_vVelocity.x *= 0.2f, p.m_vVelocity.y *= 0.2f, p.m_vVelocity.z *= 0.2f;
    p.m_vRotation.x = RandomAngle();
    p.m_vRotation.w = s * 0.07f;
    // v.w is this puff's own fade-in rate. Doubled in phase 1 it adds 0.06 to 0.26 an update,
    // reaching 0.6 in about 3 to 10 updates.
    p.m_vVelocity.w = Rand(0.1f) + 0.03f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 1) {
    p.m_vColor.w += 2.0f * p.m_vVelocity.w;
    if (p.m_vColor.w >= 0.6f) p.m_vColor.w = 0.6f, p.m_nPhase = 2;
  }
  if (p.m_nPhase != 1 && p.m_nPhase != 2) return;
  VtgVector& v = p.m_vVelocity;
  p.m_vPosition.x += v.x, p.m_vPosition.y += v.y, p.m_vPosition.z += v.z;
  // With this flag set, m_vOffset acts as an extra drift that loses 2% an update, far less than
  // the 10% taken from the sideways velocity.
  if (p.m_nFlags & 0x4000) {
    p.m_vPosition.x += p.m_vOffset.x, p.m_vPosition.y += p.m_vOffset.y, p.m_vPosition.z += p.m_vOffset.z;
    p.m_vOffset.x *= 0.98f, p.m_vOffset.y *= 0.98f, p.m_vOffset.z *= 0.98f;
  }
  p.m_vRotation.x = WrapAngle(p.m_vRotation.x + p.m_vRotation.w);
  p.m_vScale.x += 0.06f, p.m_vScale.y += 0.05f;
  v.y -= 0.002f;
  v.x *= 0.9f, v.z *= 0.9f;
  // The phase may have become 2 a few lines up, so the fade starts in the same update that reaches
  // 0.6. It takes about 25 updates.
  if (p.m_nPhase == 2 && FadeOut(p, 0.024f)) return;
  if (Culled(p)) End(p);
}

void etpa_expandflash(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x800000A;
    p.m_vScale.x = p.m_vScale.y = p.m_vScale.z = 6.0f;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 1.0f};
    p.m_vRotation.x = RandomAngle();
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  p.m_vScale.x += 0.6f, p.m_vScale.y += 0.6f;
  // Alpha lasts about ten updates, in which the scale doubles from 6 to about 12. The subtraction
  // is done in double and rounded once.
  p.m_vColor.w = float(double(p.m_vColor.w) - 0.1);
  if (p.m_vColor.w <= 0.0f) End(p);
}

void etpa_fireember(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    // The random draw picks one of two flag sets, so embers from one source are not all drawn
    // alike.
    p.m_nFlags |= GetRandom(3) != 0 ? 0x20042A : 0x40A;
    p.m_vColor = {1.6f, 1.3f, 0.4f, 0.4f};
    const float size = Rand(2.0f) + 1.0f;
    p.m_vScale.x = p.m_vScale.y = p.m_vScale.z = size;
    p.m_vVelocity.x = Rand(0.6f) - 0.3f;
    p.m_vVelocity.z = Rand(0.6f) - 0.3f;
    p.m_vVelocity.y = Rand(0.6f) - 0.3f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 1) {
    p.m_vColor.w += 0.2f;
    if (p.m_vColor.w >= 1.0f) p.m_nPhase = 2;
  }
  if (p.m_nPhase != 1 && p.m_nPhase != 2) return;
  VtgVector& v = p.m_vVelocity;
  p.m_vScale.x += 0.2f, p.m_vScale.y += 0.2f;
  v.x *= 0.98f, v.y *= 0.98f, v.z *= 0.98f;
  v.y -= 0.02f;
  // Green fades fastest, which turns the ember from yellow to red. After ten updates 1.6, 1.3, 0.4
  // has become about 0.77, 0.29, 0.22.
  p.m_vColor.x *= 0.93f, p.m_vColor.y *= 0.86f, p.m_vColor.z *= 0.94f;
  p.m_vPosition.x += v.x, p.m_vPosition.y += v.y, p.m_vPosition.z += v.z;
  if (p.m_nPhase == 2 && FadeOut(p, 0.06f)) return;
  if (Culled(p)) End(p);
}

void etpa_groundshadow(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x400012;
    p.m_vColor = {0.0f, 0.0f, 0.0f, 0.7f};
    p.m_vScale.x = p.m_vScale.y = p.m_vScale.z = 8.0f;
    p.m_vVelocity.w = 0.4f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  if (p.m_pFollow) p.m_vPosition = *p.m_pFollow;
  // The shadow follows its owner's alpha at 0.4 strength; without a source it stays at 0.7.
  if (p.m_pAlphaSource) p.m_vColor.w = p.m_vVelocity.w * *p.m_pAlphaSource;
  ParticleGroundHit hit;
  // The flag is tested first, so the ground query is skipped when it is clear. A shadow without
  // ground is only hidden, not ended, and shows again once ground is found.
  if (!(p.m_nFlags & 0x4000) || !GetParticleWorld()->GroundBelow(p.m_vPosition, false, &hit)) {
    p.m_nFlags &= ~uint32_t(PF_VISIBLE);
    return;
  }
  p.m_nFlags |= PF_VISIBLE;
  p.m_vPosition.y = hit.point.y - 0.4f;
  VtgQuat along;
  // The followed vector's w is read as the turn about the normal, so whoever supplies m_pFollow
  // must keep an angle there.
  MakeQuatFromDirection(&along, &hit.normal, p.m_pFollow ? p.m_pFollow->w : 0.0f);
  // A quarter turn about x, as 0.707107 is the sine and cosine of 45 degrees. It takes the sprite
  // from upright to lying along the surface.
  const VtgQuat quarter{0.707107f, 0.0f, 0.0f, 0.707107f};
  VtgQuat q;
  VtgQuat__Mul(&q, &along, &quarter);
  p.m_vRotation = {q.x, q.y, q.z, q.w};
}

// m_fWork remembers the starting height as the floor and v.w counts landings. Larger y is lower
// here, so the negative start speed throws the digit up.
void etpa_damagedigit(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x800042A;
    p.m_vColor = {0.0f, 0.7f, 1.0f, 1.0f};
    p.m_vScale = {3.0f, 4.0f, 1.0f, p.m_vScale.w};
    p.m_vVelocity.y = -1.41421f;
    p.m_fWork = p.m_vPosition.y;
    p.m_vVelocity.w = 0.0f;
    p.m_vRotation.x = 0.0f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 1) {
    p.m_vPosition.y += p.m_vVelocity.y;
    p.m_vVelocity.y += 0.2f;
    if (p.m_vPosition.y > p.m_fWork) {
      p.m_vPosition.y = p.m_fWork;
      p.m_vVelocity.w += 1.0f;
      // Each landing reverses the speed and halves it. The first comes on the 16th update, turning
      // about 1.79 into -0.89; the fourth moves to phase 2.
      p.m_vVelocity.y = -0.5f * p.m_vVelocity.y;
      if (p.m_vVelocity.w >= 4.0f) p.m_nPhase = 2;
    }
  } else if (p.m_nPhase == 2 && !(p.m_nFlags & 0x4000)) {
    FadeOut(p, 0.02f);
  }
}

// m_vOffset gives a horizontal direction, with v.x as the signed speed along it, v.y the vertical
// speed and v.z a fade rate. The velocity is therefore not an ordinary x, y, z vector.
void etpa_directedspark(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_vColor = {1.8f, 1.5f, 1.0f, 0.0f};
    p.m_nFlags |= 0x42A;
    p.m_vScale.x = p.m_vScale.y = p.m_vScale.z = 3.0f;
    v.x = Rand(3.0f) - 1.5f;
    v.y = 0.0f;
    // Faster sparks get a higher fade rate: 0.03 at rest and about 0.05 at a speed of 1.5. FadeOut
    // is given twice this value.
    v.z = float(std::fabs(double(v.x)) * 0.013 + 0.03);
    p.m_vPosition.y += Rand(3.0f) - 1.5f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 1) {
    // One large jump spreads the sparks along the line, after which the speed drops to a tenth so
    // they slow down near where they landed.
    p.m_vPosition.x += 2.0f * p.m_vOffset.x * v.x, p.m_vPosition.z += 2.0f * p.m_vOffset.z * v.x;
    v.x *= 0.1f;
    p.m_nPhase = 2;
  } else if (p.m_nPhase == 2) {
    p.m_vColor.w += 0.2f;
    if (p.m_vColor.w >= 1.0f) p.m_vColor.w = 1.0f, p.m_nPhase = 3;
  }
  v.x *= 0.94f;
  v.y -= 0.052f;
  p.m_vPosition.x += 2.0f * p.m_vOffset.x * v.x, p.m_vPosition.z += 2.0f * p.m_vOffset.z * v.x;
  p.m_vPosition.y += 2.0f * v.y;
  if (FadeOut(p, 2.0f * v.z)) return;
  if (Culled(p)) End(p);
}

void etpa_hueswirl(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x20042A;
    // r lies between 1 and 3, so particles start on a circle whose radius breathes between 3 and
    // 9.
    const float r = std::sin(g_swirlB) + 2.0f;
    p.m_vPosition.x += std::cos(g_swirlA) * 3.0f * r;
    p.m_vPosition.y -= 1.0f;
    p.m_vPosition.z += std::sin(g_swirlA) * 3.0f * r;
    g_swirlA = WrapAngle(g_swirlA + 0.1f);
    g_swirlB = WrapAngle(g_swirlB + 0.02f);
    p.m_vColor.w = 0.0f;
    g_swirlC = WrapAngle(g_swirlC + 0.16f);
    float rgb[3];
    // The hue argument sweeps between 170 and 290.
    HsvToRgb(rgb, std::sin(g_swirlC) * 60.0f + 230.0f, 0.6f, 1.3f);
    p.m_vColor.x = rgb[0], p.m_vColor.y = rgb[1], p.m_vColor.z = rgb[2];
    v.x = 1.0f, v.y = 0.0f, v.z = 1.0f;
    p.m_vScale.x = p.m_vScale.y = p.m_vScale.z = 3.0f;
    p.m_nCount = 0;
    p.m_fWork = RandomAngle();
    if (p.m_pFollow) p.m_vOffset = *p.m_pFollow;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  if (p.m_pFollow) {
    const VtgVector& f = *p.m_pFollow;
    // Only the followed point's change since the last update is added, so the particle keeps its
    // own swirl while being carried along. m_vOffset must then be refreshed, or the same change
    // would be added again.
    p.m_vPosition.x += f.x - p.m_vOffset.x, p.m_vPosition.y += f.y - p.m_vOffset.y;
    p.m_vPosition.z += f.z - p.m_vOffset.z;
    p.m_vOffset = f;
  }
  p.m_vPosition.x += std::cos(p.m_fWork) * v.x;
  p.m_vPosition.y += 2.0f * v.y;
  p.m_vPosition.z += std::sin(p.m_fWork) * v.z;
  p.m_fWork = WrapAngle(p.m_fWork + 0.1f);
  v.x *= 0.9f, v.z *= 0.9f;
  v.y -= 0.02f;
  // Twenty updates fade in and hold, and the fade-out starts on the 21st.
  if (++p.m_nCount >= 21) {
    FadeOut(p, 0.1f);
  } else if (p.m_vColor.w < 1.0f) {
    p.m_vColor.w += 0.2f;
  }
}

void etpa_hitflash(CTParticleBase& p) {
  struct Flash {
    float scale, growth, decay, alphaStep;
    bool yellows;
  };
  // In all three rows alpha runs out before growth does. Kind 13 lasts about 6 updates from 1.2 at
  // 0.2 each, while its growth would need 15 to reach zero. Retuning one number can upset that.
  const Flash f = p.m_nKind == 13   ? Flash{4.0f, 1.2f, 0.08f, 0.2f, false}
                  : p.m_nKind == 14 ? Flash{4.5f, 3.0f, 0.3f, 0.15f, false}
                                    : Flash{7.5f, 3.0f, 0.16f, 0.3f, true};
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x820002A;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 1.2f};
    p.m_vScale.x = p.m_vScale.y = p.m_vScale.z = f.scale;
    p.m_vVelocity.y = f.growth;
    p.m_vRotation.x = RandomAngle();
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 1) {
    // Cleared on the first update after setup, so the flag does not outlast the flash's start.
    p.m_nFlags &= ~uint32_t(PF_DOUBLECOLOR);
    p.m_nPhase = 2;
  }
  if (p.m_nPhase != 2) return;
  p.m_vScale.x += 2.0f * p.m_vVelocity.y, p.m_vScale.y += 2.0f * p.m_vVelocity.y;
  if (p.m_vVelocity.y > 0.0f) p.m_vVelocity.y -= f.decay;
  if (f.yellows && p.m_vColor.z > 0.0f) p.m_vColor.z -= 0.2f;
  FadeOut(p, f.alphaStep);
}

void etpa_sparkline(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  VtgVector* ring = Ring(p);
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x20022A;
    p.m_nDrawKind = 10;
    p.m_vColor = {1.0f, 1.0f, 0.8f, 1.4f};
    p.m_vScale.x = p.m_vScale.y = p.m_vScale.z = 2.0f;
    v.x = Rand(2.0f) - 1.0f;
    v.y = Rand(1.0f) - 1.5f;
    v.z = Rand(2.0f) - 1.0f;
    p.m_vPosition.w = 1.0f;
    // A random start between 0 and 7 staggers the lifetimes: fading begins at count 10, so after
    // 10 updates for a 0 and 3 for a 7.
    p.m_nCount = uint8_t(GetRandom(8));
    p.m_nCount2 = 0;
    p.m_fWork = 0.88f;
    // Every slot starts at the spawn point, so the first draws show a short line and not old
    // contents of the work area.
    for (int32_t i = 0; i < 12; ++i) ring[i] = p.m_vPosition;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  v.w = 0.0f;
  // Three small steps an update give the trail a smoother curve. The drag factor rises from 0.88
  // by 0.004 a step, so damping fades out after about 30 steps, or ten updates.
  for (int32_t k = 0; k < 3; ++k) {
    p.m_vPosition.x += 2.0f * v.x, p.m_vPosition.y += 2.0f * v.y, p.m_vPosition.z += 2.0f * v.z;
    v.y += 0.008f;
    if (p.m_fWork < 1.0f) {
      p.m_fWork += 0.004f;
      v.x *= p.m_fWork, v.y *= p.m_fWork, v.z *= p.m_fWork;
    }
    // The ring is four groups of three points, and each update overwrites one group. With count 5
    // the group is 1, slots 3 to 5.
    ring[3 * (p.m_nCount % 4) + k] = p.m_vPosition;
  }
  ++p.m_nCount;
  if (p.m_nCount >= 10) FadeOut(p, 0.2f);
}

void etpa_sparklinedraw(CTParticleBase& p) {
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor) return;
  // Every line refills it; it is shared only to keep the draws' stack small.
  static VtgColor colours[12];
  VtgVector points[12];
  const VtgVector* ring = Ring(p);
  // The step has already raised the count, so it now points at the oldest group. Reading from
  // there puts the points in travel order; starting elsewhere would join the newest to the oldest.
  const int32_t start = 3 * (p.m_nCount % 4);
  for (int32_t i = 0; i < 12; ++i) {
    // Alpha climbs from a twelfth at the tail to full at the newest point.
    colours[i] = {p.m_vColor.x, p.m_vColor.y, p.m_vColor.z, p.m_vColor.w * float(i + 1) / 12.0f};
    points[i] = ring[(start + i) % 12];
  }
  VtgMatrix identity;
  // The stored points are already world positions, so the line needs no transform of its own.
  VtgMath__MtxIdentity(&identity);
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  w = VtgPrim__DrawLineStrip3DColors(w, 0, &identity, 12, nullptr, colours, points, nullptr);
  *cursor = VtgGe__Addr(w);
}
