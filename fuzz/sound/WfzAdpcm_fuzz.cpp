// The synthesiser's ADPCM over arbitrary blocks: any filter, shift and flags
// decode without reading or writing outside the blocks, and the one-block and
// whole-stream decoders agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/wfz/WfzAdpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t blocks = size / kWfzAdpcmBlockBytes;
  std::vector<uint8_t> in(data, data + blocks * kWfzAdpcmBlockBytes);
  std::vector<int16_t> all(blocks * kWfzAdpcmBlockSamples), one(blocks * kWfzAdpcmBlockSamples);
  WfzAdpcmState a, b;
  wfzAdpcmDecode(in.data(), blocks, all.data(), &a);
  for (size_t i = 0; i < blocks; ++i)
    wfzAdpcmDecodeBlock(in.data() + i * kWfzAdpcmBlockBytes, one.data() + i * kWfzAdpcmBlockSamples, &b);
  if (all != one || a.s1 != b.s1 || a.s2 != b.s2) std::abort();
  // The carried sums stay within their limit.
  if (a.s1 < -kWfzAdpcmStateLimit || a.s1 > kWfzAdpcmStateLimit || a.s2 < -kWfzAdpcmStateLimit ||
      a.s2 > kWfzAdpcmStateLimit)
    std::abort();
  return 0;
}
