// Kinds 0x4E and 0x4F: a flying fish. It swims near the bottom around its
// home until it notices its target, leaps out, flies 18 above the surface
// and dashes; knocked down it falls, flops on land and leaps again. The two
// kinds differ only in the colours of the shared "tob_01" texture.
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"

namespace enemies {

class CTEnemyTob final : public CTLargeEnemy {
 public:
  CTEnemyTob(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
             uint32_t motionCount);

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;

  uint32_t StateInit();
  uint32_t StateSwim();
  uint32_t StateFly();
  uint32_t StateLeap();
  uint32_t StateKnockBack();
  uint32_t StateFall();
  uint32_t StateGrounded();
  uint32_t StateDash();

  // The splash of water at the point.
  static void Splash(const VtgVector& at);

  uint32_t m_nLife = 0;
  uint8_t m_nLatch = 0;  // fall: splashed into water; dash: frames before it may strike again
  uint8_t m_bAirborne = 0;
  float m_fClimb = 0;  // vertical speed
  float m_fSwimSpeed = 0;
  float m_fDriveSpeed = 0;
  float m_fSurface = 0;
  float m_fTimer = 0;
  uint16_t m_nStep2 = 0;
  // The placed object's keep word: given up off screen it is frozen, not removed.
  uint16_t m_nKeep = 0;

 private:
  void KeepHeight(float k);
  void Face();
  bool Dead() const;
};

}  // namespace enemies
