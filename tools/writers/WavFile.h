// 16-bit PCM WAV files: read for the sound writers, written by the ADPCM tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct WavAudio {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;  // interleaved, frames x channels
};

// Only 16-bit integer PCM (plain or extensible); false with a reason otherwise.
bool ParseWav(const uint8_t* data, size_t size, WavAudio* out, std::string* error);
std::vector<uint8_t> BuildWav(const WavAudio& audio);

}  // namespace writers
