// The door seals: the large magic circle whose rings turn through a fixed
// run of angles before everything fades (kind 143), and the small circle
// that fades in and then pulses (kind 144). Both only write keys into two
// keyed models; they never end by themselves.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class CKAnimModel;

// Both seals own a pair of keyed models and step them every frame.
class CTEffectSealPair : public CTEffect {
 public:
  ~CTEffectSealPair() override;
  int32_t Update() override;

 protected:
  CKAnimModel* first_ = nullptr;
  CKAnimModel* second_ = nullptr;
  uint32_t frame_ = 0;
};

class CTEffectHakke : public CTEffectSealPair {
 public:
  CTEffectHakke();

  // The seal stands 2100 units (times the model's x scale) toward -z.
  void SetPlacement(const VtgVector& position);

  CKAnimModel* GetSeal() const { return first_; }
  CKAnimModel* GetPattern() const { return second_; }

 private:
  int32_t BuildSealModel();
  void BuildPatternModel(int32_t holdFrame);
};

// The second model hangs upside down under the first.
class CTEffectHakkeMini : public CTEffectSealPair {
 public:
  CTEffectHakkeMini();

  void SetPlacement(float x, float y, float z);

  CKAnimModel* GetModelA() const { return first_; }
  CKAnimModel* GetModelB() const { return second_; }

 private:
  void StartAppear();
};
