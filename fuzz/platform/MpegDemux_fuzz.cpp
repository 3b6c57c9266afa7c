// Movie files from the disc through the MPEG service's ring and demux, as the
// players feed it: units come out, or "not yet available" or an error, and
// nothing reads outside the ring. Pictures are not decoded here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/mpeg/MpegService.h"
#include "platform/mpeg/Psmf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  mpeg::PsmfHeader h;
  size_t pos = 0;
  if (mpeg::ParsePsmf(data, size, &h) == mpeg::PsmfError::kOk && h.streamOffset <= size) pos = h.streamOffset;
  mpeg::MpegService svc(8, [&](uint8_t* dst, int32_t count) -> int32_t {
    const size_t n = std::min(size_t(count) * mpeg::kPacketBytes, size - pos);
    std::memcpy(dst, data + pos, n);
    std::memset(dst + n, 0, size_t(count) * mpeg::kPacketBytes - n);
    pos += n;
    return n ? int32_t((n + mpeg::kPacketBytes - 1) / mpeg::kPacketBytes) : 0;
  });
  for (int i = 0; i < 10000; ++i) {
    const int32_t put = svc.RingbufferPut(3);
    mpeg::AccessUnit au;
    const int32_t v = svc.GetAvcAu(&au);
    const int32_t a = svc.GetAudioAu(&au);
    if (put <= 0 && v < 0 && a < 0) break;
  }
  return 0;
}
