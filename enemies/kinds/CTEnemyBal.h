// Kind 0x4C: a flyer that swoops on its victim, latches onto its neck and
// bites, and meanwhile grows a hanging drop that may land as a new bas.
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"
#include "particles/CTParticle.h"

namespace enemies {

class CTEnemyBal final : public CTLargeEnemy {
 public:
  CTEnemyBal(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
             uint32_t motionCount);
  ~CTEnemyBal() override;

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;

  uint32_t StateInit();
  uint32_t StateHover();
  uint32_t StateRecoil();
  uint32_t StateApproach();
  uint32_t StateSwoop();
  uint32_t StateLatched();

  uint8_t m_bGrabArmed = 0;
  const VtgMatrix* m_pNeck = nullptr;  // inside the victim's motion player
  VtgMatrix m_mGrab;
  VtgMatrix m_mNeckInverse;
  VtgVector m_vNeckOffset{0, 0, 0, 1};
  VtgVector m_vMouth{0, 0, 0, 1};
  CTObj* m_pVictim = nullptr;
  ParticleRef m_pDrop;
  uint16_t m_nDropAge = 0;
  uint16_t m_nDropCount = 0;
  uint32_t m_nLife = 0;
  float m_fClimb = 0;
  float m_fTimer = 0;  // frames in a swoop phase
  uint16_t m_nStep2 = 0;
  float m_fPhaseSeen = 0;  // the phase before this frame's motion step
  // The placed object's keep word: given up off screen it is frozen, not removed.
  uint16_t m_nKeep = 0;

 private:
  VtgVector Hover();
  void Grab(CTObj* victim);
  void ReleaseDrop();
};

}  // namespace enemies
