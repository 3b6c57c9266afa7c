// Movie files from the disc: the header, then every PES packet of the stream
// bytes, read whole and in 2048-byte steps as the ring hands them out; every
// payload lies within the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/mpeg/ProgramStream.h"
#include "platform/mpeg/Psmf.h"

namespace {

void ReadAll(const uint8_t* data, size_t size) {
  mpeg::ProgramStreamReader r(data, size);
  mpeg::PesPacket p;
  size_t last = 0;
  for (int n = 0; n < 100000; ++n) {
    const mpeg::PesResult res = r.Next(&p);
    if (res != mpeg::PesResult::kPacket) return;
    if (p.payload < data || p.payload + p.payloadSize > data + size) std::abort();
    if (r.position() <= last) std::abort();
    last = r.position();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mpeg::PsmfHeader h;
  size_t start = 0;
  if (mpeg::ParsePsmf(data, size, &h) == mpeg::PsmfError::kOk && h.streamOffset <= size) start = h.streamOffset;
  ReadAll(data + start, size - start);
  for (size_t step = mpeg::kPacketBytes; start + step <= size; step += mpeg::kPacketBytes) ReadAll(data + start, step);
  return 0;
}
