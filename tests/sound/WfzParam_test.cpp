// Voice parameters: levels through both curves and both pan laws, mono
// output, register ranges and fades, pitch with transpose and bend, MIDI
// channel state, the waveform tables and modulators, including registers
// that sequence data may set to anything.
#include <gtest/gtest.h>

#include <cmath>

#include "WfzRig.h"
#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzSys.h"

namespace {

using wfztest::Region;
using wfztest::Rig;
using wfztest::Wave;

constexpr float kStep = 1.0f / 30.0f;

struct Levels {
  int l, r, el, er;
  bool operator==(const Levels&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Levels& v) {
  return o << "(" << v.l << ", " << v.r << " / " << v.el << ", " << v.er << ")";
}

// One held sound on a bank of one wave and one region set; `play` starts
// the wave (region = false) or the region at key 60.
class Note {
 public:
  explicit Note(const writers::WfzBankRegion& region = Region(0), bool playRegion = false, uint32_t rate = 44100) {
    writers::WfzBank bank;
    bank.waves.push_back(Wave("w", 1, rate));
    bank.regionSets.push_back({region});
    res_ = rig_.Open(bank);
    id_ = playRegion ? wfzSndPlayRgn(res_, 0, 60, 1) : wfzSndPlayWave(res_, 0, 1);
  }
  void Set(int r, int value, int ms = 0, int relative = 0) {
    const int32_t c[] = {kWfzPortSetParam, 0, r, value, ms, relative};
    wfzPortCommand(port(), c);
  }
  int32_t port() const { return wfzSndGetHandlerHandle(id_); }
  int32_t id() const { return id_; }
  int32_t res() const { return res_; }
  Rig& rig() { return rig_; }
  WfzNoteInfo Info() const {
    WfzNoteInfo i{};
    EXPECT_EQ(wfzPortGetNote(port(), 0, &i), 1);
    return i;
  }
  // Runs an update; the last levels and pitch sent to voice 0 in it, or -1s.
  Levels UpdateLevels(float dt = kStep) {
    wfzRecClear();
    wfzSysUpdate(dt);
    Levels v{-1, -1, -1, -1};
    for (const WfzRecCall& c : rig_.Commands(kWfzVoiceLevels, 0)) v.l = c.a, v.r = c.b;
    for (const WfzRecCall& c : rig_.Commands(kWfzVoiceEffect, 0)) v.el = c.a, v.er = c.b;
    pitch_ = -1;
    for (const WfzRecCall& c : rig_.Commands(kWfzVoicePitch, 0)) pitch_ = c.a;
    return v;
  }
  int pitch() const { return pitch_; }

 private:
  Rig rig_;
  int32_t res_ = -1, id_ = -1;
  int pitch_ = -1;
};

TEST(WfzParam, SineTableAndPanGains) {
  // S(a) at the angles the pan law uses.
  for (int a : {0, 512, 1024, 1536, 2048, 2560, 3072, 3584, 4095, 4096, 5000, -1, 700, 1999})
    EXPECT_EQ(wfzPortSine(a), wfztest::Sine(a)) << a;
  EXPECT_EQ(wfzPortSine(1536), 2896);
  EXPECT_EQ(wfzPortSine(512), 2896);
}

TEST(WfzParam, LevelsByPanCurveLawAndOutputMode) {
  struct Case {
    const char* what;
    int pan;  // note register 5; -1 leaves it unset
    uint8_t curve, law;
    int mode;
    Levels want;
  } cases[] = {
      {"centred, defaults", -1, 0, 0, 0, {2896, 2896, 2896, 2896}},
      {"fully right", 1024, 0, 0, 0, {0, 4096, 0, 4096}},
      {"fully left", 7168, 0, 0, 0, {4096, 0, 4096, 0}},
      {"rear, inverted", 4096, 0, 0, 0, {-2896, -2896, -2896, -2896}},
      {"right, inverted", 5120, 0, 0, 0, {0, -4096, 0, -4096}},
      {"mono: fully right", 1024, 0, 0, 1, {2048, 2048, 2048, 2048}},
      {"mono: rear", 4096, 0, 0, 1, {2896, 2896, 2896, 2896}},
      // The linear law: 4096 at 0 down to 0 at 2048 on the left; the right
      // is the same function a quarter turn on.
      {"linear law at 0", -1, 2, 2, 0, {4096, 0, 4096, 0}},
      {"linear law at 1024", 1024, 2, 2, 0, {2048, -2048, 2048, -2048}},
      {"linear law at 6144", 6144, 2, 2, 0, {0, 4096, 0, 4096}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writers::WfzBankRegion r = Region(0);
    r.levelCurve = c.curve;
    r.panLaw = c.law;
    Note note(r, /*playRegion=*/true);
    wfzSysSetOutputMode(c.mode);
    if (c.pan >= 0) {
      wfzSysUpdate(kStep);
      note.Set(5, c.pan);
    }
    EXPECT_EQ(note.UpdateLevels(), c.want);
  }
}

TEST(WfzParam, LevelRegistersThroughTheSquaredCurve) {
  Note note;
  wfzSysUpdate(kStep);
  note.Set(4, 2048);  // level: halved, then squared
  note.Set(7, 1024);  // wet
  const int centre = 2896 * wfztest::Square(2048) >> 12;
  const int wet = wfztest::Square(1024);
  EXPECT_EQ(note.UpdateLevels(), (Levels{centre, centre, wet * centre >> 12, wet * centre >> 12}));
  // Left and right registers scale their sides before the curve.
  note.Set(4, 4096);
  note.Set(2, 1024);
  note.Set(3, -4096);
  const int left = 2896 * wfztest::Square(1024) >> 12, right = 2896 * wfztest::Square(-4096) >> 12;
  const Levels got = note.UpdateLevels();
  EXPECT_EQ(got.l, left);
  EXPECT_EQ(got.r, right);
}

TEST(WfzParam, RegistersAreKeptInTheirRanges) {
  struct Case {
    int r, start, value, relative, stored;
  } cases[] = {
      {5, 6000, 4096, 1, 10096}, {5, 6000, 8192, 1, 6000},  {5, -1, 1024, 0, 9216}, {5, -1, -100, 0, 8092},
      {2, -1, 5000, 0, 4096},    {3, -1, -9000, 0, -4096},  {4, -1, -5, 0, 0},      {6, 1000, 4000, 1, 4096},
      {8, -1, -5000, 0, -4096},  {9, -1, 0, 0, 1},          {10, -1, 99999, 0, 16384}, {11, -1, 7000, 0, 6144},
      {11, 100, -200, 1, -100},  {20, -1, 12345, 0, 12345}, {20, 30000, 30000, 1, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "register " << c.r << " start " << c.start << " value " << c.value);
    Note note;
    wfzSysUpdate(kStep);
    if (c.start >= 0) note.Set(c.r, c.start);
    note.UpdateLevels();
    note.Set(c.r, c.value, /*ms=*/100, c.relative);
    const bool same = c.stored == (c.start >= 0 ? c.start : wfzRegDefault(c.r));
    EXPECT_EQ(note.Info().fades, same ? 0 : 1);  // no change starts no fade
    for (int i = 0; i < 5; ++i) note.UpdateLevels();
    const WfzNoteInfo info = note.Info();
    const bool masked = c.r <= 11;
    EXPECT_EQ(masked && !(info.valid & (1u << c.r)) ? wfzRegDefault(c.r) : info.reg[c.r], c.stored);
  }
}

TEST(WfzParam, RelativePanOfAFullTurnSendsNothing) {
  Note note;
  wfzSysUpdate(kStep);
  note.Set(5, 6000);
  note.UpdateLevels();
  note.Set(5, 8192, 0, 1);
  EXPECT_EQ(note.UpdateLevels(), (Levels{-1, -1, -1, -1}));
}

TEST(WfzParam, PitchFadeEndsAtItsTargetAfterItsTime) {
  Note note;
  wfzSysUpdate(kStep);
  EXPECT_EQ(note.Info().pitchBase, 4096);
  note.Set(9, 8192, 500);
  ASSERT_EQ(wfzPortCountFadeUsed(), 1);
  const float duration = 500 * 0.001f;
  float elapsed = 0.0f;
  int before = 4096;
  for (int u = 1; u <= 20; ++u) {
    SCOPED_TRACE(u);
    elapsed += kStep;
    const bool done = elapsed > duration;
    const int r9 = done ? 8192 : static_cast<int>(4096.0f + 4096.0f * elapsed * (1.0f / duration));
    note.UpdateLevels();
    EXPECT_EQ(wfzPortCountFadeUsed(), done ? 0 : 1);
    EXPECT_EQ(note.Info().reg[9], r9);
    // A pitch goes out when the register moved.
    EXPECT_EQ(note.pitch(), r9 != before ? 4096 * r9 >> 12 : -1);
    before = r9;
    if (done) {
      EXPECT_GE(u, 15);
      break;
    }
  }
  // A new value for a register under a fade ends the fade at its target first.
  note.Set(9, 4096, 1000);
  note.Set(9, 100, 0, 1);
  EXPECT_EQ(wfzPortCountFadeUsed(), 0);
  EXPECT_EQ(note.Info().reg[9], 4196);
}

TEST(WfzParam, PitchWithRatioTransposeAndBend) {
  struct Case {
    int r9, r11, r8;
    int pitch;
  } cases[] = {
      {-1, -1, 4096, 2 * 4096 * 4096 >> 12},   // full bend up: 12 semitones
      {-1, -1, -4096, 4096 * 2048 >> 12},      // full bend down
      {-1, -1, 2048, 4096 * wfzSysPitchToRatio(768) >> 12},
      {2048, -1, -1, 2048},
      {-1, 1536, -1, 8192},
      {2048, -768, -1, (2048 * wfzSysPitchToRatio(-768)) >> 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r9 << " " << c.r11 << " " << c.r8);
    Note note;
    wfzSysUpdate(kStep);
    if (c.r9 >= 0) note.Set(9, c.r9);
    if (c.r11 != -1) note.Set(11, c.r11);
    if (c.r8 != -1) note.Set(8, c.r8);
    note.UpdateLevels();
    EXPECT_EQ(note.pitch(), c.pitch);
  }
}

TEST(WfzParam, MidiChannelVolumePanAndBend) {
  Note note;  // its sound owns the MIDI port below and lends it its bank table
  const int32_t port = wfzPortAlloc(kWfzPortMidi, note.id());
  const int32_t id = 3 << 24 | 60;
  const int32_t play[] = {kWfzPortMidiNote, id, 60, 4096};
  wfzPortCommand(port, play);
  ASSERT_EQ(wfzPortFindNote(port, id), 3);
  WfzNoteInfo info;
  ASSERT_EQ(wfzPortGetNote(port, 0, &info), 1);
  const int32_t v = info.voices[0];
  auto run = [&] {
    wfzRecClear();
    wfzSysUpdate(kStep);
  };
  auto last = [&](int code) {
    auto calls = note.rig().Commands(code, v);
    return calls.empty() ? WfzRecCall{0, -2, WfzRecOp::kCommand, 0, -1, -1, 0, 0, 0} : calls.back();
  };
  run();
  EXPECT_EQ(last(kWfzVoicePitch).a, 4096);
  auto param = [&](int p, int value) {
    const int32_t c[] = {kWfzPortChannelParam, 3, p, value};
    wfzPortCommand(port, c);
  };
  param(kWfzMidiBend, 127);  // stored 128: the full bend-up range of 12
  run();
  EXPECT_EQ(last(kWfzVoicePitch).a, 8192);
  param(kWfzMidiVolume, 64);
  param(kWfzMidiExpression, 64);
  run();
  const int centred = 2896 * wfztest::Square(1024) >> 12;  // 4096 x 64/128 x 64/128
  EXPECT_EQ(last(kWfzVoiceLevels).a, centred);
  EXPECT_EQ(last(kWfzVoiceLevels).b, centred);
  wfzSndSetChannelVolume(note.id(), 3, 64);  // the owner's channel volume joins in
  run();
  const int quarter = 2896 * wfztest::Square(512) >> 12;
  EXPECT_EQ(last(kWfzVoiceLevels).a, quarter);
  param(kWfzMidiPan, 127);  // stored 128: a quarter turn, fully right
  run();
  EXPECT_EQ(last(kWfzVoiceLevels).a, 0);
  EXPECT_EQ(last(kWfzVoiceLevels).b, wfztest::Square(512));
  // Other channels' changes leave the note alone.
  const int32_t other[] = {kWfzPortChannelParam, 4, kWfzMidiVolume, 1};
  wfzPortCommand(port, other);
  run();
  EXPECT_TRUE(note.rig().Commands(kWfzVoiceLevels, v).empty());
  wfzPortFree(port);
}

TEST(WfzParam, WaveformTables) {
  struct Case {
    int waveform;
    int16_t at[5];  // i = 0, 32, 64, 96, 128
  } cases[] = {
      {0, {0, 4096, 0, -4096, 0}},         {1, {0, 2048, -4096, -2048, 0}}, {2, {0, -2048, 4096, 2048, 0}},
      {3, {0, 4096, 0, -4096, 0}},         {4, {4096, 4096, -4096, -4096, 4096}},
      {5, {-1821, -3536, 2007, -762, -1821}}  // our own fixed table,
  };
  for (const Case& c : cases) {
    const int16_t* t = wfzPortWaveTable(c.waveform);
    ASSERT_NE(t, nullptr);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(t[32 * k], c.at[k]) << c.waveform << " at " << 32 * k;
  }
  const int16_t* noise = wfzPortWaveTable(5);
  for (int i = 0; i <= 128; ++i) {
    EXPECT_GE(noise[i], -3989);
    EXPECT_LE(noise[i], 3987);
  }
  EXPECT_EQ(wfzPortWaveTable(1)[63], 64 * 63);
  EXPECT_EQ(wfzPortWaveTable(1)[64], -4096);
  EXPECT_EQ(wfzPortWaveTable(0)[16], static_cast<int16_t>(std::floor(4096 * std::sin(M_PI / 4))));
  EXPECT_EQ(wfzPortWaveTable(6), nullptr);
  EXPECT_EQ(wfzPortWaveTable(-1), nullptr);
}

// Modulator m's six registers: destination, waveform, phase offset, depth,
// rate, period.
void Modulator(Note& note, int m, int dest, int wave, int offset, int depth, int rate = 4096, int period = 1000) {
  const int at = 12 + 6 * m;
  for (auto [r, v] : {std::pair{at, dest}, {at + 1, wave}, {at + 2, offset}, {at + 4, rate}, {at + 5, period}})
    note.Set(r, v);
  note.Set(at + 3, depth);
}

TEST(WfzParam, FullDepthSineOnTheLevelSwingsBetweenZeroAndTheLevel) {
  Note note;
  wfzSysUpdate(0.25f);
  Modulator(note, 0, 4, 0, 0, 4096);
  // Quarter cycles: the phase steps 0.25 and the sine reads 4096, 0, -4096, 0.
  const int r4[] = {4096, 2048, 0, 2048, 4096};
  for (int k = 0; k < 5; ++k) {
    const int side = 2896 * wfztest::Square(r4[k]) >> 12;
    EXPECT_EQ(note.UpdateLevels(0.25f), (Levels{side, side, side, side})) << k;
  }
}

TEST(WfzParam, ModulatorsOnPanAndPitch) {
  Note note;
  wfzSysUpdate(0.25f);
  Modulator(note, 1, 9, 4, 0, 1024);  // square: +1024 then -1024 of a 24-semitone span
  Modulator(note, 2, 5, 1, 0, 2048);  // rising saw on the pan
  note.UpdateLevels(0.25f);
  EXPECT_EQ(note.pitch(), 4096 * wfzSysPitchToRatio((3 * 1024 * 1024) >> 12) >> 12);
  note.UpdateLevels(0.25f);  // phase 0.5: the square's low half
  EXPECT_EQ(note.pitch(), 4096 * wfzSysPitchToRatio((3 * -1024 * 1024) >> 12) >> 12);
}

TEST(WfzParam, ANoteWithNothingChangedSendsNothing) {
  Note note;
  EXPECT_EQ(note.UpdateLevels(), (Levels{2896, 2896, 2896, 2896}));  // the first update sends all
  EXPECT_EQ(note.pitch(), 4096);
  EXPECT_EQ(note.UpdateLevels(), (Levels{-1, -1, -1, -1}));
  Modulator(note, 0, 4, 0, 0, 0);  // every register set, depth 0
  note.UpdateLevels();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(note.UpdateLevels(), (Levels{-1, -1, -1, -1}));
    EXPECT_EQ(note.pitch(), -1);
  }
}

// Sequence data can put anything into the modulator registers: positions
// wrap into one cycle, unknown waveforms switch the modulator off and a
// period of 0 or below holds the phase still.
TEST(WfzParam, ModulatorRegistersFromSequenceDataAreSafe) {
  struct Case {
    const char* what;
    int wave, offset, period;
    bool sends;
  } cases[] = {
      {"position beyond a cycle", 0, 5000, 1000, true},
      {"negative position", 3, -5000, 1000, true},
      {"waveform 9", 9, 0, 1000, false},
      {"waveform -1", -1, 0, 1000, false},
      {"period 0", 0, 0, 0, true},
      {"negative period", 5, 1000, -7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Note note;
    note.UpdateLevels();
    Modulator(note, 3, 2, c.wave, c.offset, 4096, 32767, c.period);
    note.UpdateLevels();
    const Levels got = note.UpdateLevels();
    EXPECT_EQ(got.l != -1, c.sends);
    if (c.period <= 0) {  // the phase stands at 0: the offset alone picks the value
      const int16_t* t = wfzPortWaveTable(c.wave);
      const int pos = c.offset & 4095;
      const int x = t[pos >> 5] + (((t[(pos >> 5) + 1] - t[pos >> 5]) * (pos & 31)) >> 5);
      const int r2 = 4096 * (((x + 4096) >> 1) - 4096 + 4096) >> 12;
      EXPECT_EQ(got.l, 2896 * wfztest::Square(r2) >> 12);
    }
  }
}

}  // namespace
