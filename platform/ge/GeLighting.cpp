// Vertex lighting (see GeLighting.h). Lights work in world space because the
// 3D library loads world-space positions and directions unchanged.
#include "platform/ge/GeLighting.h"

#include <cmath>

namespace ge {
namespace {

// Red sits in the low byte: 0x00FF80 gives 128/255 (about 0.502), 1, 0. Exactly three floats are
// written, so the alpha of a four-float colour has to be filled separately.
void Rgb(uint32_t arg, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = ((arg >> (8 * i)) & 0xFF) / 255.0f;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero instead of becoming NaN, and its later dot products are then 0.
void Normalize(float* v) {
  float l = std::sqrt(Dot(v, v));
  if (l > 0.0f) v[0] /= l, v[1] /= l, v[2] /= l;
}

}  // namespace

void BuildLightingState(const Regs& r, LightingState& s) {
  s.on = r.cmd[kLightingOn] & 1;
  s.separateSpecular = r.cmd[kLightModel] & 1;
  s.matSource = r.cmd[kMatSource] & 7;
  Rgb(r.cmd[kMatEmissive], s.emissive);
  Rgb(r.cmd[kMatAmbient], s.ambient);
  s.ambient[3] = (r.cmd[kMatAlpha] & 0xFF) / 255.0f;
  Rgb(r.cmd[kMatDiffuse], s.diffuse);
  Rgb(r.cmd[kMatSpecular], s.specular);
  s.specPower = ArgFloat(r.cmd[kSpecPower]);
  Rgb(r.cmd[kAmbientColor], s.ambientLight);
  s.ambientLight[3] = (r.cmd[kAmbientAlpha] & 0xFF) / 255.0f;
  // Eye = -R^T t of the 4x3 view matrix.
  const float* v = r.view;
  // The transpose stands in for the inverse, which holds only while the view's 3x3 part is a pure
  // rotation. With identity axes and translation (0, 0, -10) the eye is (0, 0, 10).
  for (int i = 0; i < 3; ++i) s.eye[i] = -(v[i * 3] * v[9] + v[i * 3 + 1] * v[10] + v[i * 3 + 2] * v[11]);
  for (int n = 0; n < 4; ++n) {
    LightState& l = s.light[n];
    l.on = r.cmd[kLight0On + n] & 1;
    // Nothing reads a light that is off: a figure's draws have one on.
    if (!l.on) continue;
    uint32_t type = r.cmd[kLight0Type + n];
    l.specular = type & 1;
    // A type word of 0x201 gives a spot light with specular. The value 3 passes through and is lit
    // like a point light, since LightVertex tests only for 0 and 2.
    l.type = (type >> 8) & 3;
    for (int i = 0; i < 3; ++i) {
      l.pos[i] = ArgFloat(r.cmd[kLight0Pos + 3 * n + i]);
      l.dir[i] = ArgFloat(r.cmd[kLight0Dir + 3 * n + i]);
      l.att[i] = ArgFloat(r.cmd[kLight0Att + 3 * n + i]);
    }
    // LightVertex takes a directional light's pos directly as L, so it must be unit length; other
    // types need the real position for distance.
    if (l.type == 0) Normalize(l.pos);
    // Only a spot light reads its direction.
    if (l.type == 2) Normalize(l.dir);
    l.spotExp = ArgFloat(r.cmd[kLight0SpotExp + n]);
    l.spotCut = ArgFloat(r.cmd[kLight0SpotCut + n]);
    Rgb(r.cmd[kLight0Color + 3 * n], l.ambient);
    Rgb(r.cmd[kLight0Color + 3 * n + 1], l.diffuse);
    Rgb(r.cmd[kLight0Color + 3 * n + 2], l.specularColor);
  }
}

void LightVertex(const LightingState& s, const float wp[3], const float wn[3], const float vc[4],
                 float primary[4], float secondary[3]) {
  // A matSource of 5 takes ambient and specular from the vertex and diffuse from the register. The
  // choice of ma also decides the output alpha.
  const float* ma = (s.matSource & 1) ? vc : s.ambient;
  const float* md = (s.matSource & 2) ? vc : s.diffuse;
  const float* ms = (s.matSource & 4) ? vc : s.specular;
  float sum[3], highlight[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) sum[i] = s.emissive[i] + s.ambientLight[i] * ma[i];
  primary[3] = s.ambientLight[3] * ma[3];

  float eye[3] = {s.eye[0] - wp[0], s.eye[1] - wp[1], s.eye[2] - wp[2]};
  Normalize(eye);
  for (const LightState& l : s.light) {
    if (!l.on) continue;
    float L[3], att = 1.0f;
    if (l.type == 0) {
      L[0] = l.pos[0], L[1] = l.pos[1], L[2] = l.pos[2];
    } else {
      for (int i = 0; i < 3; ++i) L[i] = l.pos[i] - wp[i];
      float d = std::sqrt(Dot(L, L));
      if (d > 0.0f) L[0] /= d, L[1] /= d, L[2] /= d;
      float den = l.att[0] + l.att[1] * d + l.att[2] * d * d;
      // Attenuation (1, 0, 0.01) at distance 10 gives den 2 and att 0.5. The cap at 1 keeps near
      // lights from brightening, and a den of zero or less means full strength.
      att = den > 0.0f ? std::fmin(1.0f / den, 1.0f) : 1.0f;
      if (l.type == 2) {
        // The library stores the negated spot direction, so it points at the light like L.
        float c = Dot(l.dir, L);
        // spotCut is compared as a cosine: with cutoff 0.5 and exponent 2, c = 0.8 scales by 0.64,
        // while c = 0.5 is already dark.
        att *= c > l.spotCut ? std::pow(c, l.spotExp) : 0.0f;
      }
    }
    if (att <= 0.0f) continue;
    float ndl = Dot(wn, L);
    // Added before the facing test, so a light's ambient part also reaches surfaces turned away
    // from it.
    for (int i = 0; i < 3; ++i) sum[i] += att * l.ambient[i] * ma[i];
    if (ndl <= 0.0f) continue;
    for (int i = 0; i < 3; ++i) sum[i] += att * ndl * l.diffuse[i] * md[i];
    if (l.specular) {
      float h[3] = {L[0] + eye[0], L[1] + eye[1], L[2] + eye[2]};
      Normalize(h);
      float ndh = Dot(wn, h);
      if (ndh > 0.0f) {
        // The highlight is not scaled by ndl, though a vertex facing away never gets here.
        float k = att * std::pow(ndh, s.specPower);
        for (int i = 0; i < 3; ++i) highlight[i] += k * l.specularColor[i] * ms[i];
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (s.separateSpecular) {
      primary[i] = sum[i];
      secondary[i] = highlight[i];
    } else {
      primary[i] = sum[i] + highlight[i];
      secondary[i] = 0.0f;
    }
  }
}

}  // namespace ge
