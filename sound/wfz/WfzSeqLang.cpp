// The library's own sequence language (format 0): typed values, notes and
// parameter changes on the track's port, registers with arithmetic, random
// values, jumps, loops, sub-tracks, waits on notes and tracks, and markers.
//
// Values wrap in 32 bits as the console's registers did: a packed decimal of
// up to 15 bytes, register arithmetic (INT_MIN / -1 included) and sub-track
// ids are worked out unsigned or in 64 bits, so no input is undefined.
#include <algorithm>
#include <cmath>

#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzSeqLocal.h"
#include "sound/wfz/WfzSnd.h"

namespace {

constexpr char kWfzUnit[] = "WfzSeq.cpp";
constexpr int kRandomDepth = 4;  // random values nested in random values, at most
constexpr int32_t kDefaultLevel = 4096;

// Two decimal digits a byte, high nibble first: 0x12 0x34 gives 1234, and n = 0 gives 0. Past the
// end of the data the result means nothing, so messages test s->cut before acting on it.
uint32_t Packed(WfzSeqSpan* s, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t b = s->Read();
    v = v * 100u + (b >> 4) * 10u + (b & 15u);
  }
  return v;
}

int32_t ReadRegister(const WfzSeqUnit* u, uint32_t index) {
  if (index < 32) return wfzSndGetGlobalReg(static_cast<int>(index));
  if (index < 40) {
    const int32_t* regs = wfzSndRegisters(u->owner);
    return regs ? regs[index - 32] : 0;
  }
  return 0;
}

// The first byte's high nibble is the type, its low nibble the number of packed bytes for plain
// numbers and registers: 0x02 0x12 0x34 is 1234, 0x12 0x12 0x34 is -1234.
int32_t Value(WfzSeqUnit* u, WfzSeqSpan* s, int32_t def, int depth = 0) {
  const int t = s->Peek();
  if (t < 0) return 0;
  // A byte from 0xA0 up is the next message's code, so this argument was left out: it takes def
  // and the byte stays unread.
  if (t >= 0xA0) return def;
  s->Read();
  const int n = t & 15;
  switch (t >> 4) {
    case 0:
      return static_cast<int32_t>(Packed(s, n));
    case 1:
      return static_cast<int32_t>(0u - Packed(s, n));
    case 2: {
      if (depth >= kRandomDepth) {
        WFZ_ERROR("unknown data type (%X)\n", t);
        return 0;
      }
      const int32_t a = Value(u, s, 0, depth + 1);
      const int32_t b = Value(u, s, 0, depth + 1);
      const int32_t step = Value(u, s, 0, depth + 1);
      const int64_t lo = std::min(a, b), hi = std::max(a, b);
      // Returning before the draw keeps a value cut short from moving the shared generator.
      if (lo == hi || s->cut) return static_cast<int32_t>(lo);
      const int64_t r = wfzSeqRandom();
      if (step < 2) return static_cast<int32_t>(lo + r % (hi - lo + 1));
      // Bounds 0 and 10 with step 5 give 10 / 5 + 1 = 3 choices: 0, 5 or 10.
      return static_cast<int32_t>(lo + (r % ((hi - lo) / step + 1)) * step);
    }
    case 3: {
      const uint32_t index = Packed(s, n);
      return index < 32 ? ReadRegister(u, index) : 0;
    }
    case 4:
      return ReadRegister(u, Packed(s, n));
    default:
      WFZ_ERROR("unknown data type (%X)\n", t);
      return 0;
  }
}

// The top byte is the parent's plus one and the parent's lower bits are dropped: sub-track 3 of
// track 0x02000005 is 0x03000003.
int32_t SubTrack(const WfzSeqUnit* u, int32_t t) {
  const uint32_t top = static_cast<uint32_t>(u->track) >> 24;
  return static_cast<int32_t>(static_cast<uint32_t>(t) + ((top + 1u) << 24));
}

// Parameter numbers to note registers; -1 for numbers the table lacks.
int32_t MapParam(int32_t p) {
  // 0..7 become 4..11. The blocks at 16, 24, 32 and 40 use their first six numbers, packed into
  // 12..35: 26 gives 26 - 16 - 8 + 12 + 6 = 20, while 22 and 23 give -1.
  if (p >= 0 && p <= 7) return p + 4;
  for (int m = 0; m < 4; ++m)
    if (p >= 16 + 8 * m && p <= 21 + 8 * m) return p - 16 - 8 * m + 12 + 6 * m;
  return -1;
}

void ToPorts(WfzSeqUnit* u, int32_t broadcast, const int32_t* record) {
  if (broadcast == 0) {
    wfzSeqPortCommand(u, record);
    return;
  }
  wfzSeqForBank(wfzSeqBank0(u->seq), [&](WfzSeqUnit* t) { wfzSeqPortCommand(t, record); });
}

// Rewinds to p so the same message is tried again at the next update, with nothing taken from a
// stream's buffer. Clearing wait drops any overrun, so time spent holding is not made up
// afterwards.
WfzSeqResult Hold(WfzSeqUnit* u, WfzSeqSpan* s, int32_t p) {
  s->at = p;
  u->wait = 0;
  return WfzSeqResult::kPause;
}

// Target -1 ends the track, -2 holds on this message, others are offsets from the start of the
// data. After a target out of range a memory track goes on behind the message at the next update.
WfzSeqResult Jump(WfzSeqUnit* u, WfzSeqSpan* s, int32_t p, int32_t target) {
  if (target == -1) {
    u->ended = true;
    return WfzSeqResult::kPause;
  }
  if (target == -2) return Hold(u, s, p);
  if (u->source == 1) return WfzSeqResult::kGoOn;  // a stream reads on
  if (target >= 0 && target < u->size) {
    s->at = target;
    return WfzSeqResult::kGoOn;
  }
  WFZ_ERROR("out of range jump (%d)\n", target);
  return WfzSeqResult::kPause;
}

void Arithmetic(WfzSeqUnit* u, WfzSeqSpan* s, uint8_t m) {
  const uint8_t dest = s->Read();
  const int kind = dest >> 4;
  const uint32_t index = kind == 3 || kind == 4 ? Packed(s, dest & 15) : 0;
  const int64_t a = Value(u, s, 0);
  int64_t b = Value(u, s, 0);
  if (s->cut || (kind != 3 && kind != 4)) return;
  // A divisor of 0 counts as 1: a / 0 gives a, a % 0 gives 0.
  if ((m == 0xE4 || m == 0xE5) && b == 0) b = 1;
  int64_t r = 0;
  switch (m) {
    case 0xE0:
      r = a;
      break;
    case 0xE1:
      r = a + b;
      break;
    case 0xE2:
      r = a - b;
      break;
    case 0xE3:
      r = a * b;
      break;
    case 0xE4:
      r = a / b;
      break;
    case 0xE5:
      r = a % b;
      break;
    case 0xE6:
      r = a & b;
      break;
    case 0xE7:
      r = a | b;
      break;
    default:
      r = a ^ b;
      break;
  }
  const auto v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(r)));
  // Type 3 destinations reach only the 32 globals; type 4 also reaches the owner's 32..39, and
  // higher indexes are dropped.
  if (kind == 3 && index >= 32) {
    WFZ_ERROR("out of range reg (%d)\n", static_cast<int>(index));
  } else if (index < 32) {
    wfzSndSetGlobalReg(static_cast<int>(index), v);
  } else if (index < 40) {
    if (int32_t* regs = wfzSndRegisters(u->owner)) regs[index - 32] = v;
  }
}

bool PortHasNote(int32_t port, int32_t note) { return (wfzPortFindNote(port, note) & 1) != 0; }

}  // namespace

// Skips stray value bytes up to a code, reads its arguments, then acts only if s->cut is still
// clear. A stream track parses a cut message again from its start, so an effect before that test
// would happen twice.
WfzSeqResult wfzSeqLangMessage(WfzSeqUnit* u, WfzSeqSpan* s) {
  const int32_t p = s->at;
  while (s->Left() > 0 && s->p[s->at] < 0xA0) ++s->at;
  if (s->Left() <= 0) return WfzSeqResult::kPause;
  const uint8_t m = s->Read();
  const int32_t bank0 = wfzSeqBank0(u->seq);
  switch (m) {
    case 0xB0: {
      const int32_t t = Value(u, s, 0), group = Value(u, s, 0), number = Value(u, s, 0);
      Value(u, s, 0);
      if (!s->cut) wfzSeqStartBank(u->seq, SubTrack(u, t), u->res, group, number);
      break;
    }
    case 0xB1:
    case 0xB2: {
      const int32_t t = Value(u, s, 0);
      if (!s->cut) wfzSeqReleaseTracks(u->seq, SubTrack(u, t), m == 0xB2 ? 1 : 0);
      break;
    }
    case 0xB3: {
      // A sub-track that ends by itself stays listed until its port stops playing, so this waits
      // out its last notes too.
      const int32_t t = Value(u, s, 0);
      if (!s->cut && wfzSeqHasTrack(u->seq, SubTrack(u, t))) return Hold(u, s, p);
      break;
    }
    case 0xC0: {
      const int32_t note = Value(u, s, 0), param = Value(u, s, 0);
      int32_t value = Value(u, s, 0);
      const int32_t time = Value(u, s, 0), relative = Value(u, s, 0), broadcast = Value(u, s, 0);
      const int32_t reg = MapParam(param);
      if (s->cut || reg < 0) break;
      // A modulator's destination is itself a parameter number.
      if (param == 16 || param == 24 || param == 32 || param == 40) value = std::max(MapParam(value), 0);
      // Ticks to milliseconds: at time base 500 a tick is 2000 us, so 250 ticks make 500 ms.
      const double ms = std::trunc(static_cast<double>(time) * u->usPerTick * 0.001);
      const int32_t r[] = {
          kWfzPortSetParam, note, reg, value, static_cast<int32_t>(std::clamp(ms, -2147483648.0, 2147483647.0)),
          relative};
      ToPorts(u, broadcast, r);
      break;
    }
    case 0xD0: {
      const int32_t note = Value(u, s, 0), set = Value(u, s, 0), key = Value(u, s, 0);
      const int32_t level = Value(u, s, kDefaultLevel);
      const int32_t r[] = {kWfzPortPlayRegion, note, bank0, set, key, level};
      if (!s->cut) wfzSeqPortCommand(u, r);
      break;
    }
    case 0xD1:
    case 0xD2: {
      const int32_t note = Value(u, s, 0), broadcast = Value(u, s, 0);
      const int32_t stop[] = {kWfzPortStop, note};
      const int32_t release[] = {kWfzPortRelease, note, 0};
      if (!s->cut) ToPorts(u, broadcast, m == 0xD1 ? stop : release);
      break;
    }
    case 0xD3: {
      const int32_t note = Value(u, s, 0), scope = Value(u, s, 0);
      if (s->cut) break;
      bool sounding = false;
      if (scope == 0) {
        sounding = PortHasNote(u->port, note);
      } else if (scope == 1) {
        wfzSeqForBank(bank0, [&](WfzSeqUnit* t) { sounding = sounding || PortHasNote(t->port, note); });
      }
      if (sounding) return Hold(u, s, p);
      break;
    }
    case 0xD4: {
      const int32_t note = Value(u, s, 0), wave = Value(u, s, 0);
      Value(u, s, kDefaultLevel);  // the port plays a wave at its own level
      const int32_t r[] = {kWfzPortPlayWave, note, bank0, wave};
      if (!s->cut) wfzSeqPortCommand(u, r);
      break;
    }
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3:
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7:
    case 0xE8:
      Arithmetic(u, s, m);
      break;
    case 0xF0:
      break;
    case 0xF1: {
      const int32_t ticks = Value(u, s, 0);
      // Added to what wait already holds, so a late track catches up: from -300 us, two ticks of
      // 1000 us leave 1700.
      if (!s->cut) wfzSeqAddWait(u, ticks);
      break;
    }
    case 0xF2: {
      const int32_t target = Value(u, s, 0);
      if (!s->cut) return Jump(u, s, p, target);
      break;
    }
    case 0xF3: {
      const int32_t count = Value(u, s, 0);
      // The body starts after the count. Count 2 plays it three times, the counter going 2, 1, 0;
      // a count below 1 or above 127 repeats until the track is told to leave its loops.
      if (!s->cut) wfzSeqLoopStart(u, count, s->at);
      break;
    }
    case 0xF4: {
      const int32_t back = wfzSeqLoopEnd(u);
      // The counter runs down on a stream too, but bytes already taken cannot be read again, so it
      // reads on.
      if (back >= 0 && u->source == 0) s->at = back;
      break;
    }
    case 0xF5:
    case 0xF6:
    case 0xF7:
    case 0xF8: {
      const int32_t a = Value(u, s, 0), b = Value(u, s, 0), target = Value(u, s, 0);
      if (s->cut) break;
      const bool taken = m == 0xF5 ? a == b : m == 0xF6 ? a != b : m == 0xF7 ? a < b : a <= b;
      // With target -2 the test is made again at each update, so the track waits here until it
      // fails.
      if (taken) return Jump(u, s, p, target);
      break;
    }
    case 0xF9: {
      const int32_t value = Value(u, s, 0);
      // The game may stop this track or free its sequence from here; both are only marked while
      // the track runs, so u stays valid.
      if (!s->cut) wfzSndCallMarker(u->owner, value);
      break;
    }
    case 0xFA: {
      const int32_t group = Value(u, s, 0), number = Value(u, s, 0);
      if (!s->cut) wfzSeqLeaveLoops(bank0, group, number);
      break;
    }
    case 0xFF:
      u->ended = true;
      break;
    default:
      WFZ_ERROR("unknown SESQ message %X\n", m);
      // A stream track carries on with the next code instead.
      if (u->source == 0) u->ended = true;
      break;
  }
  return WfzSeqResult::kGoOn;
}
