// LZS encoding for ".lzs" files (an LZSS encoder with hash chains), and a
// plain byte-at-a-time ring decoder kept as the reference the fast one is
// checked and measured against.
#pragma once

#include <cstdint>
#include <vector>

namespace writers {

struct LzsOptions {
  uint32_t maxChain = 128;  // match candidates tried per position
  bool lazy = true;         // defer a match when the next position has a longer one
};

// A whole ".lzs" image: the 4-byte little-endian size and the stream.
std::vector<uint8_t> LzsEncode(const uint8_t* data, uint32_t size, const LzsOptions& options = {});

// Decodes the stream with a 4113-byte ring exactly as the format describes,
// bounded by both buffers; false when the stream ends before outSize.
bool LzsDecodeReference(const uint8_t* stream, uint32_t streamLen, uint8_t* dst, uint32_t dstCap, uint32_t outSize);

}  // namespace writers
