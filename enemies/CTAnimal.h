// An ambient bird or chicken: idles, pecks now and then, and is startled
// when the player comes within 16. It never moves, attacks or takes damage,
// and does not count as an enemy.
#pragma once

#include "enemies/CTLargeEnemy.h"

namespace enemies {

class CTAnimal final : public CTLargeEnemy {
 public:
  enum : uint32_t { kInit = 0, kIdle = 1, kStartled = 3 };
  static constexpr float kStartleRange = 16.0f;

  CTAnimal(VtgModelFile* model, CMPictureList* pictures, CMPackage* chain, const char* motionPrefix,
           uint32_t motionCount);
  ~CTAnimal() override;

  void Think() override;
  void OnHit() override {}

  uint32_t StateInit();
  uint32_t StateIdle();
  uint32_t StateNone() { return 0; }
  uint32_t StateStartled();
};

}  // namespace enemies
