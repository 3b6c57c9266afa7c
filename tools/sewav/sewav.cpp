// voskse-wav DIR: writes the sample disc's menu sound effects and its two
// short tunes as 16-bit mono WAVs into DIR. Every sample is worked out from
// the tables below with integer steps only, so the files are the same on
// every build.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/writers/ByteAppend.h"

namespace {

constexpr uint32_t kRate = 22050;

struct Tone {
  const char* name;
  float startHz, endHz;  // a linear sweep
  uint32_t ms;
  float level;  // peak, 0..1
  int harmonics;
};

// The cursor, confirm, cancel, the three other distinct menu sounds, the tick
// the rest of the menu bank shares, and START.
const Tone kTones[] = {
    {"cursor", 1320.0f, 1320.0f, 60, 0.45f, 1}, {"confirm", 660.0f, 990.0f, 160, 0.55f, 2},
    {"cancel", 520.0f, 300.0f, 170, 0.55f, 2},  {"open", 440.0f, 880.0f, 220, 0.5f, 1},
    {"close", 880.0f, 440.0f, 220, 0.5f, 1},    {"message", 990.0f, 990.0f, 40, 0.35f, 1},
    {"tick", 1760.0f, 1760.0f, 30, 0.3f, 1},    {"start", 330.0f, 1320.0f, 700, 0.8f, 3},
};

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& pcm);

// The two short tunes of the "etc" music banks: notes of equal length (a
// whole number of 28-sample ADPCM blocks, so the whole tune loops cleanly),
// 0 a rest.
struct Tune {
  const char* name;
  float notesHz[16];
  float level;
};
const Tune kTunes[] = {
    {"tune1",
     {523.25f, 659.25f, 783.99f, 659.25f, 587.33f, 698.46f, 880.0f, 698.46f, 523.25f, 659.25f, 783.99f, 1046.5f,
      987.77f, 783.99f, 587.33f, 0.0f},
     0.5f},
    {"tune2",
     {392.0f, 0.0f, 440.0f, 0.0f, 493.88f, 0.0f, 523.25f, 0.0f, 493.88f, 0.0f, 440.0f, 0.0f, 392.0f, 0.0f, 329.63f,
      0.0f},
     0.5f},
};
constexpr uint32_t kNoteSamples = 28 * 118;  // about 150 ms

std::vector<uint8_t> RenderTune(const Tune& t) {
  std::vector<int16_t> pcm;
  const uint32_t attack = kRate / 200;
  for (float hz : t.notesHz) {
    double phase = 0.0;
    for (uint32_t i = 0; i < kNoteSamples; ++i) {
      if (hz == 0.0f) {
        pcm.push_back(0);
        continue;
      }
      phase += hz / kRate;
      phase -= std::floor(phase);
      const double s = std::sin(2.0 * M_PI * phase) + 0.3 * std::sin(4.0 * M_PI * phase);
      const double env = std::min(1.0, static_cast<double>(i) / attack) * (1.0 - static_cast<double>(i) / kNoteSamples);
      pcm.push_back(static_cast<int16_t>(std::lround(s * env * t.level * 32767.0 / 1.3)));
    }
  }
  return WavBytes(pcm);
}

std::vector<uint8_t> Render(const Tone& t) {
  const uint32_t n = kRate * t.ms / 1000;
  const uint32_t attack = kRate / 200;  // 5 ms
  std::vector<int16_t> pcm(n);
  double phase = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const double hz = t.startHz + (t.endHz - t.startHz) * static_cast<double>(i) / n;
    phase += hz / kRate;
    phase -= std::floor(phase);
    double s = 0.0;
    for (int h = 1; h <= t.harmonics; ++h) s += std::sin(2.0 * M_PI * phase * h) / h;
    const double env = std::min(1.0, static_cast<double>(i) / attack) * (1.0 - static_cast<double>(i) / n);
    pcm[i] = static_cast<int16_t>(std::lround(s * env * t.level * 32767.0 / (t.harmonics > 1 ? 1.5 : 1.0)));
  }
  return WavBytes(pcm);
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& pcm) {
  const uint32_t n = static_cast<uint32_t>(pcm.size());
  std::vector<uint8_t> out;
  const uint32_t bytes = n * 2;
  for (char c : std::string("RIFF")) out.push_back(static_cast<uint8_t>(c));
  writers::AppendLe32(out, 36 + bytes);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
  writers::AppendLe32(out, 16);
  writers::AppendLe16(out, 1);
  writers::AppendLe16(out, 1);
  writers::AppendLe32(out, kRate);
  writers::AppendLe32(out, kRate * 2);
  writers::AppendLe16(out, 2);
  writers::AppendLe16(out, 16);
  for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
  writers::AppendLe32(out, bytes);
  for (int16_t s : pcm) writers::AppendLe16(out, static_cast<uint16_t>(s));
  return out;
}

}  // namespace

bool Write(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: voskse-wav DIR\n");
    return 2;
  }
  for (const Tone& t : kTones) {
    const std::string path = std::string(argv[1]) + "/" + t.name + ".wav";
    if (!Write(path, Render(t))) {
      std::fprintf(stderr, "voskse-wav: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  for (const Tune& t : kTunes) {
    const std::string path = std::string(argv[1]) + "/" + t.name + ".wav";
    if (!Write(path, RenderTune(t))) {
      std::fprintf(stderr, "voskse-wav: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
