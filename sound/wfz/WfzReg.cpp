// The parameter-register block and the pitch conversion, shared by sounds,
// sequences and ports.
#include <algorithm>
#include <cmath>

#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzSys.h"

namespace {

// Indexed by register number, not by place in a block. 4096 is 1.0 in 4.12, which leaves a value
// unchanged where wfzRegMergeRelative multiplies.
constexpr int kDefaults[12] = {0, 0, 4096, 4096, 4096, 0, 4096, 4096, 0, 4096, 4096, 0};

bool InRange(int r) { return r >= kWfzRegFirst && r < kWfzRegFirst + kWfzRegCount; }
// The masks are 16 bits wide and use the register number itself, so a register of 16 or more would
// have no bit.
uint16_t Bit(int r) { return static_cast<uint16_t>(1u << r); }
int16_t Sat16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Semitones -48..48 and 1/1536 octave steps -128..128, both as 4.12.
struct PitchTables {
  int32_t coarse[97];
  int32_t fine[257];
  PitchTables() {
    for (int c = -48; c <= 48; ++c) coarse[c + 48] = static_cast<int32_t>(std::lround(4096.0 * std::exp2(c / 12.0)));
    for (int f = -128; f <= 128; ++f) fine[f + 128] = static_cast<int32_t>(std::lround(4096.0 * std::exp2(f / 1536.0)));
  }
};
const PitchTables& Tables() {
  static const PitchTables t;
  return t;
}

}  // namespace

// 128 steps make a semitone, and the range is 48 semitones each way. Splitting the magnitude keeps
// shift and mask off negative numbers. Pitch 1600 gives c = 12 and f = 64: 8192 * 4216 >> 12 =
// 8432, a little over two octave-units of 4096.
int32_t wfzSysPitchToRatio(int32_t pitch) {
  int32_t x = std::clamp(pitch, -6144, 6144);
  int32_t a = x < 0 ? -x : x;
  int32_t c = a >> 7, f = a & 127;
  if (x < 0) c = -c, f = -f;
  const PitchTables& t = Tables();
  return (t.coarse[c + 48] * t.fine[f + 128]) >> 12;
}

int wfzRegDefault(int r) { return r >= 0 && r < 12 ? kDefaults[r] : 0; }

int wfzRegGet(const WfzRegBlock* block, int r) {
  if (!InRange(r) || !(block->valid & Bit(r))) return wfzRegDefault(r);
  return block->reg[r - kWfzRegFirst];
}

void wfzRegSet(WfzRegBlock* block, int r, int value) {
  if (!InRange(r)) return;
  int16_t v = Sat16(value);
  // Setting the same value again must not mark the register changed; the comparison uses the
  // saturated value.
  if ((block->valid & Bit(r)) && block->reg[r - kWfzRegFirst] == v) return;
  wfzPspLock();
  block->reg[r - kWfzRegFirst] = v;
  block->valid |= Bit(r);
  block->changed |= Bit(r);
  wfzPspUnlock();
}

// Marks a register changed without giving it a value, so a changed bit does not imply a valid one.
void wfzRegSetBit(WfzRegBlock* block, int r) {
  if (!InRange(r)) return;
  wfzPspLock();
  block->changed |= Bit(r);
  wfzPspUnlock();
}

// A register that is valid but unchanged in src passes on its valid bit alone; dst keeps the value
// it had.
void wfzRegCopyChanged(WfzRegBlock* dst, const WfzRegBlock* src) {
  const uint16_t both = src->changed & src->valid;
  for (int r = kWfzRegFirst; r < kWfzRegFirst + kWfzRegCount; ++r)
    if (both & Bit(r)) dst->reg[r - kWfzRegFirst] = src->reg[r - kWfzRegFirst];
  dst->valid |= src->valid;
  dst->changed |= src->changed;
}

void wfzRegMerge(WfzRegBlock* dst, const WfzRegBlock* src) {
  if (src->valid) {
    for (int r = kWfzRegFirst; r < kWfzRegFirst + kWfzRegCount; ++r)
      if (src->valid & Bit(r)) dst->reg[r - kWfzRegFirst] = src->reg[r - kWfzRegFirst];
    dst->valid |= src->valid;
  }
  dst->changed |= src->changed;
}

void wfzRegMergeRelative(WfzRegBlock* dst, const WfzRegBlock* src) {
  if (src->valid) {
    for (int r = kWfzRegFirst; r < kWfzRegFirst + kWfzRegCount; ++r) {
      if (!(src->valid & Bit(r))) continue;
      int16_t& d = dst->reg[r - kWfzRegFirst];
      const int32_t s = src->reg[r - kWfzRegFirst];
      if (!(dst->valid & Bit(r)))
        d = static_cast<int16_t>(s);
      else if (r == kWfzRegPan)
        d = static_cast<int16_t>(((d + s - 4096) & 8191) + 4096);
      else if (r == kWfzRegTranspose)
        d = Sat16(d + s);
      else
        d = Sat16((d * s) >> 12);
    }
    // Joined after the loop, which still needs to see which registers dst lacked.
    dst->valid |= src->valid;
  }
  dst->changed |= src->changed;
}
