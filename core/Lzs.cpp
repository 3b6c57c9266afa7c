// LZS decoding. The window is read straight from the output already written,
// so no ring is needed: a ring position maps to output offset n - distance,
// and offsets before the start stand for the ring's zeroed initial contents.
#include "core/Lzs.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Decoding in place: output addresses inside the input must stay behind the
// first unread input byte.
struct Guard {
  uintptr_t inStart, inEnd;
  bool active;
  // True when writing [w, w + n) may proceed with `unread` the first unread byte.
  bool Allows(const uint8_t* w, uint32_t n, const uint8_t* unread) const {
    if (!active) return true;
    auto a = reinterpret_cast<uintptr_t>(w);
    return a + n <= reinterpret_cast<uintptr_t>(unread) || a >= inEnd || a + n <= inStart;
  }
};

// Output room a whole group may take: eight 18-byte references, each copied
// in 8-byte steps that may run 6 bytes past its end.
constexpr uint32_t kGroupRoom = 8 * kLzsMaxMatch + 8;

// Copies a reference that overlaps its own output (distance below 18) or
// reaches back before the start (the ring's zeros), with room behind it.
inline void CopyNear(uint8_t* w, uint32_t n, uint32_t dist, uint32_t len) {
  if (dist > n) {
    for (uint32_t k = 0; k < len; ++k) w[k] = n + k >= dist ? w[static_cast<int64_t>(k) - dist] : 0;
    return;
  }
  if (dist >= 8) {
    for (uint32_t k = 0; k < len; k += 8) std::memcpy(w + k, w + k - dist, 8);
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    // A short period: eight bytes of it built in a register and stored
    // every whole number of periods.
    // A run reads its one byte alone, so the load is served from the store
    // that wrote it.
    uint64_t p = w[-1] * uint64_t{0x0101010101010101};
    if (dist > 1) {
      uint64_t v;
      std::memcpy(&v, w - dist, 8);
      v &= (uint64_t{1} << (8 * dist)) - 1;
      p = v;
      for (uint32_t s = dist; s < 8; s += dist) p |= v << (8 * s);
    }
    const uint32_t stride = 8 - 8 % dist;
    for (uint32_t k = 0; k < len; k += stride) std::memcpy(w + k, &p, 8);
  } else {
    for (uint32_t k = 0; k < len; ++k) w[k] = w[static_cast<int64_t>(k) - dist];
  }
}

}  // namespace

bool LzsDecodeStream(const uint8_t* in, uint32_t inLen, uint8_t* dst, uint32_t dstCap, uint32_t outSize) {
  if (dstCap < outSize) return false;
  if (outSize == 0) return true;
  const uint8_t* end = in + inLen;
  auto d0 = reinterpret_cast<uintptr_t>(dst);
  Guard guard{reinterpret_cast<uintptr_t>(in), reinterpret_cast<uintptr_t>(end), false};
  guard.active = guard.inStart < d0 + dstCap && guard.inEnd > d0;

  uint32_t n = 0;
  uint64_t run = 0;              // eight bytes of the last run of one byte
  uint32_t runEnd = UINT32_MAX;  // where that run ended
  for (;;) {
    if (in >= end) return false;
    // A group with its 17 stream bytes at hand, room for all it can write
    // short of outSize, and (in place) its writes behind the unread stream:
    // no check inside.
    if (end - in >= 17 && outSize - n >= kGroupRoom && guard.Allows(dst + n, kGroupRoom, in)) {
      uint32_t flags = *in++;
      if (flags == 0xFF) {
        std::memcpy(dst + n, in, 8);
        in += 8;
        n += 8;
        continue;
      }
      for (int item = 0; item < 8; ++item, flags >>= 1) {
        if (flags & 1) {
          dst[n++] = *in++;
          continue;
        }
        const uint32_t b0 = in[0], b1 = in[1];
        in += 2;
        const uint32_t pos = b0 | (b1 & 0xF0) << 4;
        const uint32_t len = (b1 & 0x0F) + 3;
        const uint32_t dist = ((kLzsRingStart + n - pos - 1) & (kLzsRingSize - 1)) + 1;
        uint8_t* w = dst + n;
        if (dist <= n && dist >= kLzsMaxMatch) {
          std::memcpy(w, w - dist, kLzsMaxMatch);
        } else if (dist == 1 && n == runEnd) {
          // A run going on from the item before: its byte is known.
          for (uint32_t k = 0; k < len; k += 8) std::memcpy(w + k, &run, 8);
          runEnd = n + len;
        } else {
          CopyNear(w, n, dist, len);
          if (dist == 1) {
            run = w[0] * uint64_t{0x0101010101010101};
            runEnd = n + len;
          }
        }
        n += len;
      }
      continue;
    }
    uint32_t flags = *in++;
    for (int item = 0; item < 8; ++item, flags >>= 1) {
      if (flags & 1) {
        if (in >= end || !guard.Allows(dst + n, 1, in + 1)) return false;
        dst[n++] = *in++;
      } else {
        if (end - in < 2) return false;
        uint32_t b0 = in[0], b1 = in[1];
        in += 2;
        uint32_t pos = b0 | (b1 & 0xF0) << 4;
        uint32_t len = (b1 & 0x0F) + 3;
        // Distance back from the write position (4096 when they coincide).
        uint32_t dist = ((kLzsRingStart + n - pos - 1) & (kLzsRingSize - 1)) + 1;
        uint8_t* w = dst + n;
        // Common case: a far-enough match with room behind it, copied as a
        // fixed 18 bytes inside the output (later items overwrite the extra).
        if (dist <= n && dist >= kLzsMaxMatch && outSize - n >= kLzsMaxMatch && guard.Allows(w, kLzsMaxMatch, in)) {
          std::memcpy(w, w - dist, kLzsMaxMatch);
          n += len;
          if (n >= outSize) return true;
          continue;
        }
        // The last reference is copied whole as far as the buffer goes.
        uint32_t take = std::min(len, dstCap - n);
        if (!guard.Allows(dst + n, take, in)) {
          take = std::min(take, outSize - n);
          if (!guard.Allows(dst + n, take, in)) return false;
        }
        if (dist <= n && dist >= take) {
          std::memcpy(w, w - dist, take);
        } else {
          for (uint32_t k = 0; k < take; ++k) w[k] = n + k >= dist ? w[static_cast<int64_t>(k) - dist] : 0;
        }
        n += take;
      }
      if (n >= outSize) return true;
    }
  }
}

uint32_t LzsDecodedSize(const void* src, uint32_t srcLen) {
  return srcLen < 4 ? kLzsError : Get32(static_cast<const uint8_t*>(src));
}

uint32_t LzsDecode(const void* src, uint32_t srcLen, void* dst, uint32_t dstCap) {
  uint32_t size = LzsDecodedSize(src, srcLen);
  if (size == kLzsError) return kLzsError;
  const auto* s = static_cast<const uint8_t*>(src);
  return LzsDecodeStream(s + 4, srcLen - 4, static_cast<uint8_t*>(dst), dstCap, size) ? size : kLzsError;
}

bool LzsSizePlausible(uint32_t decodedSize, uint32_t fileSize) {
  return fileSize >= 4 && decodedSize <= (uint64_t{fileSize} - 4) * 9;
}

uint32_t LzsInPlaceBufferSize(uint32_t decodedSize, uint32_t fileSize) {
  uint32_t total = decodedSize + kLzsInPlaceSlack;
  if (total < decodedSize || fileSize > total || !LzsSizePlausible(decodedSize, fileSize)) return 0;
  return total;
}
