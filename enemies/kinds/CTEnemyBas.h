// Kind 0x4D: a small flyer that hovers above its target, circles, and in its
// time window swoops down at it. Hanging drops that grew large land as one.
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"

namespace enemies {

class CTEnemyBas final : public CTLargeEnemy {
 public:
  CTEnemyBas(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
             uint32_t motionCount);

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;

  uint32_t StateInit();
  uint32_t StateHover();
  uint32_t StateHit();
  uint32_t StateApproach();
  uint32_t StateSwoop();

  uint32_t m_nAge = 0;
  uint8_t m_bSwoopHit = 0;
  float m_fClimb = 0;
  float m_fTimer = 0;  // frames in a swoop phase

 private:
  // Eases toward the goal's height and bobs with the wings; the goal.
  VtgVector Hover();
};

}  // namespace enemies
