// Vertex lighting in world space: four lights (directional, point, spot) with
// attenuation, material colour sources, emissive and specular terms.
#pragma once

#include <cstdint>

#include "platform/ge/GeRegs.h"

namespace ge {

struct LightState {
  bool on = false;
  uint8_t type = 0;        // 0 directional, 1 point, 2 spot
  bool specular = false;   // diffuse and specular (type word bit 0)
  float pos[3];            // world position; towards-the-light direction for directional lights
  float dir[3];            // spot direction (normalised)
  float att[3];            // constant, linear, quadratic
  float spotExp = 0, spotCut = 0;
  float ambient[3], diffuse[3], specularColor[3];  // 0..1
};

struct LightingState {
  bool on = false;
  bool separateSpecular = false;  // light model 1: specular added after texturing
  uint8_t matSource = 0;          // bit 0 ambient, 1 diffuse, 2 specular from the vertex colour
  float emissive[3], ambient[4], diffuse[3], specular[3];  // material, 0..1
  float specPower = 0;
  float ambientLight[4];          // 0..1
  float eye[3];                   // camera position in world space
  LightState light[4];
};

void BuildLightingState(const Regs& r, LightingState& s);

// Lights one vertex. vertexColor is the vertex's colour (or the ambient
// material colour), 0..1; results are 0..1 unclamped primary and secondary.
void LightVertex(const LightingState& s, const float worldPos[3], const float worldNrm[3],
                 const float vertexColor[4], float primary[4], float secondary[3]);

}  // namespace ge
