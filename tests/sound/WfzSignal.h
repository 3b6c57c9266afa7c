// Signal measures for the synthesiser's tests: Goertzel power, the peak
// frequency near a guess, energy; and guest-memory copies of test data.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/GuestMemory.h"

namespace wfztest {

// Power of one frequency in a mono signal (Goertzel).
inline double Goertzel(const std::vector<double>& x, double hz, double rate = 44100.0) {
  const double w = 2.0 * M_PI * hz / rate, c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    const double s = v + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / (static_cast<double>(x.size()) * x.size());
}

// The frequency of most power within +-20% of `guess`, in 0.1% steps.
inline double PeakNear(const std::vector<double>& x, double guess, double rate = 44100.0) {
  double best = guess, bestPower = -1;
  for (double f = guess * 0.8; f <= guess * 1.2; f += guess * 0.001) {
    const double p = Goertzel(x, f, rate);
    if (p > bestPower) bestPower = p, best = f;
  }
  return best;
}

// One side of interleaved stereo frames.
inline std::vector<double> Side(const std::vector<int16_t>& frames, int side, size_t from = 0) {
  std::vector<double> out;
  for (size_t i = 2 * from + side; i < frames.size(); i += 2) out.push_back(frames[i]);
  return out;
}

inline double Energy(const std::vector<int16_t>& frames) {
  double e = 0;
  for (int16_t v : frames) e += static_cast<double>(v) * v;
  return e;
}

// A copy of `data` in guest RAM (never released; tests are short).
inline uint32_t GuestCopy(const std::vector<uint8_t>& data) {
  void* p = guest::ReserveRam(static_cast<uint32_t>(data.size() ? data.size() : 16), 16, "test data");
  std::memcpy(p, data.data(), data.size());
  return guest::ToGuest(p);
}

inline std::vector<int16_t> Sine(double hz, size_t samples, double amplitude = 20000.0, double rate = 44100.0) {
  std::vector<int16_t> out(samples);
  for (size_t i = 0; i < samples; ++i)
    out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate)));
  return out;
}

}  // namespace wfztest
