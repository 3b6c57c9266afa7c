// LZSS encoder over a 4078-byte zero prefix (the decoder's initial ring), so
// leading zero runs become references too; matches are found by hash chains.
#include "tools/writers/LzsWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/Lzs.h"

namespace writers {
namespace {

constexpr uint32_t kMinMatch = kLzsThreshold + 1;  // 3
constexpr uint32_t kMaxDist = kLzsRingSize;
constexpr uint32_t kHashBits = 15;
// Chain links are kept for a window only (a power of two past the reach of a
// reference and the look-ahead), so a 4 MB file does not need 16 MB of links.
constexpr uint32_t kChainSize = 8192;
static_assert(kChainSize > kMaxDist + kLzsMaxMatch + 1);
constexpr int32_t kNone = -1;

uint32_t Hash(const uint8_t* p) { return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << kHashBits) - 1); }

class Encoder {
 public:
  Encoder(const uint8_t* data, uint32_t size, const LzsOptions& o)
      : opt_(o), buf_(kLzsRingStart + size, 0), head_(1u << kHashBits, kNone), prev_(kChainSize, kNone) {
    std::copy(data, data + size, buf_.begin() + kLzsRingStart);
    out_.reserve(4 + size + size / 8 + 1);  // the worst case: all literals
  }

  std::vector<uint8_t> Run() {
    uint32_t size = static_cast<uint32_t>(buf_.size()) - kLzsRingStart;
    out_ = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size >> 16),
            static_cast<uint8_t>(size >> 24)};
    for (uint32_t i = 0; i < kLzsRingStart; ++i) Insert(i);
    uint32_t p = kLzsRingStart;
    while (p < buf_.size()) {
      uint32_t dist = 0, len = Longest(p, &dist);
      if (opt_.lazy && len >= kMinMatch && len < kLzsMaxMatch && p + 1 < buf_.size()) {
        Insert(p);
        uint32_t d2 = 0, len2 = Longest(p + 1, &d2);
        if (len2 > len) {
          Literal(buf_[p++]);
          continue;
        }
        Emit(p, len, dist);
        for (uint32_t k = 1; k < len; ++k) Insert(p + k);
        p += len;
        continue;
      }
      if (len >= kMinMatch) {
        Emit(p, len, dist);
        for (uint32_t k = 0; k < len; ++k) Insert(p + k);
        p += len;
      } else {
        Literal(buf_[p]);
        Insert(p++);
      }
    }
    return std::move(out_);
  }

 private:
  void Insert(uint32_t p) {
    if (p + kMinMatch > buf_.size() || inserted_ > p) return;
    uint32_t h = Hash(&buf_[p]);
    prev_[p & (kChainSize - 1)] = head_[h];
    head_[h] = static_cast<int32_t>(p);
    inserted_ = p + 1;
  }

  int32_t Prev(int32_t c) const { return prev_[static_cast<uint32_t>(c) & (kChainSize - 1)]; }

  uint32_t Longest(uint32_t p, uint32_t* dist) {
    if (p + kMinMatch > buf_.size()) return 0;
    uint32_t limit = std::min<uint32_t>(kLzsMaxMatch, static_cast<uint32_t>(buf_.size()) - p);
    uint32_t best = 0;
    int32_t c = head_[Hash(&buf_[p])];
    // A candidate at p itself (inserted by the lazy look-ahead) is skipped.
    while (c >= 0 && static_cast<uint32_t>(c) >= p) c = Prev(c);
    // Links are followed only within reach, where the window still holds them.
    for (uint32_t tries = 0; c >= 0 && tries < opt_.maxChain; ++tries, c = Prev(c)) {
      uint32_t d = p - static_cast<uint32_t>(c);
      if (d > kMaxDist) break;
      uint32_t n = 0;
      while (n < limit && buf_[c + n] == buf_[p + n]) ++n;
      if (n > best) {
        best = n;
        *dist = d;
        if (n == limit) break;
      }
    }
    return best;
  }

  void Item(bool literal) {
    if (bit_ == 8) {
      flagAt_ = out_.size();
      out_.push_back(0);
      bit_ = 0;
    }
    if (literal) out_[flagAt_] |= static_cast<uint8_t>(1u << bit_);
    ++bit_;
  }

  void Literal(uint8_t b) {
    Item(true);
    out_.push_back(b);
  }

  // A reference names the absolute ring position of the match's start.
  void Emit(uint32_t p, uint32_t len, uint32_t dist) {
    Item(false);
    uint32_t pos = (p - dist) & (kLzsRingSize - 1);  // p indexes the prefixed buffer, which starts at ring 0
    out_.push_back(static_cast<uint8_t>(pos));
    out_.push_back(static_cast<uint8_t>(((pos >> 4) & 0xF0) | (len - kMinMatch)));
  }

  LzsOptions opt_;
  std::vector<uint8_t> buf_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  std::vector<uint8_t> out_;
  uint32_t inserted_ = 0;
  size_t flagAt_ = 0;
  uint32_t bit_ = 8;
};

}  // namespace

std::vector<uint8_t> LzsEncode(const uint8_t* data, uint32_t size, const LzsOptions& options) {
  return Encoder(data, size, options).Run();
}

bool LzsDecodeReference(const uint8_t* in, uint32_t inLen, uint8_t* dst, uint32_t dstCap, uint32_t outSize) {
  if (dstCap < outSize) return false;
  if (outSize == 0) return true;
  std::unique_ptr<uint8_t[]> ring(new uint8_t[kLzsRingSize + kLzsMaxMatch - 1]());
  const uint8_t* end = in + inLen;
  uint32_t r = kLzsRingStart, produced = 0, flags = 0;
  for (;;) {
    flags >>= 1;
    if (!(flags & 0x100)) {
      if (in >= end) return false;
      flags = *in++ | 0xFF00;
    }
    if (flags & 1) {
      if (in >= end) return false;
      uint8_t c = *in++;
      dst[produced++] = c;
      ring[r] = c;
      r = (r + 1) & (kLzsRingSize - 1);
    } else {
      if (end - in < 2) return false;
      uint32_t pos = in[0] | (in[1] & 0xF0) << 4, len = (in[1] & 0x0F) + 3;
      in += 2;
      for (uint32_t k = 0; k < len; ++k) {
        uint8_t c = ring[(pos + k) & (kLzsRingSize - 1)];
        if (produced < dstCap) dst[produced] = c;
        ++produced;
        ring[r] = c;
        r = (r + 1) & (kLzsRingSize - 1);
      }
    }
    if (produced >= outSize) return true;
  }
}

}  // namespace writers
