/*
 * Builds a pyramid from eight triangular faces and recolours it every frame with a pulse that
 * leaves the tip and reaches the rim ten frames later. The wall creates the faces and passes
 * Update and Shatter on to them. A face turns its triangle into seven zigzag points, from which
 * its strips take both corners and colours. SetTriangle has to come before Shatter, because the
 * outward throw is worked out from the stored rim corners. After Shatter the strips play their own
 * keys while the face's alpha runs down, and Update still returns 0.
 */
#include "effects/seals/CTEffectEnergyWall.h"

#include <cmath>

#include "core/Random.h"
#include "effects/CTEffectKeyQuad.h"
#include "effects/EffectClasses.h"

namespace {

// Texture coordinates of the seven zigzag points: the face maps onto the
// texture triangle (0.5, 0), (0, 1), (1, 1).
const float kU[7] = {0.5f, 0.4f, 0.7f, 0.2f, 0.9f, 0.0f, 1.0f};
const float kV[7] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};

VtgVector Along(const float from[3], const float to[3], float t) {
  return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t, 0};
}

VtgVector Mix(const VtgVector& a, const VtgVector& b, float t) {
  const float s = 1.0f - t;
  return {a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, 0};
}

}  // namespace

CTEffectEnergyFace::CTEffectEnergyFace() {
  // The doubled first point folds a quad into a triangle. SetTriangle and Update use the same
  // corner order, so shape, texture and colour stay matched.
  for (int32_t i = 0; i < kStrips; ++i) {
    strips_[i] = new CTEffectKeyQuadEx;
    strips_[i]->Create(243);
    // Strip i takes the points i, i, i + 1 and i + 2.
    const float us[4] = {kU[i], kU[i], kU[i + 1], kU[i + 2]};
    const float vs[4] = {kV[i], kV[i], kV[i + 1], kV[i + 2]};
    strips_[i]->SetUvs(4, us, vs);
  }
  SetPulseColor(0, 1, 0, 0);
}

CTEffectEnergyFace::~CTEffectEnergyFace() {
  for (CTEffectKeyQuadEx*& s : strips_) {
    delete s;
    s = nullptr;
  }
}

// Odd points lie on the left edge and even ones on the right, a fifth further down each time. With
// the wall's apex at y -47 and its rim at 0, points 0 to 4 have y -47, -37.6, -28.2, -18.8 and
// -9.4.
void CTEffectEnergyFace::SetTriangle(const float apex[3], const float left[3], const float right[3]) {
  for (int32_t c = 0; c < 3; ++c) apex_[c] = apex[c], left_[c] = left[c], right_[c] = right[c];
  zigzag_[0] = {apex[0], apex[1], apex[2], 0};
  zigzag_[1] = Along(apex, left, 1.0f / 5);
  zigzag_[2] = Along(apex, right, 2.0f / 5);
  zigzag_[3] = Along(apex, left, 3.0f / 5);
  zigzag_[4] = Along(apex, right, 4.0f / 5);
  zigzag_[5] = {left[0], left[1], left[2], 0};
  zigzag_[6] = {right[0], right[1], right[2], 0};
  for (int32_t i = 0; i < kStrips; ++i) {
    const int32_t corner[4] = {i, i, i + 1, i + 2};
    for (int32_t c = 0; c < 4; ++c) {
      const VtgVector& z = zigzag_[corner[c]];
      strips_[i]->SetBaseCorner(c, z.x, z.y, z.z);
    }
    strips_[i]->CentreCorners();
  }
}

void CTEffectEnergyFace::SetPulseColor(uint8_t mode, float r, float g, float b) {
  pulseMode_ = mode;
  pulse_[0] = r, pulse_[1] = g, pulse_[2] = b;
}

// A pulse is four phases of ten frames: rise, hold, fall, dark. The step runs 0 to 9, so the rise
// ends at 0.9 and the hold supplies the full colour.
VtgVector CTEffectEnergyFace::PhaseColour(int32_t phase, int32_t step) {
  if (pulseMode_ == 0)
    for (CTEffectKeyQuadEx* s : strips_) s->EnableSpriteFlags();
  const VtgVector p{pulse_[0], pulse_[1], pulse_[2], 0};
  const float t = float(step) / 10.0f;
  switch (phase) {
    case 0:
      return {p.x * t, p.y * t, p.z * t, 0};
    case 1:
      return p;
    case 2:
      return {p.x * (1 - t), p.y * (1 - t), p.z * (1 - t), 0};
    default:
      return {0, 0, 0, 0};
  }
}

int32_t CTEffectEnergyFace::Update() {
  ++frame_;
  if (shatterMark_ >= 0) {
    // The first frames throw the strips ahead so the break reads at once.
    if (++shatterCount_ < 4) {
      // Four extra rounds and the regular one below make five steps a frame for three frames.
      // After that alpha loses 0.01 a frame, so the initial 0.5 lasts about 50 frames.
      for (int32_t round = 0; round < 4; ++round)
        for (CTEffectKeyQuadEx* s : strips_) s->Update();
    } else if (alpha_ >= 0.0f) {
      alpha_ -= 0.01f;
    }
  }
  for (CTEffectKeyQuadEx* s : strips_) s->Update();

  // The rim shows the phase before the tip's. At frame 15 the tip is in phase 1 at full colour and
  // the rim in phase 0 at half, so point 2 gets 0.6 + 0.4 * 0.5 = 0.8.
  const int32_t phase = (frame_ / 10) % 4, step = frame_ % 10;
  const VtgVector c1 = PhaseColour(phase, step);
  const VtgVector c2 = PhaseColour((phase + 3) % 4, step);
  VtgVector g[7];
  for (int32_t j = 0; j < 6; ++j) g[j] = Mix(c1, c2, float(j) / 5);
  // Points 5 and 6 are the two rim corners and share one colour.
  g[6] = c2;
  for (int32_t i = 0; i < kStrips; ++i) {
    const int32_t corner[4] = {i, i, i + 1, i + 2};
    for (int32_t v = 0; v < 4; ++v) {
      const VtgVector& c = g[corner[v]];
      strips_[i]->SetVertexColor(v, c.x, c.y, c.z, alpha_);
    }
  }
  return 0;
}

void CTEffectEnergyFace::Shatter() {
  const float dx = right_[0] - left_[0], dz = right_[2] - left_[2];
  // d x (0, -1, 0): the face's outward normal in the ground plane.
  float nx = dz, nz = -dx;
  const float length = std::sqrt(nx * nx + nz * nz);
  // A face without width in the ground plane keeps a zero normal, which leaves only the random
  // drift below.
  if (length > 0.0f) nx /= length, nz /= length;
  for (CTEffectKeyQuadEx* s : strips_) {
    const uint8_t senseX = GetRandom16(100) >= 50 ? 1 : 0;
    const uint8_t senseZ = GetRandom16(100) >= 50 ? 1 : 0;
    const int32_t period = int32_t(GetRandom16(500)) + 100;
    s->SetSpin(1, senseX, 0, senseZ, period, 1, 0, 1);
    s->SetKeyFrame(0, 0);
    s->SetKeyScale(0, 1, 1, 1);
    s->SetKeyFrame(1, 120);
    const float reach = float(GetRandom16(10) + 20);
    float fx = nx * reach, fz = nz * reach;
    const float fy = -(float(GetRandom16(100)) / 10.0f);
    fx += float(GetRandom16Signed(5));
    fz += float(GetRandom16Signed(5));
    s->SetKeyTranslation(1, fx, fy, fz);
    s->Play(1);
  }
  // Update tests only the sign of this mark. Alpha is not reset, so a second call restarts the
  // throw but not the fade.
  shatterMark_ = 120;
  shatterCount_ = 0;
}

CTEffectEnergyWall::CTEffectEnergyWall() {
  const float apex[3] = {0, -47, 0};
  // The rim starts at 22 degrees and each face spans 45, so face 0 runs from 22 to 67. Neighbours
  // use the same angle for their common edge.
  auto angle = [](int32_t i) { return float(i) * 2.0f * 3.14159265f / 8.0f + 0.383972f; };
  for (int32_t i = 0; i < kFaces; ++i) {
    faces_[i] = new CTEffectEnergyFace;
    const float a = angle(i), b = angle(i + 1);
    const float left[3] = {25.0f * std::cos(a), 0, 25.0f * std::sin(a)};
    const float right[3] = {25.0f * std::cos(b), 0, 25.0f * std::sin(b)};
    faces_[i]->SetTriangle(apex, left, right);
  }
  frame_ = 0;
}

CTEffectEnergyWall::~CTEffectEnergyWall() {
  for (CTEffectEnergyFace*& f : faces_) {
    delete f;
    f = nullptr;
  }
}

int32_t CTEffectEnergyWall::Update() {
  ++frame_;
  for (CTEffectEnergyFace* f : faces_) f->Update();
  return 0;
}

void CTEffectEnergyWall::Shatter() {
  for (CTEffectEnergyFace* f : faces_) f->Shatter();
}

CTEffect* NewEffectEnergyWall(int32_t, const VtgVector*, const void*) { return new CTEffectEnergyWall; }
