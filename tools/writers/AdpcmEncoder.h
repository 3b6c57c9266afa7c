// The synthesiser's 4-bit ADPCM from 16-bit PCM. Every block tries each filter
// and shift with the predictor carried from the block before, quantising each
// sample against the exact decoder, and keeps the choice of least squared
// error. Loops start and end on block boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace writers {

struct AdpcmEncoded {
  std::vector<uint8_t> data;    // 16-byte blocks
  int32_t loopStartBlock = -1;  // -1: no loop
  int32_t loopEndBlock = -1;
};

// loopStart and loopEnd are sample positions (end exclusive), -1 for none.
// The loop starts at the block holding loopStart and ends with the block
// holding loopEnd - 1, which the data stops after; without a loop the last
// block carries the end flag. Silence pads the last block.
AdpcmEncoded EncodeAdpcm(const int16_t* pcm, size_t count, int64_t loopStart = -1, int64_t loopEnd = -1);

}  // namespace writers
