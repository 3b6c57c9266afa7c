// The library on the recording back end with banks made by the bank writer,
// for the tests of sounds, ports and parameters. Expected values in these
// tests are worked out from the level, pan and pitch formulas by hand or
// with the helpers below, never read back from the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WfzCapture.h"
#include "sound/wfz/WfzRecorder.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzVoice.h"
#include "tools/writers/WfzBankWriter.h"

namespace wfztest {

// A wave of silent ADPCM blocks: 16 bytes a channel.
inline writers::WfzBankWave Wave(const std::string& name, int channels = 1, uint32_t rate = 44100) {
  writers::WfzBankWave w;
  w.name = name;
  w.rate = rate;
  for (int c = 0; c < channels; ++c) w.channels.push_back(std::vector<uint8_t>(16, 0));
  return w;
}

// A region over all keys with the note defaults: root 60, level 4096,
// centred, dry and wet 4096, bend ranges 12.
inline writers::WfzBankRegion Region(uint32_t wave, const std::string& name = "") {
  writers::WfzBankRegion r;
  r.name = name;
  r.wave = wave;
  r.wet = 4096;
  r.bendDown = r.bendUp = 12;
  return r;
}

// The library initialised with `text`, the recording back end with n voices.
class Rig {
 public:
  explicit Rig(int32_t voices = 8, const char* text = nullptr) : lib_(text) {
    EXPECT_TRUE(lib_.ok());
    EXPECT_EQ(wfzRecOpen(voices), 1);
  }
  ~Rig() { wfzRecClose(); }

  int32_t Open(const writers::WfzBank& bank) {
    images_.emplace_back();
    std::string err;
    EXPECT_TRUE(writers::BuildWfzBank(bank, true, &images_.back(), nullptr, &err)) << err;
    const int32_t res = wfzResOpen(images_.back().data(), static_cast<uint32_t>(images_.back().size()));
    EXPECT_GE(res, 0);
    return res;
  }
  // Every call recorded since the last Take, as the trace prints them.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    for (const WfzRecCall& c : wfzRecCalls()) out.push_back(wfzRecFormat(c));
    wfzRecClear();
    return out;
  }
  // The recorded commands with one code (and, unless -1, one voice).
  std::vector<WfzRecCall> Commands(int32_t code, int32_t voice = -1) const {
    std::vector<WfzRecCall> out;
    for (const WfzRecCall& c : wfzRecCalls())
      if (c.op == WfzRecOp::kCommand && c.code == code && (voice < 0 || c.voice == voice)) out.push_back(c);
    return out;
  }
  std::string Printed() { return capture_.Take(); }

 private:
  PrintCapture capture_;
  Library lib_;
  std::vector<std::vector<uint8_t>> images_;
};

// S(a) of the pan law from the quarter-wave table floor(4096 sin(pi i / 256)).
inline int Sine(int a) {
  static const std::vector<int> q = [] {
    std::vector<int> t(129);
    for (int i = 0; i <= 128; ++i) t[i] = static_cast<int>(std::floor(4096.0 * std::sin(M_PI * i / 256.0)));
    t[128] = 4096;
    return t;
  }();
  auto v = [&](int k) { return k <= 128 ? q[k] : k <= 256 ? q[256 - k] : k <= 384 ? -q[k - 256] : -q[512 - k]; };
  a &= 4095;
  const int k = a >> 3, f = a & 7;
  return v(k) + (((v(k + 1) - v(k)) * f) >> 3);
}

// The squared level curve (curve 0).
inline int Square(int x) { return x < 0 ? -((x * x) >> 12) : (x * x) >> 12; }

}  // namespace wfztest
