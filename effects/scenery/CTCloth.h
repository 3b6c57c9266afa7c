// A banner of ten mass points on nineteen springs, drawn as one triangle
// strip of thirteen vertices; the pole edge is pinned.
#pragma once

#include <cstdint>

#include "particles/SharedRoutines.h"

class CTSpriteParticle;

struct ClothSpring {
  int32_t a = 0, b = 0;
  const float* stiffness = nullptr;
  const float* damping = nullptr;
  float restLength = 0.0f;
};

class CTCloth {
 public:
  static constexpr uint16_t kPoints = 10;
  static constexpr uint16_t kSprings = 19;
  static constexpr int32_t kVertices = 13;
  // The point each strip vertex shows (3, 4 and 5 twice).
  static const int32_t kStrip[kVertices];

  explicit CTCloth(int32_t textureSet);
  ~CTCloth();
  CTCloth(const CTCloth&) = delete;
  CTCloth& operator=(const CTCloth&) = delete;

  void Update();

  // Null when the particle manager could not make the strip.
  CTSpriteParticle* sprite = nullptr;
  ClothPoint* points = nullptr;
  ClothSpring* springs = nullptr;
  uint16_t pointCount = 0;
  uint16_t springCount = 0;
  float structuralStiffness = 44.67f;
  float shearStiffness = 54.22f;
  float springDamping = 2.0f;
  float windRangeX = 2.0f, windRangeY = 1.0f, windRangeZ = 2.0f;
  float gustMaximum = 200.0f;
  uint8_t reverseWind = 0;

 private:
  void BuildGrid(const VtgVector* rest);
  void AddStructuralSpring(int32_t index, int32_t a, int32_t b);
  void AddShearSpring(int32_t index, int32_t a, int32_t b);
  void AddSpring(int32_t index, int32_t a, int32_t b, const float* stiffness);
  void ApplyWind();
  void ApplySpringForces();
};
