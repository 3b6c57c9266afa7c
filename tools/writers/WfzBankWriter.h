// Sound banks (".wfd") from waves, region sets and sequence groups. Layout:
// the 16-byte header, then the chunks "WAVE", "RGND" (the set table, then the
// region records), "SEQD" (group table, groups, sequence records) and "NAME"
// (sorted entries, then every name string), padded so the header size is a
// multiple of 16; the body follows inline or is returned apart.
//
// ADPCM channel data lies one channel after the other in the body: data start
// is channel 0's offset, data end the end of the last channel, and the loop
// fields are body offsets inside channel 0 (loop start = data start + loop
// start block x 16, loop end = the end of the loop's last block).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// The header's body size field has 31 bits.
inline constexpr uint32_t kWfzMaxBodyBytes = 0x7FFFFFFF;

struct WfzBankWave {
  std::string name;    // empty: no name
  uint8_t format = 0;  // 0, 1, 3 ADPCM; 2 noise; 4 ATRAC3 (data kept as given)
  uint32_t rate = 44100;
  uint32_t param = 0;  // noise clock, or ATRAC3 bit rate
  int16_t leftGain = 4096, rightGain = 4096;
  std::vector<std::vector<uint8_t>> channels;  // equal sizes; two play on voices of their own
  int32_t loopStartBlock = -1, loopEndBlock = -1;
  int64_t loopStartSample = -1;  // format 4: the loop start in samples, -1 none
};

// An ADPCM wave from a 16-bit PCM WAV (mono or stereo); loop in samples, -1 none.
bool WaveFromWav(const std::vector<uint8_t>& wav, const std::string& name, int64_t loopStart, int64_t loopEnd,
                 WfzBankWave* out, std::string* error);
WfzBankWave NoiseWave(const std::string& name, uint32_t clock);

struct WfzBankRegion {
  std::string name;
  uint32_t flags = 1;  // bit 0: level and pan; bit 2: noise
  int8_t priority = 0, exclusive = 0;
  int8_t lowKey = 0, highKey = 127;
  uint8_t rootKey = 60;
  int8_t fineTune = 0;
  int16_t pitchScale = 4096, level = 4096, pan = 0, dry = 4096, wet = 0;
  uint32_t envelope1 = 0, envelope2 = 0;
  uint8_t levelCurve = 0, panLaw = 0, bendDown = 2, bendUp = 2;
  uint32_t wave = 0;
  uint32_t extraBytes = 0;  // the record grows past its 56 bytes (readers step by its size)
};

struct WfzBankSequence {
  std::string name;
  int16_t format = 1;  // 0 the library's message language, 1 MIDI events
  int16_t timeBase = 480;
  std::vector<uint8_t> data;
  bool gap = false;  // no sequence at this number: the group's offset is 0
};

struct WfzBank {
  std::vector<WfzBankWave> waves;
  std::vector<std::vector<WfzBankRegion>> regionSets;
  std::vector<std::vector<WfzBankSequence>> groups;
  uint32_t bodyAlign = 16;  // each wave's data starts at a multiple of it (1: back to back)
};

// The header image (with the body when inlineBody) and, apart, the body.
// Names must be unique; a named region needs a key that no earlier named
// region of its set covers, so its name leads back to it.
bool BuildWfzBank(const WfzBank& bank, bool inlineBody, std::vector<uint8_t>* image, std::vector<uint8_t>* body,
                  std::string* error);

}  // namespace writers
