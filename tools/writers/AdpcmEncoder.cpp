// The ADPCM encoder: an exhaustive search over filter and shift per block.
#include "tools/writers/AdpcmEncoder.h"

#include <algorithm>
#include <cstring>

#include "sound/wfz/WfzAdpcm.h"

namespace writers {
namespace {

struct Trial {
  uint8_t nibbles[kWfzAdpcmBlockSamples];
  WfzAdpcmState end;
  int64_t error;
};

// Quantises one block against the decoder's own output: each prediction comes from the decoded
// history in s1 and s2, not from the input, so the error summed here includes what earlier
// rounding did to later samples.
void Try(const int32_t* x, int filter, int shift, const WfzAdpcmState& start, Trial* t) {
  const int32_t k0 = kWfzAdpcmCoefficients[filter][0], k1 = kWfzAdpcmCoefficients[filter][1];
  // Runs from 4096 at shift 0 down to 1 at shift 12; a larger shift would make the shift count
  // negative.
  const int32_t step = 1 << (12 - shift);
  int64_t s1 = start.s1, s2 = start.s2;
  t->error = 0;
  for (uint32_t i = 0; i < kWfzAdpcmBlockSamples; ++i) {
    const int64_t pred = (s1 * k0 + s2 * k1) / 64;
    const int64_t r = std::clamp<int64_t>(x[i] - pred, -(1 << 20), 1 << 20);
    // Nearest step, rounding halves up; floor division for negative values.
    int64_t q = r + step / 2;
    // With step 4 and r = -5, q is -3 here and becomes -1; plain division would truncate it to 0.
    q = q >= 0 ? q / step : -((-q + step - 1) / step);
    q = std::clamp<int64_t>(q, -8, 7);
    const int32_t out = wfzAdpcmStep(wfzAdpcmNibbleValue(static_cast<int32_t>(q & 15), shift), k0, k1, s1, s2);
    const int64_t d = x[i] - out;
    t->error += d * d;
    t->nibbles[i] = static_cast<uint8_t>(q & 15);
  }
  t->end = WfzAdpcmState{wfzAdpcmKeep(s1), wfzAdpcmKeep(s2)};
}

}  // namespace

AdpcmEncoded EncodeAdpcm(const int16_t* pcm, size_t count, int64_t loopStart, int64_t loopEnd) {
  AdpcmEncoded enc;
  size_t blocks = (count + kWfzAdpcmBlockSamples - 1) / kWfzAdpcmBlockSamples;
  const bool loop = loopStart >= 0 && loopEnd > loopStart && static_cast<size_t>(loopStart) < count;
  if (loop) {
    enc.loopStartBlock = static_cast<int32_t>(loopStart / kWfzAdpcmBlockSamples);
    // loopEnd is exclusive, so with 28-sample blocks an end of 56 falls in block 1. Loop points
    // widen to whole blocks, and blocks after the loop's last are not encoded.
    const size_t end = std::min<size_t>(static_cast<size_t>(loopEnd), count);
    enc.loopEndBlock = static_cast<int32_t>((end - 1) / kWfzAdpcmBlockSamples);
    blocks = enc.loopEndBlock + 1;
  }
  enc.data.assign(blocks * kWfzAdpcmBlockBytes, 0);
  WfzAdpcmState state;
  for (size_t b = 0; b < blocks; ++b) {
    // Zeros pad a last block that the input does not fill.
    int32_t x[kWfzAdpcmBlockSamples] = {};
    for (uint32_t i = 0; i < kWfzAdpcmBlockSamples; ++i) {
      const size_t at = b * kWfzAdpcmBlockSamples + i;
      if (at < count) x[i] = pcm[at];
    }
    Trial best, t;
    best.error = INT64_MAX;
    int bestFilter = 0, bestShift = 0;
    for (int f = 0; f < kWfzAdpcmFilters; ++f) {
      for (int s = 0; s <= kWfzAdpcmMaxShift; ++s) {
        Try(x, f, s, state, &t);
        // Ties keep the earlier pair, so the lowest filter, then the lowest shift, wins.
        if (t.error < best.error) {
          best = t;
          bestFilter = f;
          bestShift = s;
        }
      }
    }
    uint8_t* out = enc.data.data() + b * kWfzAdpcmBlockBytes;
    out[0] = static_cast<uint8_t>(bestFilter << 4 | bestShift);
    // The earlier sample of each pair takes the low nibble.
    for (uint32_t i = 0; i < 14; ++i) out[2 + i] = static_cast<uint8_t>(best.nibbles[2 * i] | best.nibbles[2 * i + 1] << 4);
    // The next block must start from the winning trial's history, as its predictions reach back
    // across the boundary.
    state = best.end;
  }
  if (loop) {
    // Flags are ORed in because a loop within one block puts both marks on the same byte.
    enc.data[enc.loopStartBlock * kWfzAdpcmBlockBytes + 1] |= kWfzAdpcmLoopStart;
    enc.data[enc.loopEndBlock * kWfzAdpcmBlockBytes + 1] |= kWfzAdpcmLoopEnd | kWfzAdpcmRepeat;
  } else if (blocks) {
    enc.data[(blocks - 1) * kWfzAdpcmBlockBytes + 1] |= kWfzAdpcmLoopEnd;
  }
  return enc;
}

}  // namespace writers
