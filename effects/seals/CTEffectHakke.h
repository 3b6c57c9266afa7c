// The door seals: the large magic circle whose rings turn through a fixed
// run of angles before everything fades (kind 143), and the small circle
// that fades in and then pulses (kind 144). Both only write keys into two
// keyed models; they never end by themselves.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class CKAnimModel;

class CTEffectHakke : public CTEffect {
 public:
  CTEffectHakke();
  ~CTEffectHakke() override;

  int32_t Update() override;
  // The seal stands 2100 units (times the model's x scale) toward -z.
  void SetPlacement(const VtgVector& position);

  CKAnimModel* GetSeal() const { return seal_; }
  CKAnimModel* GetPattern() const { return pattern_; }

 private:
  void Init();
  int32_t BuildSealModel();
  void BuildPatternModel(int32_t holdFrame);

  CKAnimModel* seal_ = nullptr;
  CKAnimModel* pattern_ = nullptr;
  uint32_t frame_ = 0;
};

class CTEffectHakkeMini : public CTEffect {
 public:
  CTEffectHakkeMini();
  ~CTEffectHakkeMini() override;

  int32_t Update() override;
  void SetPlacement(float x, float y, float z);

  CKAnimModel* GetModelA() const { return a_; }
  CKAnimModel* GetModelB() const { return b_; }

 private:
  void Init();
  void StartAppear();

  CKAnimModel* a_ = nullptr;
  CKAnimModel* b_ = nullptr;
  uint32_t frame_ = 0;
};
