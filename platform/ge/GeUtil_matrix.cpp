// The graphics-utility matrix stacks: one stack per matrix kind, written to
// the open list by GeuMatrixUpdate when changed.
#include <cmath>
#include <cstring>

#include "platform/ge/GeTransform.h"
#include "platform/ge/GeUtil.h"

namespace {

// The top index runs from 0 to 7, so seven pushes fit and the eighth returns false.
constexpr int kDepth = 8;

struct Stacks {
  float m[4][kDepth][16];
  int top[4] = {0, 0, 0, 0};
  // All kinds start dirty, so the first GeuMatrixUpdate writes all four matrices even if none was
  // touched.
  bool dirty[4] = {true, true, true, true};
  GeuMatrixKind mode = kGeuProjection;
  Stacks() {
    for (auto& kind : m)
      for (auto& mat : kind) {
        std::memset(mat, 0, sizeof mat);
        mat[0] = mat[5] = mat[10] = mat[15] = 1.0f;
      }
  }
};

Stacks& S() {
  static Stacks s;
  return s;
}

float* Cur() { return S().m[S().mode][S().top[S().mode]]; }

void Changed() { S().dirty[S().mode] = true; }

}  // namespace

void GeuMatrixMode(GeuMatrixKind kind) { S().mode = static_cast<GeuMatrixKind>(kind & 3); }

void GeuLoadIdentity() {
  float* m = Cur();
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  Changed();
}

void GeuLoadMatrix(const float* m) {
  std::memcpy(Cur(), m, 16 * sizeof(float));
  Changed();
}

// The current matrix is passed both as an operand and as the last argument, so this relies on
// MulMat44 accepting that overlap.
void GeuMultMatrix(const float* m) {
  ge::MulMat44(Cur(), m, Cur());
  Changed();
}

void GeuTranslate(float x, float y, float z) {
  float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  GeuMultMatrix(t);
}

void GeuScale(float x, float y, float z) {
  float t[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
  GeuMultMatrix(t);
}

void GeuRotateX(float a) {
  float c = std::cos(a), s = std::sin(a);
  float t[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
  GeuMultMatrix(t);
}

void GeuRotateY(float a) {
  float c = std::cos(a), s = std::sin(a);
  float t[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
  GeuMultMatrix(t);
}

void GeuRotateZ(float a) {
  float c = std::cos(a), s = std::sin(a);
  float t[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  GeuMultMatrix(t);
}

// The engine's view space looks down -z and w = -z, as with GL.
void GeuPerspective(float fovy, float aspect, float n, float f) {
  // Dividing by 360 rather than 180 halves the angle: 90 degrees gives tan(45 degrees) = 1, so ct
  // is 1.
  float ct = 1.0f / std::tan(fovy * 3.14159265f / 360.0f);
  // Depth -n ends at -n / n = -1 and depth -f at f / f = 1 after the divide by w.
  float t[16] = {ct / aspect, 0, 0, 0, 0, ct, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0};
  GeuMultMatrix(t);
}

void GeuOrtho(float l, float r, float b, float t, float n, float f) {
  // With l = 0 and r = 480 the x scale is 2/480 and the offset -1, so x = 0 lands on -1 and x =
  // 480 on 1.
  float m[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0,
                 -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1};
  GeuMultMatrix(m);
}

// The copy equals the matrix below it, so a push need not mark the kind dirty.
bool GeuPushMatrix() {
  Stacks& s = S();
  if (s.top[s.mode] + 1 >= kDepth) return false;
  std::memcpy(s.m[s.mode][s.top[s.mode] + 1], Cur(), 16 * sizeof(float));
  ++s.top[s.mode];
  return true;
}

bool GeuPopMatrix() {
  Stacks& s = S();
  if (s.top[s.mode] == 0) return false;
  --s.top[s.mode];
  // The uncovered matrix may differ from the one last written to the list.
  Changed();
  return true;
}

const float* GeuGetMatrix() { return Cur(); }

// Each kind is written from its own top, whatever the current mode. A direct GeuSetMatrix does not
// touch these flags, so an unchanged stack will not write over it.
void GeuMatrixUpdate() {
  Stacks& s = S();
  for (int k = 0; k < 4; ++k) {
    if (!s.dirty[k]) continue;
    GeuSetMatrix(static_cast<GeuMatrixKind>(k), s.m[k][s.top[k]]);
    s.dirty[k] = false;
  }
}
