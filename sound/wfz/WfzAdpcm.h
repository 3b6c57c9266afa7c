// The synthesiser's 4-bit ADPCM (wave formats 0, 1 and 3). A block is 16
// bytes for 28 samples: byte 0 holds the shift (low nibble) and the filter
// (high nibble), byte 1 the loop flags, then 14 bytes of samples, low nibble
// first. Each sample is (nibble << 12) >> shift plus a prediction from the two
// before it, with coefficients of 1/64.
//
// The prediction divides by 64 towards zero, and the two values carried to
// the next prediction are the sums before the output's clamp to 16 bits (as
// libavcodec's "adpcm_psx" decoder carries them). The sums run in 64 bits
// inside a block and are held within +-2^28 at its end: real data stays far
// below that, and no stream, however hostile, can overflow. Filters above 4
// predict nothing.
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
  int32_t s1 = 0;  // the last sum
  int32_t s2 = 0;  // the one before it
};

inline constexpr int64_t kWfzAdpcmStateLimit = int64_t{1} << 28;

// One sample from a nibble's value ((nibble << 12) >> shift): the output, with
// the sums moved on.
inline int16_t wfzAdpcmStep(int32_t value, int32_t k0, int32_t k1, int64_t& s1, int64_t& s2) {
  const int64_t v = value + (s1 * k0 + s2 * k1) / 64;
  s2 = s1;
  s1 = v;
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
inline int32_t wfzAdpcmNibbleValue(int32_t nibble, int shift) {
  return static_cast<int32_t>(static_cast<uint32_t>(nibble) << 28) >> 16 >> shift;
}
// A sum as a block's end keeps it.
inline int32_t wfzAdpcmKeep(int64_t s) {
  return static_cast<int32_t>(s < -kWfzAdpcmStateLimit ? -kWfzAdpcmStateLimit : s > kWfzAdpcmStateLimit ? kWfzAdpcmStateLimit : s);
}

// Decodes one block into 28 samples; the flags are not looked at.
void wfzAdpcmDecodeBlock(const uint8_t* block, int16_t* out, WfzAdpcmState* state);
// Decodes `blocks` consecutive blocks into blocks x 28 samples.
void wfzAdpcmDecode(const uint8_t* data, size_t blocks, int16_t* out, WfzAdpcmState* state);
