// Sound parameters, registers, bank tables, markers and stream data.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzSndLocal.h"

namespace {

// Calls that name a sound turn its handle into a slot with wfzSndValid and fall back to a neutral
// result when that fails. Volumes and fades are stored under the library lock, then
// wfzSndOutputLevels works them into output levels. Pan, dry, wet, pitch and speed go straight
// into the slot's request registers, whose setter takes the lock itself. Stream calls pass the
// slot's buffer number on, so a buffer has to be attached before data can be written.
constexpr char kWfzUnit[] = "WfzSnd.cpp";

// 128 becomes 4096, which is 1.0 in 4.12, and 64 becomes 2048; negative levels keep their sign.
// The result stays within +-4096, so narrowing it to int16_t loses nothing.
int Level(int v) { return std::clamp(v, -128, 128) * 32; }

// A ratio as 4.12, saturated to 16 bits (the caller passes no NaN).
int Ratio(float ratio) {
  // The limits are tested while the value is still a double, because converting an out-of-range
  // double to int is undefined. 1.5 gives 6144; 8.0 would be 32768 and is held at 32767.
  const double v = std::trunc(static_cast<double>(ratio) * 4096.0);
  if (v < -32768.0) return -32768;
  if (v > 32767.0) return 32767;
  return static_cast<int>(v);
}

// x minus its integer part for x >= 0, and 1 minus that of |x| below.
double Frac(double x) {
  // -0.25 gives 0.75. A negative whole number gives 1.0 instead of 0, which Circular counts as the
  // same point of the turn.
  if (x >= 0) return x - std::floor(x);
  const double a = -x;
  return 1.0 - (a - std::floor(a));
}
// The short way round a circle of length 1, for arguments within 0..1: 0.9 and 0.1 are 0.2 apart.
double Circular(double a, double b) {
  double d = std::fabs(a - b);
  return d > 0.5 ? 1.0 - d : d;
}

// Entry i of one of a sound's tables; null, said, for a bad sound or index.
template <std::size_t N>
int32_t* SlotEntry(int32_t id, int i, const char* who, int32_t (WfzSndSlot::*table)[N]) {
  WfzSndSlot* s = wfzSndValid(id, who);
  if (!s) return nullptr;
  if (i < 0 || i >= static_cast<int>(N)) {
    WFZ_ERROR("out of range regster (%d)\n", i);
    return nullptr;
  }
  return &(s->*table)[i];
}

int32_t* GlobalReg(int r) {
  if (r < 0 || r > 31) {
    WFZ_ERROR("out of range reg (%d)\n", r);
    return nullptr;
  }
  return &wfzSndGlobalRegs()[r];
}

}  // namespace

void wfzSndSetVolume(int32_t id, int left, int right) {
  WfzSndSlot* s = wfzSndValid(id, "SetVolume");
  if (!s) return;
  const auto l = static_cast<int16_t>(Level(left)), r = static_cast<int16_t>(Level(right));
  wfzPspLock();
  const bool changed = s->volume[0] != l || s->volume[1] != r;
  s->volume[0] = l;
  s->volume[1] = r;
  wfzPspUnlock();
  if (changed) wfzSndOutputLevels(s, false);
}

void wfzSndSetPr2Pan(int32_t id, float position) {
  WfzSndSlot* s = wfzSndValid(id, "SetPr2Pan");
  if (!s || !std::isfinite(position)) return;
  // Two turns of the pan circle sound alike, one with the outputs inverted:
  // the one nearer the last position is taken, so a moving pan never jumps.
  const double a = Frac(position) * 0.5;
  const double c = Frac(s->panPos);
  const double d1 = Circular(c, Frac(a + 0.5)), d2 = Circular(c, Frac(a));
  // With position 0.3 and a last pan of 0.6, a is 0.15 and the other candidate 0.65. Their
  // distances from 0.6 are 0.45 and 0.05, so 0.65 is taken and the register gets 5324. A tie keeps
  // a.
  const double chosen = d1 < d2 ? a + 0.5 : a;
  s->panPos = static_cast<float>(chosen);
  wfzRegSet(&s->request, kWfzRegPan, static_cast<int>(chosen * 8192.0));
}

void wfzSndSetDry(int32_t id, int level) {
  if (WfzSndSlot* s = wfzSndValid(id, "SetDry")) wfzRegSet(&s->request, kWfzRegDry, Level(level));
}
void wfzSndSetWet(int32_t id, int level) {
  if (WfzSndSlot* s = wfzSndValid(id, "SetWet")) wfzRegSet(&s->request, kWfzRegWet, Level(level));
}
void wfzSndSetPitch(int32_t id, float ratio) {
  WfzSndSlot* s = wfzSndValid(id, "SetPitch");
  // NaN has to be stopped here: it passes both limit tests in Ratio and would reach the conversion
  // to int.
  if (s && !std::isnan(ratio)) wfzRegSet(&s->request, kWfzRegPitch, Ratio(ratio));
}
void wfzSndSetSpeed(int32_t id, float ratio) {
  WfzSndSlot* s = wfzSndValid(id, "SetSpeed");
  if (s && !std::isnan(ratio)) wfzRegSet(&s->request, kWfzRegSpeed, Ratio(ratio));
}

void wfzSndSetChannelVolume(int32_t id, int channel, int volume) {
  WfzSndSlot* s = wfzSndValid(id, "SetChannelVolume");
  if (!s) return;
  if (channel < 0 || channel > 15) {
    WFZ_ERROR("out of range channel (%d)\n", channel);
    return;
  }
  wfzPspLock();
  s->channelVolume[channel] = static_cast<uint8_t>(std::clamp(volume, 0, 128));
  wfzPspUnlock();
  // Channel volumes lie outside the register block, so the level register is marked to signal the
  // change. The lock is released first because wfzRegSetBit takes it itself.
  wfzRegSetBit(&s->request, kWfzRegLevel);
}

int wfzSndGetChannelVolume(int32_t id, int channel) {
  WfzSndSlot* s = wfzSndValid(id, "GetChannelVolume");
  if (!s) return 0;
  if (channel < 0 || channel > 15) {
    WFZ_ERROR("out of range channel (%d)\n", channel);
    return 0;
  }
  return s->channelVolume[channel];
}

void wfzSndSetMasterVolume(int left, int right) {
  const auto l = static_cast<int16_t>(Level(left)), r = static_cast<int16_t>(Level(right));
  int16_t* m = wfzSndMaster();
  wfzPspLock();
  const bool changed = m[0] != l || m[1] != r;
  m[0] = l;
  m[1] = r;
  wfzPspUnlock();
  if (!changed) return;
  std::vector<int32_t> ids(static_cast<size_t>(wfzSndSlotCount()));
  // Handles are collected first and looked up again one by one, skipping sounds no longer in use.
  // Unlike wfzSndValid, wfzSndSlot also accepts a sound whose stop was asked for, so that one
  // follows the master too.
  const int32_t n = wfzSndUsedIds(ids.data(), wfzSndSlotCount());
  for (int32_t i = 0; i < n; ++i)
    if (WfzSndSlot* s = wfzSndSlot(ids[i])) wfzSndOutputLevels(s, false);
}

void wfzSndDoFade(int32_t id, int level, float seconds) {
  WfzSndSlot* s = wfzSndValid(id, "DoFade");
  if (!s) return;
  const auto target = static_cast<int16_t>(Level(level));
  wfzPspLock();
  s->fadeTarget = target;
  // Written as a negation so that NaN, like zero and negative times, sets the level at once.
  const bool now = !(seconds > 0.0f);
  if (now) {
    s->fadeLevel = target;
    s->fadeElapsed = s->fadeDuration = 0.0f;
  } else {
    // Starting from the present level lets a new fade take over a running one without a jump.
    s->fadeStart = s->fadeLevel;
    s->fadeElapsed = 0.0f;
    s->fadeDuration = seconds;
  }
  wfzPspUnlock();
  if (now) wfzSndOutputLevels(s, false);
}

int wfzSndGetFadeLevel(int32_t id) {
  WfzSndSlot* s = wfzSndValid(id, "GetFadeLevel");
  if (!s) return 0;
  wfzPspLock();
  // Undoes the factor 32 of Level: 4096 reads 128, and 1000, in the middle of a fade, reads 31.
  const int v = s->fadeLevel >> 5;
  wfzPspUnlock();
  return v;
}

float wfzSndGetFadePos(int32_t id) {
  WfzSndSlot* s = wfzSndValid(id, "GetFadePos");
  if (!s) return 0.0f;
  wfzPspLock();
  const float pos = s->fadeDuration > 0.0f ? s->fadeElapsed / s->fadeDuration : 1.0f;
  wfzPspUnlock();
  return pos;
}

void wfzSndSetReg(int32_t id, int r, int32_t value) {
  if (int32_t* reg = SlotEntry(id, r, "SetReg", &WfzSndSlot::regs)) *reg = value;
}

int32_t wfzSndGetReg(int32_t id, int r) {
  const int32_t* reg = SlotEntry(id, r, "GetReg", &WfzSndSlot::regs);
  return reg ? *reg : 0;
}

void wfzSndSetBank(int32_t id, int k, int32_t res) {
  if (int32_t* bank = SlotEntry(id, k, "SetBank", &WfzSndSlot::bank)) *bank = res;
}

int32_t wfzSndGetBank(int32_t id, int k) {
  const int32_t* bank = SlotEntry(id, k, "GetBank", &WfzSndSlot::bank);
  return bank ? *bank : -1;
}

void wfzSndSetGlobalReg(int r, int32_t value) {
  if (int32_t* reg = GlobalReg(r)) *reg = value;
}

int32_t wfzSndGetGlobalReg(int r) {
  const int32_t* reg = GlobalReg(r);
  return reg ? *reg : 0;
}

const char* wfzSndGetName(int32_t id) {
  WfzSndSlot* s = wfzSndValid(id, "GetName");
  return s ? s->name : nullptr;
}

int wfzSndGetPlayInfo(int32_t id, int32_t* kind, int32_t* res, int32_t* i1, int32_t* i2, int32_t* hold) {
  WfzSndSlot* s = wfzSndValid(id, "GetPlayInfo");
  if (!s) return 0;
  if (kind) *kind = s->kind;
  if (res) *res = s->res;
  if (i1) *i1 = s->i1;
  if (i2) *i2 = s->i2;
  if (hold) *hold = s->hold;
  return 1;
}

WfzMarkerCallback wfzSndSetMarkerCallback(int32_t id, WfzMarkerCallback callback) {
  WfzSndSlot* s = wfzSndValid(id, "SetMarkerCallback");
  if (!s) return nullptr;
  WfzMarkerCallback old = s->marker;
  s->marker = callback;
  return old;
}

WfzMarkerCallback wfzSndGetMarkerCallback(int32_t id) {
  WfzSndSlot* s = wfzSndValid(id, "GetMarkerCallback");
  return s ? s->marker : nullptr;
}

void wfzSndCallMarker(int32_t id, int32_t value) {
  // The null name keeps the lookup silent, so a marker for a sound already stopped is dropped
  // without an error message.
  WfzSndSlot* s = wfzSndValid(id, nullptr);
  if (s && s->marker) s->marker(id, value);
}

void wfzSndSetStrBufCB(int32_t id, void* memory, uint32_t size, WfzBmgCallback callback) {
  WfzSndSlot* s = wfzSndValid(id, "SetStrBufCB");
  if (!s) return;
  // The old buffer is given back before a new one is requested, and size 0 only detaches, leaving
  // strBuf at -1.
  if (s->strBuf >= 0) wfzBmgFree(s->strBuf);
  s->strBuf = -1;
  if (size > 0) s->strBuf = wfzBmgAlloc(memory, size, callback);
}

void wfzSndSetStrBuf(int32_t id, void* memory, uint32_t size) {
  WfzSndSlot* s = wfzSndValid(id, "SetStrBuf");
  if (!s) return;
  if (s->strBuf >= 0) wfzBmgFree(s->strBuf);
  s->strBuf = -1;
  if (size > 0) s->strBuf = wfzBmgAlloc(memory, size, nullptr);
}

int32_t wfzSndWriteStrData(int32_t id, const void* data, int32_t n) {
  WfzSndSlot* s = wfzSndValid(id, "WriteStrData");
  return s && s->strBuf >= 0 && data && n > 0 ? wfzBmgWrite(s->strBuf, data, n) : 0;
}

void wfzSndWriteStrTerm(int32_t id) {
  WfzSndSlot* s = wfzSndValid(id, "WriteStrTerm");
  if (s && s->strBuf >= 0) wfzBmgWriteTerm(s->strBuf);
}

int32_t wfzSndGetStrFreeSize(int32_t id) {
  WfzSndSlot* s = wfzSndValid(id, "GetStrFreeSize");
  // 0 stands for a full buffer as well as for no buffer or a dead handle.
  return s && s->strBuf >= 0 ? static_cast<int32_t>(wfzBmgGetFree(s->strBuf)) : 0;
}

int32_t wfzSndGetStrDataSize(int32_t id) {
  WfzSndSlot* s = wfzSndValid(id, "GetStrDataSize");
  return s && s->strBuf >= 0 ? static_cast<int32_t>(wfzBmgGetLeft(s->strBuf)) : 0;
}
