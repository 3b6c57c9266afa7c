// The synthesiser's reverb: a small Schroeder room of our own.
#include <algorithm>

#include "sound/wfz/WfzSasLocal.h"

namespace {

// Comb and all-pass lengths at room size 1 (samples at 44.1 kHz), the right
// side a little longer so the sides decorrelate.
constexpr uint32_t kCombLength[4] = {1116, 1188, 1277, 1356};
constexpr uint32_t kAllPassLength[2] = {556, 441};
constexpr uint32_t kRightSpread = 23;
// Room size of each type, 1/16.
constexpr uint32_t kRoom[kWfzSasReverbTypes] = {0, 5, 7, 9, 11, 14, 18, 22, 28};

}  // namespace

// newType indexes kRoom, so it must be 0..8. Lengths are worked out on each call, but the lines
// are cleared only when the type changes: a new delay or feedback alone keeps the tail sounding.
void WfzSasCore::Reverb::Configure(int newType, int32_t newDelay, int32_t newFeedback) {
  const bool reshape = newType != type;
  type = newType;
  delay = std::clamp(newDelay, 0, 127);
  feedback = std::clamp(newFeedback, 0, 127);
  const uint32_t room = kRoom[type];
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < kCombs; ++i) {
      Line& c = comb[s][i];
      // The longest line, the right side's last comb at type 8, is (1356 + 23) * 28 / 16 = 2413
      // samples. Type 0 works out to 0 and is raised to 1.
      c.length = std::clamp<uint32_t>((kCombLength[i] + s * kRightSpread) * room / 16, 1, kLineSize);
    }
    for (int i = 0; i < kAllPasses; ++i)
      allPass[s][i].length = std::clamp<uint32_t>((kAllPassLength[i] + s * kRightSpread) * room / 16, 1, kLineSize);
    pre[s].length = std::clamp<uint32_t>(static_cast<uint32_t>(delay) * 32, 1, kLineSize);
  }
  if (!reshape) return;
  for (int s = 0; s < 2; ++s) {
    for (Line& l : comb[s]) std::fill(l.data.begin(), l.data.end(), 0), l.pos = 0, l.damped = 0;
    for (Line& l : allPass[s]) std::fill(l.data.begin(), l.data.end(), 0), l.pos = 0;
    std::fill(pre[s].data.begin(), pre[s].data.end(), 0);
    pre[s].pos = 0;
  }
}

void WfzSasCore::Reverb::Process(const int32_t* in, int32_t* out, int n) {
  if (type == 0) {
    std::fill(out, out + 2 * n, 0);
    return;
  }
  // Gain 0.70..0.98 in 1.15.
  const int32_t gain = 22938 + feedback * 74;
  constexpr int32_t kDamp = 13107;  // 0.4
  for (int s = 0; s < 2; ++s) {
    for (int f = 0; f < n; ++f) {
      Line& p = pre[s];
      const int32_t x = p.data[p.pos];
      p.data[p.pos] = in[2 * f + s] >> 3;
      // After a shorter delay is set, pos can already lie past length; >= brings it back to 0
      // where == would run off the line.
      if (++p.pos >= p.length) p.pos = 0;
      int32_t sum = 0;
      for (Line& c : comb[s]) {
        const int32_t y = c.data[c.pos];
        // A low-pass inside the loop: damped moves 0.6 of the way to y, so highs die away faster
        // than lows. The product needs 64 bits.
        c.damped += static_cast<int32_t>((static_cast<int64_t>(y - c.damped) * (32768 - kDamp)) >> 15);
        c.data[c.pos] = std::clamp<int32_t>(x + static_cast<int32_t>((static_cast<int64_t>(c.damped) * gain) >> 15),
                                            -(1 << 24), 1 << 24);
        if (++c.pos >= c.length) c.pos = 0;
        // Each comb is held within 2^24, so four add up to 2^26 at most and fit 32 bits.
        sum += y;
      }
      for (Line& a : allPass[s]) {
        const int32_t b = a.data[a.pos];
        a.data[a.pos] = std::clamp<int32_t>(sum + (b >> 1), -(1 << 24), 1 << 24);
        if (++a.pos >= a.length) a.pos = 0;
        sum = b - sum;
      }
      // Written after in[2 * f + s] was read, so both pointers may name one buffer.
      out[2 * f + s] = sum;
    }
  }
}
