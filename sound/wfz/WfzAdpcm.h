// The synthesiser's 4-bit ADPCM (wave formats 0, 1 and 3). A block is 16
// bytes for 28 samples: byte 0 holds the shift (low nibble) and the filter
// (high nibble), byte 1 the loop flags, then 14 bytes of samples, low nibble
// first. Each sample is (nibble << 12) >> shift plus a prediction from the two
// before it, with coefficients of 1/64.
//
// The prediction divides by 64 towards zero. The two samples carried to the
// next prediction are the clamped 16-bit outputs, as the synthesiser keeps
// them: a decoder that carries the unclamped sums differs only after a sample
// clips. Filters above 4 predict nothing.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kWfzAdpcmBlockBytes = 16;
inline constexpr uint32_t kWfzAdpcmBlockSamples = 28;
inline constexpr int kWfzAdpcmFilters = 5;
inline constexpr int kWfzAdpcmMaxShift = 12;  // larger shifts only lose bits

// Block flags (byte 1).
inline constexpr uint8_t kWfzAdpcmLoopEnd = 1;    // last block of the data or loop
inline constexpr uint8_t kWfzAdpcmRepeat = 2;     // at the loop end: back to the loop start
inline constexpr uint8_t kWfzAdpcmLoopStart = 4;  // the loop starts at this block

// Prediction coefficients, 1/64: sample = ... + (s1 * k[0] + s2 * k[1]) / 64.
extern const int32_t kWfzAdpcmCoefficients[kWfzAdpcmFilters][2];

struct WfzAdpcmState {
  int32_t s1 = 0;  // the last sample
  int32_t s2 = 0;  // the one before it
};

inline int16_t wfzAdpcmSample(int32_t nibble, int shift, int32_t k0, int32_t k1, WfzAdpcmState* st) {
  int32_t v = (static_cast<int32_t>(static_cast<uint32_t>(nibble) << 28) >> 16 >> shift) + (st->s1 * k0 + st->s2 * k1) / 64;
  v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
  st->s2 = st->s1;
  st->s1 = v;
  return static_cast<int16_t>(v);
}

// Decodes one block into 28 samples; the flags are not looked at.
void wfzAdpcmDecodeBlock(const uint8_t* block, int16_t* out, WfzAdpcmState* state);
// Decodes `blocks` consecutive blocks into blocks x 28 samples.
void wfzAdpcmDecode(const uint8_t* data, size_t blocks, int16_t* out, WfzAdpcmState* state);
