// Voice parameters: each note's registers, fades and four modulators, turned
// every update into the levels and the pitch of its voices.
#include <algorithm>
#include <array>
#include <cmath>

#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPortLocal.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzVoice.h"

namespace {

// Stores each note's registers and, on every wfzParamStep, turns them into voice commands.
// wfzParamSet writes a register at once or queues a fade on the note's list; a step advances fades
// and modulator phases, merges the owner's registers with the note's, applies the modulators to
// that merged copy and sends levels or pitch if something relevant changed. Gains and ratios are
// fixed point with 4096 as 1. wfzParamInit must run first, as it sets up the fade pool.
constexpr char kWfzUnit[] = "WfzParam.cpp";
constexpr int kTableSize = 129;  // one cycle in 128 steps, then the closing value
using Table = std::array<int16_t, kTableSize>;

// The noise waveform: values of our own, spread over -3989..3987 by a fixed
// linear congruential sequence, closed with its first value.
constexpr Table NoiseTable() {
  Table t{};
  uint32_t x = 0x2545F491u;
  for (int i = 0; i < 128; ++i) {
    x = x * 1664525u + 1013904223u;
    t[i] = static_cast<int16_t>(static_cast<int32_t>((x >> 16) % 7977u) - 3989);
  }
  t[128] = t[0];
  return t;
}

struct Tables {
  Table wave[6];
  Table quarter;  // floor(4096 sin(pi i / 256))
  // Waves 0 to 5 are sine, rising saw, falling saw, triangle, square and noise. Entry 128 repeats
  // entry 0, so interpolation from step 127 closes the cycle.
  Tables() {
    for (int i = 0; i < kTableSize; ++i) {
      wave[0][i] = static_cast<int16_t>(std::floor(4096.0 * std::sin(2.0 * M_PI * i / 128.0)));
      wave[1][i] = static_cast<int16_t>(i <= 63 ? 64 * i : 64 * (i - 128));
      wave[2][i] = static_cast<int16_t>(-wave[1][i]);
      wave[3][i] = static_cast<int16_t>(i <= 32 ? 128 * i : i <= 96 ? 4096 - 128 * (i - 32) : 128 * (i - 96) - 4096);
      wave[4][i] = static_cast<int16_t>(i <= 63 || i == 128 ? 4096 : -4096);
      quarter[i] = static_cast<int16_t>(std::floor(4096.0 * std::sin(M_PI * i / 256.0)));
    }
    // The computed sine of a full turn falls just below zero, and floor would make it -1.
    wave[0][128] = 0;
    quarter[128] = 4096;
    wave[5] = NoiseTable();
  }
};
const Tables& T() {
  static const Tables t;
  return t;
}

WfzPool g_fades;
WfzPortFade* g_fadeTable;
int g_outputMode;

uint16_t Bit(int r) { return static_cast<uint16_t>(1u << r); }
// These registers have valid and changed bits; the higher ones are stored without either.
bool Masked(int r) { return r >= 2 && r <= 11; }
int16_t Sat16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }
int32_t Sat32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int64_t KeepInRange(int r, int64_t x) {
  switch (r) {
    case 2: case 3: case 8: return std::clamp<int64_t>(x, -4096, 4096);
    case 4: case 6: case 7: return std::clamp<int64_t>(x, 0, 4096);
    // Wraps the pan angle into 4096..12287, which keeps the direction because a turn is 8192: 0
    // becomes 8192 and 12288 becomes 4096.
    case 5: return ((x - 4096) & 8191) + 4096;
    case 9: case 10: return std::clamp<int64_t>(x, 1, 16384);
    case 11: return std::clamp<int64_t>(x, -6144, 6144);
    default: return x;
  }
}

void FreeFade(WfzPortFade* f) { wfzPoolRelease(&g_fades, &f->link); }

// A register has at most one fade on a note, since wfzParamSet ends the old one before adding
// another.
WfzPortFade* FindFade(WfzLink* list, int r) {
  for (WfzLink* l = list->next; l != list; l = l->next) {
    auto* f = reinterpret_cast<WfzPortFade*>(l);
    if (f->reg == r) return f;
  }
  return nullptr;
}

// Interpolated sine over the mirrored quarter wave.
int32_t FullWave(int32_t k) {
  const Table& q = T().quarter;
  if (k <= 128) return q[k];
  if (k <= 256) return q[256 - k];
  if (k <= 384) return -q[k - 256];
  return -q[512 - k];
}

// Pan law 2, as a gain of the pan angle q (8192 a turn): 4096 at q = 0,
// falling linearly to 0 at 2048, then on to -4096 at 4096 and back up to
// 4096 at a full turn. A triangle wave, so the law stays continuous all the
// way round and every gain stays within +-4096, as the sine law's rear half
// is inverted.
int32_t LinearLaw(int32_t q) {
  q &= 8191;
  return q <= 4096 ? 4096 - 2 * q : 2 * (q - 4096) - 4096;
}

// Squares the level unless curve is 2 and keeps the sign, so an inverted pan gain stays inverted:
// 2048 gives 1024 and -2048 gives -1024.
int64_t Curve(int curve, int64_t x) {
  if (curve == 2) return x;
  const int64_t sq = (x * x) >> 12;
  return x < 0 ? -sq : sq;
}

bool ModulatorOn(const WfzNoteParams& p, int m) {
  // Registers start at 2, hence the -2. The six values of a modulator are destination register,
  // waveform, phase offset, depth, rate (4096 is normal) and period in milliseconds. A depth of 0
  // or an unknown waveform turns it off.
  const int16_t* r = &p.reg[kWfzModFirst + 6 * m - 2];
  return r[3] != 0 && r[1] >= 0 && r[1] <= 5;
}

int32_t ChannelOf(const WfzPortUnit* u) {
  if (u->port->type != kWfzPortMidi) return -1;
  const uint32_t c = static_cast<uint32_t>(u->id) >> 24;
  return c < 16 ? static_cast<int32_t>(c) : -1;
}

void SendLevels(WfzPortUnit* u, const WfzRegBlock& e, int32_t c) {
  const WfzPortSlot* p = u->port;
  int64_t l0 = u->level;
  if (e.valid & Bit(4)) l0 = (l0 * wfzRegGet(&e, 4)) >> 12;
  if (c >= 0) {
    const WfzMidiChannel& ch = p->channel[c];
    // Each channel factor counts in 1/128: a volume of 64 halves the level.
    l0 = ((((l0 * ch.volume) >> 7) * ch.expression) >> 7) * wfzSndChannelVolume(p->owner, c) >> 7;
  }
  int64_t left = l0, right = l0;
  if (e.valid & Bit(2)) left = (l0 * wfzRegGet(&e, 2)) >> 12;
  if (e.valid & Bit(3)) right = (l0 * wfzRegGet(&e, 3)) >> 12;
  left = Curve(u->levelCurve, (left * u->leftGain) >> 12);
  right = Curve(u->levelCurve, (right * u->rightGain) >> 12);

  int64_t pan = u->pan;
  if (e.valid & Bit(5)) pan += wfzRegGet(&e, 5);
  if (c >= 0) pan += (p->channel[c].pan - 64) * 16;
  const auto a = static_cast<int32_t>(pan & 8191);
  int32_t gl, gr;
  if (u->panLaw == 2) {
    gl = LinearLaw(a);
    gr = LinearLaw(a + 2048);
  } else {
    // A quarter turn apart, so power stays even across the front. At a = 0 both sines are 2896; at
    // a = 1024 the left angle is 2048, giving 0, and the right is 1024, giving 4096. MIDI pan 0
    // shifts by -1024, which is full left.
    gl = wfzPortSine((a >> 1) + 1536);
    gr = wfzPortSine((a >> 1) + 512);
  }
  int64_t pl = (gl * left) >> 12, pr = (gr * right) >> 12;
  // Mono output averages the magnitudes, so a side with an inverted gain does not cancel the
  // other.
  if (g_outputMode == 1) pl = pr = ((pl < 0 ? -pl : pl) + (pr < 0 ? -pr : pr)) >> 1;

  int64_t dry = u->dry, wet = u->wet;
  if (e.valid & Bit(6)) dry = (dry * wfzRegGet(&e, 6)) >> 12;
  if (e.valid & Bit(7)) wet = (wet * wfzRegGet(&e, 7)) >> 12;
  dry = Curve(u->levelCurve, dry);
  wet = Curve(u->levelCurve, wet);
  for (int k = 0; k < u->voiceCount; ++k) {
    if (u->voices[k] < 0) continue;
    // In a two-voice note voice 0 feeds only the left side and voice 1 only the right; a single
    // voice feeds both.
    const int64_t vl = u->voiceCount == 2 && k == 1 ? 0 : pl;
    const int64_t vr = u->voiceCount == 2 && k == 0 ? 0 : pr;
    wfzVoiceBackCommand(u->voices[k], kWfzVoiceLevels, Sat32((dry * vl) >> 12), Sat32((dry * vr) >> 12));
    wfzVoiceBackCommand(u->voices[k], kWfzVoiceEffect, Sat32((wet * vl) >> 12), Sat32((wet * vr) >> 12));
  }
}

void SendPitch(WfzPortUnit* u, const WfzRegBlock& e, int32_t c) {
  int64_t pitch = u->pitchBase;
  if (e.valid & Bit(9)) pitch = (pitch * wfzRegGet(&e, 9)) >> 12;
  if (e.valid & Bit(11)) pitch = (pitch * wfzSysPitchToRatio(wfzRegGet(&e, 11))) >> 12;
  int64_t bend = (e.valid & Bit(8)) ? wfzRegGet(&e, 8) : 0;
  if (c >= 0) bend += (u->port->channel[c].bend - 64) * 64;
  if (bend != 0) {
    const int64_t range = bend < 0 ? u->bendDown : u->bendUp;
    // A full bend is 4096 and each unit of range is worth 128 pitch steps, so range 2 at bend 4096
    // gives 256. MIDI bend 0 contributes -4096 and 64 nothing.
    const int64_t x = std::clamp<int64_t>((range * 128 * bend) >> 12, -6144, 6144);
    pitch = (pitch * wfzSysPitchToRatio(static_cast<int32_t>(x))) >> 12;
  }
  for (int k = 0; k < u->voiceCount; ++k)
    if (u->voices[k] >= 0) wfzVoiceBackCommand(u->voices[k], kWfzVoicePitch, Sat32(pitch));
}

}  // namespace

const int16_t* wfzPortWaveTable(int waveform) {
  return waveform >= 0 && waveform <= 5 ? T().wave[waveform].data() : nullptr;
}

int32_t wfzPortSine(int32_t angle) {
  const int32_t a = angle & 4095;
  // The turn of 4096 is cut into 512 table steps of 8, with the low three bits interpolating.
  // Angle 4 lies halfway between 0 and 50 and gives 25.
  const int32_t k = a >> 3, f = a & 7;
  const int32_t v0 = FullWave(k), v1 = FullWave(k + 1);
  return v0 + (((v1 - v0) * f) >> 3);
}

int wfzParamInit(int32_t n) {
  g_fadeTable = n ? static_cast<WfzPortFade*>(wfzSysAlloc(sizeof(WfzPortFade) * n, 1)) : nullptr;
  if (n && !g_fadeTable) return 0;
  wfzPoolInit(&g_fades, g_fadeTable, sizeof(WfzPortFade), n);
  g_outputMode = 0;
  // Builds the wave tables now, so that the first update does not have to.
  T();
  return 1;
}

void wfzParamTerm() {
  wfzSysFree(g_fadeTable);
  g_fadeTable = nullptr;
  wfzPoolInit(&g_fades, nullptr, sizeof(WfzPortFade), 0);
}

// Fades in use hang on their note's list, not on the pool's used list, so they are counted as the
// total less the free ones.
int32_t wfzParamCountUsed() { return g_fades.count - wfzPoolCountFree(&g_fades, nullptr, 0); }
int32_t wfzParamCountFree() { return wfzPoolCountFree(&g_fades, nullptr, 0); }
int wfzParamOutputMode() { return g_outputMode; }
void wfzParamSetOutputMode(int mode) { g_outputMode = mode == 1 ? 1 : 0; }

void wfzParamClear(WfzNoteParams* p) {
  *p = WfzNoteParams{};
  for (int m = 0; m < kWfzModulators; ++m) {
    p->reg[kWfzModFirst + 6 * m + 4 - 2] = 4096;
    p->reg[kWfzModFirst + 6 * m + 5 - 2] = 1000;
  }
  // Marks everything changed, so the next step cannot take its early return.
  p->changed = 0xFFFF;
}

int wfzParamGet(const WfzNoteParams* p, int r) {
  if (r < 2 || r > 35) return wfzRegDefault(r);
  if (Masked(r) && !(p->valid & Bit(r))) return wfzRegDefault(r);
  return p->reg[r - 2];
}

void wfzParamWrite(WfzNoteParams* p, int r, int value) {
  if (r < 2 || r > 35) return;
  const int16_t v = Sat16(value);
  if (!Masked(r)) {
    p->reg[r - 2] = v;
    return;
  }
  if ((p->valid & Bit(r)) && p->reg[r - 2] == v) return;
  p->reg[r - 2] = v;
  p->valid |= Bit(r);
  p->changed |= Bit(r);
}

void wfzParamSet(WfzPortUnit* note, int r, int value, int ms, int relative) {
  if (r < 2 || r > 35) return;  // 0 and 1 are never set
  // A running fade jumps to its target first, so a relative change adds to where that fade was
  // going: -1024 during a fade to 4096 aims at 3072, however far it had come.
  if (WfzPortFade* f = FindFade(&note->fades, r)) {
    wfzParamWrite(&note->params, r, f->target);
    FreeFade(f);
  }
  const int64_t c = wfzParamGet(&note->params, r);
  int64_t target = relative ? c + value : int64_t{value};
  target = std::clamp<int64_t>(KeepInRange(r, target), -32768, 32767);
  if (target == c) return;
  if (ms <= 0) {
    wfzParamWrite(&note->params, r, static_cast<int>(target));
    return;
  }
  auto* f = reinterpret_cast<WfzPortFade*>(wfzPoolTake(&g_fades));
  if (!f) {
    WFZ_WARNING("empty port fade\n");
    return;
  }
  f->params = &note->params;
  f->reg = static_cast<uint16_t>(r);
  f->target = static_cast<int16_t>(target);
  f->start = static_cast<int16_t>(c);
  f->elapsed = 0.0f;
  f->duration = static_cast<float>(ms) * 0.001f;
  f->rate = 1.0f / f->duration;
  // Marked by hand because wfzPoolUse would link the record into the pool's used list, and it
  // belongs on the note's.
  f->link.flags = kWfzInUse;
  wfzListPushFront(&note->fades, &f->link);
}

void wfzParamCancelFades(WfzLink* fades) {
  while (!wfzListEmpty(fades)) {
    auto* f = reinterpret_cast<WfzPortFade*>(fades->next);
    wfzParamWrite(f->params, f->reg, f->target);
    FreeFade(f);
  }
}

void wfzParamStep(WfzPortUnit* u, float dt) {
  WfzNoteParams& p = u->params;
  // Register 10 scales time for both fades and modulators: 8192 runs them at double speed.
  if (p.valid & Bit(10)) dt = dt * static_cast<float>(p.reg[10 - 2]) / 4096.0f;

  for (WfzLink* l = u->fades.prev; l != &u->fades;) {
    auto* f = reinterpret_cast<WfzPortFade*>(l);
    // Step on before FreeFade, which relinks the record into the free list.
    l = l->prev;
    f->elapsed += dt;
    if (f->elapsed > f->duration) {
      wfzParamWrite(&p, f->reg, f->target);
      FreeFade(f);
    } else {
      const float v = static_cast<float>(f->start) +
                      static_cast<float>(f->target - f->start) * f->elapsed * f->rate;
      wfzParamWrite(&p, f->reg, static_cast<int>(v));
    }
  }

  bool modulating = false;
  for (int m = 0; m < kWfzModulators; ++m) {
    if (!ModulatorOn(p, m)) continue;
    modulating = true;
    const int16_t* r = &p.reg[kWfzModFirst + 6 * m - 2];
    if (r[5] <= 0) continue;  // a period of 0 would divide by zero: the phase stands
    // Phase counts in cycles and dt in seconds: 0.02 s at rate 4096 and period 1000 moves it by
    // 0.02.
    const float step = dt * (static_cast<float>(r[4]) / 4096.0f) * 1000.0f / static_cast<float>(r[5]);
    float ph = u->phase[m] + step;
    ph -= std::floor(ph);
    // Subtracting the floor from a tiny negative phase can round to exactly 1, which would lie
    // outside the cycle.
    u->phase[m] = ph >= 0.0f && ph < 1.0f ? ph : 0.0f;
  }

  const int32_t c = ChannelOf(u);
  const WfzRegBlock* owner = wfzSndCurrentRegs(u->port->owner);
  const uint32_t bit = c >= 0 ? 1u << c : 0;
  const bool volumeDirty = u->port->volumeDirty & bit, pitchDirty = u->port->pitchDirty & bit;
  if ((!owner || !owner->changed) && !p.changed && !volumeDirty && !pitchDirty && !modulating) return;

  WfzRegBlock e{};
  if (owner) wfzRegMerge(&e, owner);
  WfzRegBlock mine{};
  mine.changed = p.changed;
  mine.valid = p.valid;
  std::copy(p.reg, p.reg + kWfzRegCount, mine.reg);
  wfzRegMergeRelative(&e, &mine);

  // Each modulator reads e after the ones before it have written, so two aimed at the same
  // register stack. The note's stored registers stay unmodulated.
  for (int m = 0; m < kWfzModulators; ++m) {
    if (!ModulatorOn(p, m)) continue;
    const int16_t* r = &p.reg[kWfzModFirst + 6 * m - 2];
    const int dest = r[0], d = r[3];
    // Phase 0.25 with no offset gives 1024, so i = 32 and f = 0, the peak of the triangle.
    const int32_t pos = (static_cast<int32_t>(u->phase[m] * 4096.0f) + r[2]) & 4095;
    const int16_t* t = T().wave[r[1]].data();
    const int32_t i = pos >> 5, f = pos & 31;
    const int64_t value = t[i] + (((t[i + 1] - t[i]) * f) >> 5);
    const int64_t x = (value * d) >> 12;
    if (!Masked(dest)) continue;  // other modulators' depths and rates read the note, not E
    const int64_t cur = wfzRegGet(&e, dest);
    int64_t out;
    switch (dest) {
      case 5: case 8: case 11: out = cur + x; break;
      case 9: case 10: {
        const int64_t semis = std::clamp<int64_t>((3 * x * 1024) >> 12, -6144, 6144);
        out = (cur * wfzSysPitchToRatio(static_cast<int32_t>(semis))) >> 12;
        break;
      }
      default: out = (cur * (((x + 4096) >> 1) - d + 4096)) >> 12; break;
    }
    e.reg[dest - 2] = Sat16(out);
    e.valid |= Bit(dest);
    e.changed |= Bit(dest);
  }

  // 0x00FC covers registers 2 to 7 and 0x0B00 covers 8, 9 and 11. Register 10 is in neither, as it
  // only changes the speed of time.
  if ((e.changed & 0x00FC) || volumeDirty) SendLevels(u, e, c);
  if ((e.changed & 0x0B00) || pitchDirty) SendPitch(u, e, c);
  p.changed = 0;
}
