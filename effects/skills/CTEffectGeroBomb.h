// The gero bomb (kind 121): the slime emitter of kind 117 placed once at
// the burst, and six blob models thrown out that fall back, point along
// their flight and fade out between frames 20 and 25.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectModel;

class CTEffectGeroBomb : public CTEffect {
 public:
  static constexpr int32_t kBlobs = 6;
  struct Blob {
    CTEffectModel* model = nullptr;
    VtgVector velocity{};
    VtgVector offset{};
    float scale = 0;
    VtgMatrix matrix{};  // as written to the model, also without one
    float alpha = 1;
  };

  explicit CTEffectGeroBomb(const VtgVector* position);
  ~CTEffectGeroBomb() override;

  int32_t Update() override;
  // The blobs have faded and the emitter (a missing one counts) has ended;
  // a stop request does not cut it short.
  bool IsEnd() override;
  void DetachPointsIn(const void* begin, size_t size) override;

  const Blob& GetBlob(int32_t k) const { return blobs[k]; }
  CTEffectEmitter* GetOwnEmitter() const { return emitter; }
  int32_t GetFrame() const { return frame; }

 private:
  void InitBlobs();
  void UpdateBlobs();

  int32_t frame = 0;
  CTEffectEmitter* emitter = nullptr;
  Blob blobs[kBlobs];
  const VtgVector* position = nullptr;
  uint8_t faded = 0;
};
