// Little-endian words appended to the bytes a writer builds (core/ByteOrder.h
// writes them in place).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace writers {

// The low 16 bits of v.
inline void AppendLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
  AppendLe16(out, v);
  AppendLe16(out, v >> 16);
}
inline void AppendLeFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  AppendLe32(out, bits);
}

}  // namespace writers
