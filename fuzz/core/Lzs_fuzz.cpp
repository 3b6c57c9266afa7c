// ".lzs" images from the disc: decoding stays within both buffers, in place
// and apart, and agrees with the plain ring decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Lzs.h"
#include "tools/writers/LzsWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 65536) return 0;
  auto n = static_cast<uint32_t>(size);
  // The header's size is kept small so the fuzzer spends its time decoding.
  uint32_t want = LzsDecodedSize(data, n) % 200000;
  std::vector<uint8_t> img(data, data + size);
  std::memcpy(img.data(), &want, 4);

  std::vector<uint8_t> a(want), b(want);
  uint32_t got = LzsDecode(img.data(), n, a.data(), want);
  bool ref = writers::LzsDecodeReference(img.data() + 4, n - 4, b.data(), want, want);
  if ((got != kLzsError) != ref || (ref && a != b)) std::abort();

  uint32_t cap = LzsInPlaceBufferSize(want, n);
  if (cap) {
    std::vector<uint8_t> buf(cap);
    std::memcpy(buf.data() + cap - n, img.data(), n);
    uint32_t r = LzsDecode(buf.data() + cap - n, n, buf.data(), cap);
    if (r != kLzsError && ref && want && std::memcmp(buf.data(), b.data(), want) != 0) std::abort();
  }
  return 0;
}
