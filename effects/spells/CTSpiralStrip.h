// A glowing band winding upward in a widening spiral, computed again every
// frame from the frame count alone. The owner places the sprite, fades it by
// its alpha and sets the reverse and orbit flags.
#pragma once

#include <cstdint>

class CTSpriteParticle;
struct VtgVector;

class CTSpiralStrip {
 public:
  explicit CTSpiralStrip(uint8_t longForm);
  ~CTSpiralStrip();
  CTSpiralStrip(const CTSpiralStrip&) = delete;
  CTSpiralStrip& operator=(const CTSpiralStrip&) = delete;

  void Update() { Step(); }
  void Step();
  // The band of frame F into the vertex arrays (4n - 4 vertices).
  void BuildShape(uint32_t frame, VtgVector* texCoords, VtgVector* positions, VtgVector* colours, float alpha);

  CTSpriteParticle* sprite = nullptr;
  float orbitRadius = 0.0f;
  uint32_t frameCount = 0;
  uint32_t segments = 16;
  uint8_t reverse = 0;
  uint8_t orbit = 0;
  uint8_t longForm = 0;
};
