/*
 * Draws a ball of jagged lightning from sixteen bolts and a glow, all placed round one anchor. The
 * ball's Update moves each bolt's animation on, passes the resulting angles, distances and width
 * to the bolt, gives it the anchor and then updates it, which rebuilds its points and writes them
 * into its sprite. The anchor may be the creator's vector or the ball's own held point, and a
 * separate writable pointer records whether SetAnchor may change it. Neither the bolts nor the
 * ball report an end from Update, so their owner decides how long they live.
 */
#include "effects/skills/CTEffectInazumaBall.h"

#include <numbers>

#include "core/Random.h"
#include "effects/EffectClasses.h"
#include "effects/skills/SkillSprites.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

namespace {

constexpr float kDegToRad = 2.0f * std::numbers::pi_v<float> / 360.0f;

// One turn at most is added or taken off, which is enough for -540 to 540: 185 becomes -175 and
// 403 becomes 43.
float WrapDegrees(float a) {
  if (a > 180.0f) return a - 360.0f;
  if (a < -180.0f) return a + 360.0f;
  return a;
}

}  // namespace

CTEffectInazumaBolt::CTEffectInazumaBolt() { Init(); }

CTEffectInazumaBolt::~CTEffectInazumaBolt() { KillSprite(sprite); }

void CTEffectInazumaBolt::Init() {
  sprite = nullptr;
  SetParams(180, 0, 0, 5, 10, 0.3f);
  sprite = skills::NewSprite(2, 7, 12, CTSpriteParticle::kRibbonColoured, "lightning bolt");
  if (!sprite) return;
  sprite->m_nFlags |= 0x20;
  // Two vertices belong to each of the seven points, so the first four points are opaque and the
  // fade begins at the fifth: vertex 8 has alpha 6/7, and the last, vertex 13, has 1/7.
  for (int32_t v = 0; v < 14; ++v)
    sprite->m_pColours[v] = v < 7 ? VtgVector{1, 1, 1, 1} : VtgVector{1, 1, 1, 1.0f - float(v - 7) / 7.0f};
}

void CTEffectInazumaBolt::SetParams(float ax, float ay, float az, float startD, float endD, float half) {
  angles[0] = WrapDegrees(ax);
  angles[1] = WrapDegrees(ay);
  angles[2] = WrapDegrees(az);
  startDist = startD;
  endDist = endD;
  halfWidth = half;
}

int32_t CTEffectInazumaBolt::Update() {
  // The points have to be built first, since WritePoints takes both the positions and the segment
  // directions from them.
  BuildPoints();
  WritePoints();
  return 0;
}

void CTEffectInazumaBolt::BuildPoints() {
  VtgMatrix identity, r;
  VtgMath__MtxIdentity(&identity);
  const VtgVector rad{angles[0] * kDegToRad, angles[1] * kDegToRad, angles[2] * kDegToRad, 0};
  VtgMath__MtxRotateZYX(&r, &identity, &rad);
  // Both ends lie on the y axis before the rotation and leave out the anchor, which is added to
  // each point at the end.
  const VtgVector s{0, startDist, 0, 0}, e{0, endDist, 0, 0};
  VtgMath__MtxApplyVec4(&start, &r, &s);
  VtgMath__MtxApplyVec4(&end, &r, &e);
  for (int32_t i = 0; i < 7; ++i) {
    const float t = float(i) / 6.0f;
    VtgVector p{end.x * t + start.x * (1.0f - t), end.y * t + start.y * (1.0f - t), end.z * t + start.z * (1.0f - t), 0};
    // The jitter grows with i, so the inner end stays fixed while the outer one thrashes. With
    // distances 2.5 and 8.33, point 6 is shifted by up to 1.25 on each of the two axes. The shift
    // is made in x and z and then turned by the same matrix, which keeps it square to the bolt.
    const float jx = (startDist - endDist) * (GetRandomFloat(0.5f) - 0.25f) * float(i) / 7.0f;
    const float jz = (startDist - endDist) * (GetRandomFloat(0.5f) - 0.25f) * float(i) / 7.0f;
    const VtgVector j{jx, 0, jz, 0};
    VtgVector off;
    VtgMath__MtxApplyVec4(&off, &r, &j);
    points[i] = {p.x + off.x + anchor.x, p.y + off.y + anchor.y, p.z + off.z + anchor.z, 0};
  }
}

void CTEffectInazumaBolt::WritePoints() {
  for (int32_t i = 0; i < 6; ++i) {
    const VtgVector d{points[i + 1].x - points[i].x, points[i + 1].y - points[i].y, points[i + 1].z - points[i].z, 0};
    WritePoint(i, d);
  }
  // The last point has no successor, so it reuses the direction of the segment before it.
  const VtgVector d{points[6].x - points[5].x, points[6].y - points[5].y, points[6].z - points[5].z, 0};
  WritePoint(6, d);
}

void CTEffectInazumaBolt::WritePoint(int32_t i, const VtgVector& dir) {
  if (!sprite) return;
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const VtgVector forward{0, 0, 1, 0};
  // Without a manager or a view direction the strip is turned as if seen along z.
  const VtgVector* view = mng && mng->GetUserParam1() ? mng->GetUserParam1() : &forward;
  VtgVector side;
  VtgMath__Vec3Cross(&side, &dir, view);
  // A segment along the line of sight has no side: the strip closes there.
  if (VtgMath__Vec3Length(&side) == 0.0f)
    side = {0, 0, 0, 0};
  else {
    VtgMath__Vec3Normalize(&side, &side);
    // The two edges lie halfWidth to either side of the point, so 0.3 gives a strip 0.6 wide.
    VtgMath__Vec3Scale(&side, &side, halfWidth);
  }
  const VtgVector& p = points[i];
  sprite->m_pPositions[2 * i] = {p.x + side.x, p.y + side.y, p.z + side.z, 1};
  sprite->m_pPositions[2 * i + 1] = {p.x - side.x, p.y - side.y, p.z - side.z, 1};
}

CTEffectInazumaBall::CTEffectInazumaBall(VtgVector* a) : anchor(a), writable(a) { Construct(); }

CTEffectInazumaBall::CTEffectInazumaBall(const VtgVector* a) : anchor(a) { Construct(); }

void CTEffectInazumaBall::Construct() {
  // With no anchor given, the ball's held point serves as both the one read and the one written,
  // so anchor is not null from here on.
  if (!anchor) anchor = writable = GetHeldPoint();
  glow = nullptr;
  SetRadius(10);
  styled = 0;
  for (int32_t k = 0; k < kBolts; ++k) RandomizeBolt(k);
}

CTEffectInazumaBall::~CTEffectInazumaBall() { KillSprite(glow); }

void CTEffectInazumaBall::SetRadius(float r) {
  radius = r;
  // Distances and widths are derived from the radius only in RandomizeBolt, so a new radius
  // restarts every bolt with a new aim. The glow takes up the radius at the next UpdateGlow.
  for (int32_t k = 0; k < kBolts; ++k) RandomizeBolt(k);
}

void CTEffectInazumaBall::RandomizeBolt(int32_t k) {
  BoltAnim& a = bolts[k].anim;
  a.frame = 0;
  a.period = int32_t(GetRandom(30)) + 30;
  // Radius 10 gives bolts from 2.5 to 8.33, with a half width between 0.33 and 0.67.
  a.startDist = radius * 0.25f;
  a.endDist = radius * 5.0f / 6.0f;
  for (int32_t axis = 0; axis < 3; ++axis) {
    a.angleFrom[axis] = int32_t(GetRandom(360));
    // The sweep runs from 45 degrees back to 44 forward. The target is left unwrapped, so Update
    // interpolates the short way: halfway from 350 to 390 is 370, which SetParams turns into 10.
    a.angleTo[axis] = a.angleFrom[axis] + int32_t(GetRandom(90)) - 45;
  }
  a.width = GetRandomFloat(radius / 30.0f) + radius / 30.0f;
}

void CTEffectInazumaBall::SetStyle(int32_t style) {
  if (style == 112) {
    // A second call must not leave the first glow on screen.
    KillSprite(glow);
    glow = skills::NewSprite(2, 2, 97, CTSpriteParticle::kRibbonColoured, "lightning ball glow");
  }
  if (glow) {
    const float r = radius;
    glow->m_nMatrixMode = CTSpriteParticle::kMatrixBillboard;
    glow->m_nFlags |= 0x20;
    for (int32_t v = 0; v < 4; ++v) glow->m_pColours[v] = {1, 1, 1, 1};
    glow->m_pPositions[0] = {-r, -r, 0, 1};
    glow->m_pPositions[1] = {r, -r, 0, 1};
    glow->m_pPositions[2] = {-r, r, 0, 1};
    glow->m_pPositions[3] = {r, r, 0, 1};
  }
  // Set for other styles too, so a style chosen before the first Update is not replaced by the
  // default 112.
  styled = 1;
}

void CTEffectInazumaBall::SetAnchor(float x, float y, float z) {
  if (!writable) {
    anchor = writable = GetHeldPoint();
  }
  *writable = {x, y, z, 0};
}

void CTEffectInazumaBall::DetachPointsIn(const void* begin, size_t size) {
  const auto* from = static_cast<const uint8_t*>(begin);
  const auto* at = reinterpret_cast<const uint8_t*>(anchor);
  if (at >= from && at < from + size) {
    // The value is copied while the old memory can still be read, and only then is the pointer
    // moved. SetAnchor writes into the ball's own copy from then on.
    VtgVector* held = GetHeldPoint();
    *held = *anchor;
    anchor = writable = held;
  }
}

int32_t CTEffectInazumaBall::Update() {
  if (!styled) SetStyle(112);
  for (int32_t k = 0; k < kBolts; ++k) {
    BoltAnim& a = bolts[k].anim;
    a.frame += 1;
    // A re-aimed bolt is at frame 0 again, so it shows its new starting angles in this same frame.
    // The period is at least 30, which keeps the division below valid.
    if (a.frame >= a.period) RandomizeBolt(k);
    const float t = float(a.frame) / float(a.period);
    float angle[3];
    for (int32_t axis = 0; axis < 3; ++axis) angle[axis] = float(a.angleTo[axis]) * t + float(a.angleFrom[axis]) * (1.0f - t);
    CTEffectInazumaBolt& b = bolts[k].bolt;
    b.SetParams(angle[0], angle[1], angle[2], a.startDist, a.endDist, a.width);
    b.SetAnchor(anchor->x, anchor->y, anchor->z);
    b.Update();
  }
  UpdateGlow();
  return 0;
}

void CTEffectInazumaBall::UpdateGlow() {
  // Drawn before the check for a glow, so a ball without one uses up the same random numbers. The
  // offset moves all four corners together: the glow shakes without changing size.
  const float jx = GetRandomFloat(0.3f) - 0.15f;
  const float jy = GetRandomFloat(0.3f) - 0.15f;
  if (!glow) return;
  const float r = radius;
  glow->m_pPositions[0] = {jx - r, jy - r, 0, 1};
  glow->m_pPositions[1] = {jx + r, jy - r, 0, 1};
  glow->m_pPositions[2] = {jx - r, jy + r, 0, 1};
  glow->m_pPositions[3] = {jx + r, jy + r, 0, 1};
  glow->m_vPosition = *anchor;
}

CTEffect* NewEffectInazumaBall(int32_t, const VtgVector* pos, const void*) { return new CTEffectInazumaBall(pos); }
