// Movie files (".pmf"): access units of H.264 video streams and audio streams,
// interleaved by decode time into 2048-byte program-stream packs
// (one PES packet a pack, padded), behind the movie header with its stream
// table and an entry point per IDR picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mpeg/Psmf.h"

namespace writers {

struct MovieUnit {
  int64_t pts = 0;  // 90 kHz
  int64_t dts = 0;
  bool idr = false;  // video: an entry point
  std::vector<uint8_t> bytes;
};

struct MovieInput {
  uint16_t width = 480, height = 272;
  std::vector<MovieUnit> video;
  // Audio in our ADPCM (16-byte blocks, mono, 44100 Hz); none when empty.
  std::vector<MovieUnit> audio;
  // Further streams of each kind: video 0xE1.., audio sub ids 0x41..
  std::vector<std::vector<MovieUnit>> moreVideo, moreAudio;
  // By audio stream (audio, then moreAudio): 1 or 2 when its units are
  // ATRAC3plus frames of that many channels (sub ids 0x00..); 0 or missing
  // for our ADPCM (sub ids 0x40..).
  std::vector<uint8_t> atracChannels;
};

std::vector<uint8_t> BuildMovie(const MovieInput& in);

}  // namespace writers
