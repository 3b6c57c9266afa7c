/*
 * The stream offset and size are peeked and checked against the file before the whole header is
 * parsed. The caller's output is touched only once a video stream is found.
 */
#include "movie/CMPsmfHeader.h"

#include <algorithm>
#include <utility>

bool PsmfHeaderFits(uint32_t streamOffset, uint32_t streamSize, uint64_t fileSize) {
  // The sum is taken in 64 bits, so a size near 4 GB cannot wrap round and pass.
  return streamOffset >= mpeg::kPacketBytes && streamOffset <= mpeg::kPsmfMaxHeaderBytes &&
         uint64_t(streamOffset) + streamSize <= fileSize;
}

bool ParsePsmfPlayerHeader(const uint8_t* data, size_t size, uint64_t fileSize, mpeg::PsmfHeader* out) {
  uint32_t offset = 0, streamSize = 0;
  if (!mpeg::PsmfPeekOffsets(data, size, &offset, &streamSize) || !PsmfHeaderFits(offset, streamSize, fileSize))
    return false;
  mpeg::PsmfHeader h;
  if (size < offset || mpeg::ParsePsmf(data, offset, &h) != mpeg::PsmfError::kOk) return false;
  if (std::none_of(h.streams.begin(), h.streams.end(),
                   [](const mpeg::PsmfStream& s) { return s.kind == mpeg::StreamKind::kAvc; }))
    return false;
  *out = std::move(h);
  return true;
}
