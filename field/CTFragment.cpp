/*
 * Simulates a broken-off piece as eight corner points and draws its model at the pose they give.
 * SetUp lays out the corners from a matrix and keeps a pointer to it; Step moves them, restores
 * their distances, resolves walls and ground, and writes the new pose back through that pointer.
 * The launch methods set up the box and throw it, then Update steps it, counts down its lifetime
 * and returns 1 when that is spent. World y grows downward here, so gravity adds to y and a corner
 * under the floor has the larger y.
 */
#include "field/CTFragment.h"

#include <cmath>

#include "core/Random.h"
#include "field/COFieldProcImp.h"
#include "field/CTHitObj.h"
#include "field/WorldHost.h"
#include "graphics/CMTexRegistry.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "vtg/VtgModelDraw.h"

namespace field {

namespace {

// Corner k's side on x, y and z. kPairs and the corner lists passed to axis in Step depend on this
// order.
constexpr float kSign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Twelve edges, four space diagonals, then six face diagonals; the diagonals resist shearing,
// which edge lengths alone would allow.
constexpr uint8_t kPairs[FragmentBox::kConstraints][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6},
    {3, 7}, {0, 6}, {1, 7}, {2, 4}, {3, 5}, {0, 5}, {0, 2}, {0, 7}, {1, 4}, {1, 3}, {1, 6}};
constexpr float kSizes[14][3] = {{2, 40, 20}, {40, 40, 2}, {18, 28, 2}, {32, 2, 40}, {40, 25, 2},
                                 {2, 26, 18}, {40, 18, 2}, {2, 32, 36}, {2, 42, 26}, {16, 40, 2},
                                 {20, 35, 2}, {20, 35, 2}, {32, 3, 30}, {10, 2, 40}};

uint32_t g_groundQueries = 0, g_wallQueries = 0;

float Length(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VtgVector Sub(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VtgVector Scaled(const VtgVector& v, float k) { return {v.x * k, v.y * k, v.z * k, 0.0f}; }
VtgVector Unit(const VtgVector& v) {
  const float l = Length(v);
  return l > 0.0f ? Scaled(v, 1.0f / l) : VtgVector{0.0f, 0.0f, 0.0f, 0.0f};
}
float Dot(const VtgVector& a, const VtgVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The unit reflection of v about the surface normal n.
VtgVector Reflect(const VtgVector& v, const VtgVector& n) {
  // Both inputs are made unit, so the result is a direction that callers scale back to a speed.
  // For v (3, 0, 4) and n (-1, 0, 0), d is 1.2 and the result is (-0.6, 0, 0.8).
  const VtgVector a = Unit(Scaled(v, -1.0f)), b = Unit(n);
  const float d = 2.0f * Dot(a, b);
  return {d * b.x - a.x, d * b.y - a.y, d * b.z - a.z, 0.0f};
}

// Later pairs see the corners already moved by earlier ones, so repeated passes bring the box
// closer to its shape. With keepGrounded a corner on the ground stays put and the other end makes
// only its own half of the correction.
void Relax(FragmentBox& box, int iterations, bool keepGrounded) {
  for (int it = 0; it < iterations; ++it)
    for (int j = 0; j < FragmentBox::kConstraints; ++j) {
      VtgVector& a = box.corners[kPairs[j][0]];
      VtgVector& b = box.corners[kPairs[j][1]];
      const VtgVector d = Sub(a, b);
      const float dist = Length(d);
      if (!(dist > 0.0f)) continue;  // coincident corners: no direction to push along
      // Rest length 10 with corners 8 apart on x gives e.x = 8 * 2 * 0.5 / 8 = 1, so each end
      // moves 1 outward.
      const VtgVector e = Scaled(d, (box.restLength[j] - dist) * 0.5f / dist);
      if (!keepGrounded || !box.grounded[kPairs[j][0]]) a.x += e.x, a.y += e.y, a.z += e.z;
      if (!keepGrounded || !box.grounded[kPairs[j][1]]) b.x -= e.x, b.y -= e.y, b.z -= e.z;
    }
}

VtgVector WorldPosition(const VtgMatrix& m) { return {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f}; }

}  // namespace

uint32_t& FragmentBox::GroundQueries() { return g_groundQueries; }
uint32_t& FragmentBox::WallQueries() { return g_wallQueries; }

// Step overwrites m from now on, so m must outlive the box's use. registry is left as it was.
void FragmentBox::SetUp(VtgMatrix* m, const VtgVector& half) {
  active = 1;
  halfSize = half;
  float largest = 0.0f;
  for (int k = 0; k < kCorners; ++k) {
    const VtgVector local{kSign[k][0] * half.x, kSign[k][1] * half.y, kSign[k][2] * half.z, 1.0f};
    VtgMath__MtxApplyVec4(&corners[k], m, &local);
    corners[k].w = 0.0f;
    previous[k] = corners[k];
    cornerVelocity[k] = {};
    largest = std::fmax(largest, Length(local));
    grounded[k] = 0;
  }
  radius = 0.7f * largest;
  noGround = 0;
  // A scale in m would enter these lengths but not halfSize, from which Step rebuilds the corners;
  // Launch and Placed therefore scale the matrix only after SetUp.
  for (int j = 0; j < kConstraints; ++j) restLength[j] = Length(Sub(corners[kPairs[j][0]], corners[kPairs[j][1]]));
  targetMatrix = m;
  floorY = half.w;
  VtgVector sum{};
  for (const VtgVector& c : corners) sum.x += c.x, sum.y += c.y, sum.z += c.z;
  centre = Scaled(sum, 0.125f);
  centreMotion = {};
  touched = 0;
}

float FragmentBox::Step() {
  if (active == 0) return -1.0f;
  active++;
  for (int k = 0; k < kCorners; ++k) {
    VtgVector& c = corners[k];
    c.x += cornerVelocity[k].x, c.y += cornerVelocity[k].y, c.z += cornerVelocity[k].z;
    // A corner grounded in the last step skips gravity once; the flag is set again below if
    // contact persists.
    if (grounded[k])
      grounded[k] = 0;
    else
      c.y += 0.112f;
  }
  Relax(*this, 4, false);
  VtgVector push[kCorners] = {};
  const float motion = Length(centreMotion);
  if (registry && motion > 0.0f) {
    // Looks two radii ahead along the centre's last movement, which is zero right after SetUp, so
    // the first step makes no wall query.
    const VtgVector along = Scaled(centreMotion, 2.0f * radius / motion);
    CTHitResult hit{};
    g_wallQueries++;
    if (CTHitObj::QuerySegment(nullptr, kQueryMask, &centre, &along, &hit) &&
        std::fabs(Unit(hit.HitNormal()).y) < 0.3f) {
      const VtgVector r = Scaled(Reflect(centreMotion, hit.HitNormal()), motion);
      for (int k = 0; k < kCorners; ++k) {
        push[k] = r;
        corners[k] = {previous[k].x + r.x, previous[k].y + r.y, previous[k].z + r.z, 0.0f};
      }
      touched = 1;
    }
  }
  for (int k = 0; k < kCorners; ++k) {
    VtgVector& c = corners[k];
    float depth = -1.0f;
    VtgVector normal{0.0f, -1.0f, 0.0f, 0.0f};
    if (!registry) {
      depth = c.y - floorY;
    } else if (!noGround) {
      // Starting 5 above the corner lets a corner already under the surface still find it.
      const VtgVector start{c.x, c.y - 5.0f, c.z, 1.0f}, down{0.0f, 1.0f, 0.0f, 0.0f};
      CTHitResult hit{};
      g_groundQueries++;
      if (CTHitObj::QueryGround(nullptr, kQueryMask, &start, &down, &hit)) {
        depth = c.y - hit.HitPoint().y;
        normal = hit.HitNormal();
      } else {
        // One miss ends the ground queries of this box until SetUp clears the flag.
        noGround = 1;
      }
    }
    if (!(depth > 0.0f)) continue;
    grounded[k] = 1;
    // The loop over all corners includes this one, so at depth 4 it rises 4 and the others 2.
    c.y -= depth * 0.5f;
    for (VtgVector& other : corners) other.y -= depth * 0.5f;
    const VtgVector& v = cornerVelocity[k];
    if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) {
      push[k] = {v.x, v.y, v.z, push[k].w};
      // Positive only when the corner's velocity points back toward the centre, which is still the
      // last step's value here.
      const float f = -Dot(Unit(Sub(c, centre)), Unit(v)) * 1.2f;
      if (f > 0.0f) {
        VtgVector impulse;
        if (registry) {
          impulse = Scaled(Reflect(v, Scaled(normal, -1.0f)), Length(v) * f * 0.6f);
          push[k] = {impulse.x, impulse.y, impulse.z, push[k].w};
        } else {
          impulse = {push[k].x * f, -push[k].y * f, push[k].z * f, 0.0f};
        }
        // w marks corners that already took an impulse, so only the first contact producing one in
        // a step affects the box.
        for (VtgVector& p : push)
          if (p.w == 0.0f) p = {p.x + impulse.x, p.y + impulse.y, p.z + impulse.z, 1.0f};
      }
    }
    touched = 1;
  }
  Relax(*this, 2, true);
  VtgVector m{};
  for (const VtgVector& c : corners) m.x += c.x, m.y += c.y, m.z += c.z;
  m = Scaled(m, 0.125f);
  auto axis = [&](int a, int b, int c, int d, int e, int f, int g, int h, float* out) {
    const VtgVector* q = corners;
    const VtgVector v{q[a].x + q[b].x + q[c].x + q[d].x - q[e].x - q[f].x - q[g].x - q[h].x,
                      q[a].y + q[b].y + q[c].y + q[d].y - q[e].y - q[f].y - q[g].y - q[h].y,
                      q[a].z + q[b].z + q[c].z + q[d].z - q[e].z - q[f].z - q[g].z - q[h].z, 0.0f};
    const VtgVector u = Unit(v);
    out[0] = u.x, out[1] = u.y, out[2] = u.z;
  };
  axis(1, 2, 5, 6, 0, 3, 4, 7, axisX);
  axis(3, 2, 7, 6, 0, 1, 4, 5, axisY);
  axis(4, 5, 6, 7, 0, 1, 2, 3, axisZ);
  // Recomputes the corners from the mean, the axes and the half size, so uneven errors left by
  // Relax do not carry into the next step.
  for (int k = 0; k < kCorners; ++k) {
    const float sx = kSign[k][0] * halfSize.x, sy = kSign[k][1] * halfSize.y, sz = kSign[k][2] * halfSize.z;
    corners[k] = {m.x + sx * axisX[0] + sy * axisY[0] + sz * axisZ[0],
                  m.y + sx * axisX[1] + sy * axisY[1] + sz * axisZ[1],
                  m.z + sx * axisX[2] + sy * axisY[2] + sz * axisZ[2], 0.0f};
  }
  for (int k = 0; k < kCorners; ++k) {
    VtgVector& v = cornerVelocity[k];
    // Velocity comes from the distance moved less push, so constraint and ground corrections feed
    // the next step; a grounded corner stops.
    v = {corners[k].x - previous[k].x - push[k].x, corners[k].y - previous[k].y - push[k].y,
         corners[k].z - previous[k].z - push[k].z, 0.0f};
    previous[k] = corners[k];
    v = grounded[k] ? VtgVector{} : Scaled(v, 0.998f);
  }
  if (targetMatrix) {
    const VtgVector up{axisY[0], axisY[1], axisY[2], 0.0f}, target{axisZ[0], axisZ[1], axisZ[2], 0.0f};
    MakeLookAtMatrix(targetMatrix, nullptr, &up, &target);
    VtgMath__MtxTranslate(targetMatrix, targetMatrix, &m);
  }
  centreMotion = Sub(m, centre);
  centre = m;
  return Length(centreMotion);
}

CTFragment::CTFragment(VtgModelFile* m, CMPictureList*, void* ownerObject, float s) : CTObj(m) {
  owner = ownerObject;
  scale = {s, s, s, 1.0f};
  rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  rotationIsQuat = 1;
  spare = 0.85f;
  SetAlphaTestThreshold(0.0f);
  box.registry = nullptr;
  box.active = 0;
  traceId = NextWorldObjectId();
}

void CTFragment::Launch(float s, float floorY) {
  const float* size = kSizes[stepCount < 14 ? stepCount : 0];
  const VtgVector half{size[0] * s, size[1] * s, size[2] * s, floorY};
  VtgMath__MtxIdentity(&worldMatrix);
  worldMatrix.col[3] = {position.x, position.y, position.z, 1.0f};
  box.SetUp(&worldMatrix, half);
  const VtgVector k{scale.x, scale.y, scale.z, 1.0f};
  VtgMath__MtxScale(&worldMatrix, &worldMatrix, &k);
  launchVelocity = Scaled(launchVelocity, 0.27f);
  for (VtgVector& v : box.cornerVelocity) v = launchVelocity;
  launchVelocity = Scaled(launchVelocity, 20.0f);
  // One random corner gets 20 times the shared speed, which makes the piece tumble: a launch y of
  // -10 gives the others -2.7 and this one -54.
  box.cornerVelocity[GetRandom(8)] = launchVelocity;
  box.Step();
  // Step rewrote worldMatrix through targetMatrix without the scale, so it is applied again.
  VtgMath__MtxScale(&worldMatrix, &worldMatrix, &k);
  alpha = 1.0f;
}

// Does not step the box: the first Step comes from Update once startDelay has run out. With
// scaleLaunch the factors stay in launchVelocity, so 0.27 and 13 leave it at 3.51 times its old
// value; otherwise it is unchanged.
void CTFragment::Placed(const FragmentPlacement& p, float floorY, float all, float one, bool scaleLaunch) {
  const VtgQuat q{rotation.x, rotation.y, rotation.z, rotation.w};
  const VtgVector at{position.x, position.y, position.z, 0.0f};
  QuatToMatrixWithPos(&worldMatrix, &q, &at);
  box.SetUp(&worldMatrix, {p.half.x, p.half.y, p.half.z, floorY});
  modelOffset[0] = p.offset.x, modelOffset[1] = p.offset.y, modelOffset[2] = p.offset.z;
  const VtgVector k{scale.x, scale.y, scale.z, 1.0f};
  VtgMath__MtxScale(&worldMatrix, &worldMatrix, &k);
  if (scaleLaunch) {
    launchVelocity = Scaled(launchVelocity, all);
    for (VtgVector& v : box.cornerVelocity) v = launchVelocity;
    launchVelocity = Scaled(launchVelocity, one);
    box.cornerVelocity[GetRandom(8)] = launchVelocity;
  } else {
    for (VtgVector& v : box.cornerVelocity) v = Scaled(launchVelocity, all);
    box.cornerVelocity[GetRandom(8)] = Scaled(launchVelocity, one);
  }
  alpha = 1.0f;
}

void CTFragment::LaunchPlaced(const FragmentPlacement& p, float floorY) { Placed(p, floorY, 0.27f, 13.0f, true); }
void CTFragment::DropPlaced(const FragmentPlacement& p, float floorY) { Placed(p, floorY, 0.3f, 0.5f, false); }

int32_t CTFragment::Update() {
  if (GetFieldGlobals().textureReload) BindRegistryTextures(model);
  CTWorldHost* host = GetWorldHost();
  if (host->IsLeaving()) return 0;
  if (startDelay > 0) {
    startDelay--;
    return 0;
  }
  const float speed = box.Step();
  if (speed < 0.01f) {
    // Slow steps are counted in total, not in a row; after the sixth, Step returns -1.
    if (++restSteps == 6) box.active = 0;
  } else if (!splashed) {
    const VtgVector at = WorldPosition(worldMatrix);
    const VtgVector start{at.x, at.y - 1.0f, at.z, 1.0f}, down{0.0f, 1.0f, 0.0f, 0.0f};
    CTHitResult hit{};
    // Bit 24 of this mask is 20 + kAttrWater, which kQueryMask lacks, so water needs its own
    // query.
    if (CTHitObj::QueryGround(CTHitObj::FieldRecord(), 0x01004000u, &start, &down, &hit) && hit.HitPoint().y < at.y) {
      if (CTParticle* p = SpawnParticle(39, 36, &at)) p->m_vScale = {0.4f, 0.4f, 0.4f, p->m_vScale.w};
      splashed = 1;
    }
  }
  if (speed >= 0.0f) {
    VtgMatrix offset;
    MakeScaleMatrix(&offset, &scale);
    offset.col[3] = {modelOffset[0], modelOffset[1], modelOffset[2], 1.0f};
    // Scale and model offset go in once per fresh pose; repeating this on a sleeping box, whose
    // matrix is not rewritten, would compound them.
    VtgMath__MtxMul(&worldMatrix, &worldMatrix, &offset);
    // While the box is awake, life falls only once keepTimer is used up. touched stays set after
    // the first contact, so with quickFade a full 127 is gone in 26 steps.
    if (keepTimer > 0) {
      if (box.touched && quickFade)
        keepTimer = keepTimer < 5 ? 0 : uint8_t(keepTimer - 5);
      else
        keepTimer--;
    } else {
      life--;
    }
  } else {
    life--;
  }
  stepCount++;
  if (spare < 1.0f) {
    // Drag that eases off: the factor climbs from 0.86 to about 1 in some fifteen steps, then this
    // block stops running.
    spare += 0.01f;
    launchVelocity.x *= spare, launchVelocity.y *= spare, launchVelocity.z *= spare;
    for (VtgVector& v : box.cornerVelocity) v.x *= spare, v.y *= spare, v.z *= spare;
    const VtgVector at = WorldPosition(worldMatrix);
    if (stepCount % 8 == 0) SpawnParticle(1, 1, &at);
  }
  TraceWorldObject(traceId, "fragment", WorldPosition(worldMatrix), box.active ? 1 : 0);
  if (life == 0) return 1;
  alpha = std::fmin(float(life) / 30.0f, 1.0f);
  return 0;
}

void CTFragment::Draw(VtgPacket* packet) {
  BindLight(packet, nullptr);
  if (model) VtgModel__Draw(packet, model, nullptr, &worldMatrix, nullptr);
}

void CTFragment::DrawOpaque(VtgPacket* packet) {
  // With opaqueFade the piece stays in this pass down to alpha 0.6, which is life 18; at life 17
  // the flag is dropped and DrawTranslucent takes over.
  if (alpha == 1.0f || (opaqueFade && alpha >= 0.6f)) {
    Draw(packet);
  } else if (opaqueFade) {
    SetMaterialByte51(24);
    opaqueFade = 0;
  }
}

void CTFragment::DrawTranslucent(VtgPacket* packet) {
  if (alpha < 1.0f && !opaqueFade) Draw(packet);
}

}  // namespace field
