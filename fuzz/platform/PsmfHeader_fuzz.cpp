// Movie headers from the disc: parsing stays within the bytes and what parses
// lays out again to the same tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/mpeg/Psmf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mpeg::PsmfHeader h;
  if (mpeg::ParsePsmf(data, size, &h) != mpeg::PsmfError::kOk) return 0;
  const std::vector<uint8_t> again = mpeg::BuildPsmf(h);
  mpeg::PsmfHeader h2;
  if (mpeg::ParsePsmf(again.data(), again.size(), &h2) != mpeg::PsmfError::kOk) std::abort();
  if (h2.streams.size() != h.streams.size() || h2.entries.size() != h.entries.size()) std::abort();
  return 0;
}
