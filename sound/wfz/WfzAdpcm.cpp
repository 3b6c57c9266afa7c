// The synthesiser's ADPCM decoder.
#include "sound/wfz/WfzAdpcm.h"

const int32_t kWfzAdpcmCoefficients[kWfzAdpcmFilters][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

void wfzAdpcmDecodeBlock(const uint8_t* block, int16_t* out, WfzAdpcmState* state) {
  const int shift = block[0] & 15;
  const int filter = block[0] >> 4;
  const int32_t k0 = filter < kWfzAdpcmFilters ? kWfzAdpcmCoefficients[filter][0] : 0;
  const int32_t k1 = filter < kWfzAdpcmFilters ? kWfzAdpcmCoefficients[filter][1] : 0;
  WfzAdpcmState st = *state;
  for (uint32_t i = 0; i < 14; ++i) {
    const uint8_t b = block[2 + i];
    out[2 * i] = wfzAdpcmSample(b & 15, shift, k0, k1, &st);
    out[2 * i + 1] = wfzAdpcmSample(b >> 4, shift, k0, k1, &st);
  }
  *state = st;
}

void wfzAdpcmDecode(const uint8_t* data, size_t blocks, int16_t* out, WfzAdpcmState* state) {
  for (size_t b = 0; b < blocks; ++b) wfzAdpcmDecodeBlock(data + b * kWfzAdpcmBlockBytes, out + b * kWfzAdpcmBlockSamples, state);
}
