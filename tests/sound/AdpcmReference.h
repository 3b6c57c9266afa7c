// ADPCM decoded from the block layout alone, to check the decoders against:
// shift in the low nibble of byte 0, filter in the high nibble, samples low
// nibble first from byte 2, prediction (s1 k0 + s2 k1) / 64 from the two sums
// before, each output clamped to 16 bits.
#pragma once

#include <cstdint>
#include <vector>

namespace wfztest {

inline std::vector<int16_t> AdpcmReference(const std::vector<uint8_t>& data) {
  static const int k[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
  std::vector<int16_t> out;
  int s1 = 0, s2 = 0;
  for (size_t b = 0; b + 16 <= data.size(); b += 16) {
    const int shift = data[b] & 15, f = data[b] >> 4;
    for (int i = 0; i < 28; ++i) {
      int nib = (data[b + 2 + i / 2] >> (4 * (i & 1))) & 15;
      if (nib >= 8) nib -= 16;
      const int v = nib * 4096 / (1 << shift) + (s1 * k[f][0] + s2 * k[f][1]) / 64;
      out.push_back(static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v));
      s2 = s1;
      s1 = v;
    }
  }
  return out;
}

}  // namespace wfztest
