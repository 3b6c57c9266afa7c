// The synthesiser's ADPCM decoder. A block's shift becomes a table of its 16
// nibble values and its filter a template argument, so the chain from one
// sample to the next is one multiply-add and the rounding towards zero; the
// clamp to 16 bits is off that chain.
#include "sound/wfz/WfzAdpcm.h"

const int32_t kWfzAdpcmCoefficients[kWfzAdpcmFilters][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

namespace {

template <int32_t K0, int32_t K1>
void DecodeWith(const uint8_t* data, const int32_t* value, int16_t* out, WfzAdpcmState* state) {
  int64_t s1 = state->s1, s2 = state->s2;
  for (uint32_t i = 0; i < 14; ++i) {
    const uint8_t b = data[i];
    out[2 * i] = wfzAdpcmStep(value[b & 15], K0, K1, s1, s2);
    out[2 * i + 1] = wfzAdpcmStep(value[b >> 4], K0, K1, s1, s2);
  }
  state->s1 = wfzAdpcmKeep(s1);
  state->s2 = wfzAdpcmKeep(s2);
}

}  // namespace

void wfzAdpcmDecodeBlock(const uint8_t* block, int16_t* out, WfzAdpcmState* state) {
  const int shift = block[0] & 15;
  int32_t value[16];
  for (int n = 0; n < 16; ++n) value[n] = wfzAdpcmNibbleValue(n, shift);
  switch (block[0] >> 4) {
    case 1:
      DecodeWith<60, 0>(block + 2, value, out, state);
      break;
    case 2:
      DecodeWith<115, -52>(block + 2, value, out, state);
      break;
    case 3:
      DecodeWith<98, -55>(block + 2, value, out, state);
      break;
    case 4:
      DecodeWith<122, -60>(block + 2, value, out, state);
      break;
    default:  // 0, and the filters the table does not have
      DecodeWith<0, 0>(block + 2, value, out, state);
      break;
  }
}

void wfzAdpcmDecode(const uint8_t* data, size_t blocks, int16_t* out, WfzAdpcmState* state) {
  for (size_t b = 0; b < blocks; ++b) wfzAdpcmDecodeBlock(data + b * kWfzAdpcmBlockBytes, out + b * kWfzAdpcmBlockSamples, state);
}
