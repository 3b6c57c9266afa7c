// Movie headers from the disc as the subtitled player takes them: the checks
// stay within the bytes, and what is taken fits the file it came with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "movie/CMPsmfHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mpeg::PsmfHeader h;
  if (!ParsePsmfPlayerHeader(data, size, size, &h)) return 0;
  if (uint64_t(h.streamOffset) + h.streamSize > size || h.streamOffset < 2048) std::abort();
  for (const mpeg::PsmfStream& s : h.streams)
    if (uint32_t(s.firstEntry) + s.entryCount > h.entries.size()) std::abort();
  return 0;
}
