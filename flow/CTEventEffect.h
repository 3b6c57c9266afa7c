// Effect holders: start, move, turn and stop one effect (or one glow) for an
// event. The effect reads the holder's position by address, so the holder
// stops it before it goes; and since the effect manager may end the effect
// on its own, the holder keeps a handle and touches the effect only while
// the manager says it is alive.
#pragma once

#include <cstdint>

#include "flow/CTEventObject.h"
#include "iface/CMEffectMng.h"

class CTEventEffect : public CTEventObject {
 public:
  ~CTEventEffect() override;  // stops the effect or glow
  // Base translate, then the running effect's OnHook4(d).
  void Translate(const VtgVector& d) override;
  // Sets the spin toward the target (from the holder's position), then an
  // eased move.
  void MoveTo(const VtgVector& target, int32_t frames) override;
  // Turns a tenth of the remaining spin per step while an effect runs.
  uint32_t Update() override;

  // The effect of kind EffectKindOf(index) at pos; true when one was made.
  bool Start(int32_t index, const VtgVector& pos);
  // A glow from pos to second; true when one was made.
  bool StartGlow(const VtgVector& pos, const VtgVector& second, float scale);
  void Stop();
  // Only the bend (index 25).
  void SetBend(float value);
  static int32_t EffectKindOf(int32_t index);

  bool HasLiveEffect();
  int32_t GetIndex() const { return index_; }
  float GetAngle() const { return angle_; }
  float GetSpin() const { return spin_; }

 private:
  // The effect while the manager still holds it, else null (and forgotten).
  CTEffect* LiveEffect();

  int32_t index_ = 0;  // 1..27, 0 none
  float angle_ = 0.0f;
  float spin_ = 0.0f;
  CMGlowHandle glow_;
  CMEffectHandle effect_;
  VtgVector second_{0.0f, 0.0f, 0.0f, 1.0f};
};
