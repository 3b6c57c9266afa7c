/*
 * Simulates a hanging banner as mass points joined by damped springs and shows it through a ribbon
 * sprite. The constructor lays out the strip's rest positions from the texture size, and BuildGrid
 * takes the points from them and measures the springs. Each Update sets wind and per-point forces,
 * adds the spring forces, moves the free points and copies the positions to the strip. The
 * simulation also runs without a sprite; only the copying is left out.
 */
#include "effects/scenery/CTCloth.h"

#include <cmath>

#include "core/Random.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

namespace {

struct Layout {
  float u, v;
};
// Three rows of 3, 4 and 3 points. u counts texture widths and v half heights, so with a 64 by 32
// texture point 0 rests at (64, -16) and point 4 at (48, 0).
constexpr Layout kLayout[CTCloth::kPoints] = {{1.0f, -1.0f},  {0.5f, -1.0f}, {0.0f, -1.0f}, {1.0f, 0.0f},
                                              {0.75f, 0.0f},  {0.25f, 0.0f}, {0.0f, 0.0f},  {1.0f, 1.0f},
                                              {0.5f, 1.0f},   {0.0f, 1.0f}};
// The strip vertex each point starts from.
constexpr int32_t kFirstVertex[CTCloth::kPoints] = {1, 3, 5, 0, 2, 4, 6, 11, 9, 7};
// The three points with u = 0, one at the end of each row.
constexpr int32_t kPinned[] = {2, 6, 9};
// Structural springs follow the rows and the two side edges; the shear springs below are the
// diagonals between rows.
constexpr int32_t kStructural[11][2] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {5, 6}, {7, 8},
                                        {8, 9}, {0, 3}, {3, 7}, {2, 6}, {6, 9}};
constexpr int32_t kShear[8][2] = {{0, 4}, {1, 4}, {1, 5}, {2, 5}, {4, 7}, {4, 8}, {5, 9}, {5, 8}};
constexpr float kStep = 0.128f;

void Normalise(VtgVector* v) {
  const float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (len == 0.0f) return;
  v->x /= len, v->y /= len, v->z /= len;
}

}  // namespace

// Runs along the upper half to point 6 and back through the lower half, so the middle row's points
// 3, 4 and 5 come up twice. The triangle 2, 6, 9 lies on the pinned edge and has no area; it joins
// the halves.
const int32_t CTCloth::kStrip[kVertices] = {3, 0, 4, 1, 5, 2, 6, 9, 5, 8, 4, 7, 3};

CTCloth::CTCloth(int32_t textureSet) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  sprite = mng ? mng->CreateSprite(kVertices, 1, textureSet, CTSpriteParticle::kRibbon, 0) : nullptr;
  VtgVector rest[kVertices];
  const float w = sprite ? sprite->m_fTexWidth : 0.0f;
  const float h = sprite ? sprite->m_fTexHeight : 0.0f;
  for (int32_t k = 0; k < kVertices; ++k) {
    const Layout& l = kLayout[kStrip[k]];
    rest[k] = {l.u * w, l.v * h / 2.0f, 0.0f, 1.0f};
    if (!sprite) continue;
    const float t = l.v < 0.0f ? 0.0f : l.v > 0.0f ? 1.0f : 0.5f;
    sprite->m_pTexCoords[k] = {l.u * 0.99f, t, 1.0f, 1.0f};
    sprite->m_pRestPositions[k] = rest[k];
    sprite->m_pPositions[k] = rest[k];
  }
  BuildGrid(rest);
}

CTCloth::~CTCloth() {
  delete[] springs;
  delete[] points;
  // The sprite came from the particle manager, so its flags are cleared and it is not deleted
  // here.
  if (sprite) sprite->m_nFlags = 0;
}

void CTCloth::BuildGrid(const VtgVector* rest) {
  pointCount = kPoints;
  springCount = kSprings;
  points = new ClothPoint[kPoints];
  springs = new ClothSpring[kSprings];
  for (int32_t p = 0; p < kPoints; ++p) {
    ClothPoint& c = points[p];
    c.position = rest[kFirstVertex[p]];
    c.mass = 4.0f;
    c.flags |= ClothPoint::kGravity | ClothPoint::kAirDrag | ClothPoint::kWind;
    c.wind = {1.0f, 0.0f, 0.0f, 1.0f};
  }
  for (int32_t p : kPinned) points[p].pinned = 1;
  structuralStiffness = 44.67f;
  shearStiffness = 54.22f;
  springDamping = 2.0f;
  // The points must be in place first, because AddSpring measures each rest length from them.
  // Indices 0 to 10 and 11 to 18 together fill the 19 springs.
  for (int32_t i = 0; i < 11; ++i) AddStructuralSpring(i, kStructural[i][0], kStructural[i][1]);
  for (int32_t i = 0; i < 8; ++i) AddShearSpring(11 + i, kShear[i][0], kShear[i][1]);
}

void CTCloth::AddStructuralSpring(int32_t index, int32_t a, int32_t b) { AddSpring(index, a, b, &structuralStiffness); }
void CTCloth::AddShearSpring(int32_t index, int32_t a, int32_t b) { AddSpring(index, a, b, &shearStiffness); }

void CTCloth::AddSpring(int32_t index, int32_t a, int32_t b, const float* stiffness) {
  ClothSpring& s = springs[index];
  // Springs hold the addresses of the cloth's own members: changing a stiffness or the damping
  // later acts on existing springs at once, and a cloth must not be copied or moved in memory.
  s.a = a, s.b = b, s.stiffness = stiffness, s.damping = &springDamping;
  const VtgVector& p = points[a].position;
  const VtgVector& q = points[b].position;
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  s.restLength = std::sqrt(dx * dx + dy * dy + dz * dz);
}

void CTCloth::ApplyWind() {
  for (int32_t i = 0; i < pointCount; ++i) {
    ClothPoint& c = points[i];
    if (c.pinned) continue;
    // A gust on two frames in five, per point.
    c.windFactor = GetRandomFloat(100.0f) >= 60.0f ? GetRandomFloat(gustMaximum) : 0.0f;
    const float x = -GetRandomFloat(windRangeX);
    const float y = GetRandomFloat(windRangeY) - 1.0f;
    const float z = -GetRandomFloat(windRangeZ);
    // w is carried over, as Normalise touches only x, y and z.
    c.wind = {x, y, z, c.wind.w};
    Normalise(&c.wind);
    if (reverseWind) c.wind.x = -c.wind.x, c.wind.y = -c.wind.y, c.wind.z = -c.wind.z;
    c.AccumulateForces();
  }
}

void CTCloth::ApplySpringForces() {
  for (int32_t i = 0; i < springCount; ++i) {
    const ClothSpring& s = springs[i];
    ClothPoint& pa = points[s.a];
    ClothPoint& pb = points[s.b];
    const float d[3] = {pa.position.x - pb.position.x, pa.position.y - pb.position.y, pa.position.z - pb.position.z};
    const float dv[3] = {pa.velocity.x - pb.velocity.x, pa.velocity.y - pb.velocity.y, pa.velocity.z - pb.velocity.z};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Positive when stretched. At stiffness 44.67, a spring of rest length 10 drawn out to 12
    // gives 89.34, which pulls a towards b and b towards a. Damping is added per axis below.
    const float e = *s.stiffness * (len - s.restLength);
    float f[3];
    for (int c = 0; c < 3; ++c) {
      // Coincident ends give no direction and so no force.
      const float prod = dv[c] * d[c];
      const float t = (prod != 0.0f ? *s.damping * prod / len : 0.0f) + e;
      const float n = d[c] != 0.0f ? d[c] / len : 0.0f;
      f[c] = -t * n;
    }
    if (!pa.pinned) pa.force.x += f[0], pa.force.y += f[1], pa.force.z += f[2];
    if (!pb.pinned) pb.force.x -= f[0], pb.force.y -= f[1], pb.force.z -= f[2];
  }
}

void CTCloth::Update() {
  ApplyWind();
  ApplySpringForces();
  // Points move only after every spring has added its force, so all springs see the same
  // positions.
  for (int32_t i = 0; i < pointCount; ++i)
    if (!points[i].pinned) points[i].Integrate(kStep);
  if (!sprite) return;
  for (int32_t k = 0; k < kVertices; ++k) sprite->m_pPositions[k] = points[kStrip[k]].position;
}
