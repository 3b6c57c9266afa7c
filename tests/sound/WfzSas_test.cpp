// The synthesiser core: pitch, exact samples against the decoder, loops and
// ends, the envelope rule, phase inversion, noise, reverb and saturation.
#include "sound/wfz/WfzSas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AdpcmReference.h"
#include "WfzSignal.h"
#include "sound/wfz/WfzAdpcm.h"
#include "tools/writers/AdpcmEncoder.h"

namespace {

using wfztest::GuestCopy;

// A 441 Hz sine looped over 700 samples: 7 periods in 25 whole blocks.
struct LoopedSine {
  std::vector<uint8_t> data;
  uint32_t addr = 0;
  LoopedSine() {
    const auto pcm = wfztest::Sine(441.0, 700);
    data = writers::EncodeAdpcm(pcm.data(), pcm.size(), 0, 700).data;
    addr = GuestCopy(data);
  }
};

std::vector<int16_t> Render(WfzSasCore& core, int blocks) {
  std::vector<int16_t> out(2 * kWfzSasGrain * blocks);
  for (int b = 0; b < blocks; ++b) core.Render(out.data() + 2 * kWfzSasGrain * b);
  return out;
}

// One voice, full dry level, no effect.
void StartVoice(WfzSasCore& core, int v, uint32_t addr, uint32_t size, int32_t pitch, int32_t left = 4096,
                int32_t right = 4096) {
  core.SetAdpcm(v, addr, size, 1);
  core.SetPitch(v, pitch);
  core.SetLevels(v, left, right, 0, 0);
  core.SetEnvelope(v, kWfzSasDefaultEnvelope1, kWfzSasDefaultEnvelope2);
  ASSERT_EQ(core.KeyOn(v), 0);
}

TEST(WfzSas, ASineAtEachPitchPeaksWithinOnePercentOfItsFrequency) {
  const LoopedSine sine;
  for (int32_t pitch : {4096, 8192, 2048}) {
    WfzSasCore core;
    ASSERT_EQ(core.Init(32), 0);
    StartVoice(core, 5, sine.addr, static_cast<uint32_t>(sine.data.size()), pitch);
    const auto out = Render(core, 64);
    const double want = 441.0 * pitch / 4096.0;
    const double got = wfztest::PeakNear(wfztest::Side(out, 0, 256), want);
    EXPECT_NEAR(got, want, want * 0.01) << "pitch " << pitch;
  }
}

// At pitches 4096 and 8192 every output sample falls on an input sample, so
// the output is the decoder's, through the envelope's full level (0x7FFF)
// and the side's level: a negative level inverts it.
TEST(WfzSas, RendersTheDecodersSamplesAtThePitchAndLevelsAsked) {
  const LoopedSine sine;
  const std::vector<int16_t> dec = wfztest::AdpcmReference(sine.data);
  for (int32_t pitch : {4096, 8192}) {
    WfzSasCore core;
    core.Init(1);
    StartVoice(core, 0, sine.addr, static_cast<uint32_t>(sine.data.size()), pitch, 2048, -4096);
    const auto out = Render(core, 4);
    const int stepIn = pitch / 4096;
    // Up to the loop's first repeat, which decodes on from the state at its end.
    for (int f = 8; f * stepIn < static_cast<int>(dec.size()); ++f) {
      const int32_t e = (dec[f * stepIn] * 0x7FFF) >> 15;
      ASSERT_EQ(out[2 * f], (e * 2048) >> 12) << "pitch " << pitch << " frame " << f;
      ASSERT_EQ(out[2 * f + 1], (e * -4096) >> 12) << "pitch " << pitch << " frame " << f;
    }
  }
}

// Blocks A, B (loop start), C (loop end, repeat): A B C B C B ...; without
// the repeat flag the voice ends after C and reports it.
TEST(WfzSas, ALoopRepeatsFromItsLoopBlockAndAnEndFlagEndsTheVoice) {
  std::vector<uint8_t> data(48);
  for (int b = 0; b < 3; ++b) {
    data[16 * b] = static_cast<uint8_t>(0x10 | (b + 2));  // filter 1, shifts 2..4
    for (int i = 2; i < 16; ++i) data[16 * b + i] = static_cast<uint8_t>(0x31 + 7 * i + 40 * b);
  }
  data[16 + 1] = kWfzAdpcmLoopStart;
  for (uint8_t endFlags : {uint8_t(kWfzAdpcmLoopEnd | kWfzAdpcmRepeat), uint8_t(kWfzAdpcmLoopEnd)}) {
    data[32 + 1] = endFlags;
    const uint32_t addr = GuestCopy(data);
    // The decoder over A B C B C B C, carrying its state across the jumps.
    std::vector<int16_t> want;
    WfzAdpcmState st;
    for (int b : {0, 1, 2, 1, 2, 1, 2}) {
      int16_t s[28];
      wfzAdpcmDecodeBlock(data.data() + 16 * b, s, &st);
      want.insert(want.end(), s, s + 28);
    }
    WfzSasCore core;
    core.Init(2);
    StartVoice(core, 1, addr, 48, 4096);
    const auto out = Render(core, 1);
    if (endFlags & kWfzAdpcmRepeat) {
      for (int f = 8; f < 7 * 28; ++f) ASSERT_EQ(out[2 * f], (want[f] * 0x7FFF) >> 15) << f;
      EXPECT_EQ(core.EndFlags(), 0u);
    } else {
      EXPECT_EQ(core.EndFlags(), 2u);
      for (int f = 8; f < 3 * 28; ++f) ASSERT_EQ(out[2 * f], (want[f] * 0x7FFF) >> 15) << "to its last sample " << f;
      for (int f = 3 * 28; f < kWfzSasGrain; ++f) ASSERT_EQ(out[2 * f], 0) << f;
    }
  }
  // The size ends a voice too, and a range outside guest memory never starts.
  WfzSasCore core;
  core.Init(2);
  const uint32_t addr = GuestCopy(data);
  StartVoice(core, 0, addr, 32, 4096);
  core.SetAdpcm(1, 0x100, 32, 1);
  EXPECT_LT(core.KeyOn(1), 0);
  Render(core, 1);
  EXPECT_EQ(core.EndFlags(), 3u);
}

TEST(WfzSas, TheDefaultEnvelopeIsFullInTheFirstBlockAndSilentWithin2msOfKeyOff) {
  const LoopedSine sine;
  WfzSasCore core;
  core.Init(1);
  StartVoice(core, 0, sine.addr, static_cast<uint32_t>(sine.data.size()), 4096);
  Render(core, 1);
  EXPECT_EQ(core.EnvelopeHeight(0), kWfzSasEnvelopeMax);
  core.KeyOff(0);
  const auto out = Render(core, 1);
  const int twoMs = 88;
  for (int f = twoMs; f < kWfzSasGrain; ++f) ASSERT_EQ(out[2 * f], 0) << f;
  EXPECT_EQ(core.EnvelopeHeight(0), 0);
  EXPECT_EQ(core.EndFlags(), 1u) << "a finished release ends the voice";
}

// Linear attack, shift 20, step +7: +7 every 2^9 samples, so 90% of 0x7FFF
// is reached after ceil(29491 / 7) changes, the first at sample 0.
TEST(WfzSas, AnAttackOfShift20Reaches90PercentWhenTheRuleSays) {
  const LoopedSine sine;
  WfzSasCore core;
  core.Init(1);
  StartVoice(core, 0, sine.addr, static_cast<uint32_t>(sine.data.size()), 4096);
  core.SetEnvelope(0, static_cast<uint16_t>(20 << 10 | 0x0F), kWfzSasDefaultEnvelope2);
  core.KeyOn(0);
  const int32_t target = (0x7FFF * 9 + 9) / 10;
  const int64_t changes = (target + 6) / 7;
  const int64_t wantSample = (changes - 1) * 512;
  int64_t block = 0;
  int16_t buf[2 * kWfzSasGrain];
  while (core.EnvelopeHeight(0) < target && block < 20000) {
    core.Render(buf);
    ++block;
  }
  const int64_t reached = block * kWfzSasGrain;  // the end of the block it was reached in
  EXPECT_NEAR(static_cast<double>(reached), static_cast<double>(wantSample), kWfzSasGrain + 1.0);
}

TEST(WfzSas, NoiseIsNotSilentAndSpreadsAcrossTheSpectrum) {
  WfzSasCore core;
  core.Init(1);
  core.SetNoise(0, 63);
  core.SetLevels(0, 4096, 4096, 0, 0);
  ASSERT_EQ(core.KeyOn(0), 0);
  const auto out = Render(core, 32);
  const auto x = wfztest::Side(out, 0, 16);
  double lo = 1e300, hi = 0;
  for (double hz : {300.0, 1500.0, 4000.0, 9000.0, 15000.0}) {
    const double p = wfztest::Goertzel(x, hz);
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  EXPECT_GT(wfztest::Energy(out), 1e9);
  EXPECT_GT(lo, hi / 100.0) << "no band holds all the power";
  EXPECT_LT(core.SetNoise(0, 64), 0);
}

TEST(WfzSas, ReverbType1LeavesEnergyAfterKeyOffAndType0None) {
  const LoopedSine sine;
  for (int type : {0, 1}) {
    WfzSasCore core;
    core.Init(1);
    StartVoice(core, 0, sine.addr, static_cast<uint32_t>(sine.data.size()), 4096);
    core.SetLevels(0, 4096, 4096, 4096, 4096);
    core.SetEffectType(type);
    core.SetEffectSwitches(true, true);
    core.SetEffectVolume(4096, 4096);
    Render(core, 20);
    core.KeyOff(0);
    Render(core, 1);  // the release
    const double after = wfztest::Energy(Render(core, 8));
    if (type == 0)
      EXPECT_EQ(after, 0.0);
    else
      EXPECT_GT(after, 1e6);
  }
  WfzSasCore core;
  EXPECT_LT(core.SetEffectType(9), 0);
}

// Each voice decodes to 28,672 (nibble 7, shift 0): 32 of them saturate to
// 32767 (and -28,672 each to -32768), never wrapping.
TEST(WfzSas, ThirtyTwoFullScaleVoicesSaturateWithoutWrapping) {
  for (int nibble : {7, 8}) {
    std::vector<uint8_t> data(16 * 4, static_cast<uint8_t>(nibble * 17));
    for (int b = 0; b < 4; ++b) data[16 * b] = 0, data[16 * b + 1] = 0;
    data[16 * 3 + 1] = kWfzAdpcmLoopEnd | kWfzAdpcmRepeat;
    data[1] = kWfzAdpcmLoopStart;
    const uint32_t addr = GuestCopy(data);
    WfzSasCore core;
    core.Init(32);
    for (int v = 0; v < 32; ++v) StartVoice(core, v, addr, 64, 4096);
    const auto out = Render(core, 2);
    for (size_t i = 16; i < out.size(); ++i) ASSERT_EQ(out[i], nibble == 7 ? 32767 : -32768) << i;
  }
}

}  // namespace
