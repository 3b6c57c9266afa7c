// A small bank laid out by hand from the bank format's tables, so a misreading
// that the bank writer and the reader share still fails a test. One looping
// mono wave "hit", one region set with the region "drum" (keys 36..40), one
// group with the sequence "tune", and a 16-byte inline body.
#pragma once

#include <cstdint>
#include <vector>

namespace wfztest {

inline std::vector<uint8_t> HandBank() {
  return {
      // Header
      'W', 'F', 'Z', 'D',      // 0 magic
      0x00, 0x00, 0x00, 0x00,  // 4 reserved
      0x18, 0x01, 0x00, 0x00,  // 8 header size 280
      0x10, 0x00, 0x00, 0x80,  // 12 body size 16, bit 31: the body follows at 280
      // Chunk WAVE at 16
      'W', 'A', 'V', 'E',      // 16 tag
      0x40, 0x00, 0x00, 0x00,  // 20 size 64
      0x00, 0x00, 0x00, 0x00,  // 24 reserved
      0x01, 0x00, 0x00, 0x00,  // 28 wave count 1
      // Wave 0 at 32
      0x00, 0x00, 0x00, 0x00,  // 32 flags: one voice plays all channels
      0x0D, 0x01, 0x00, 0x00,  // 36 name offset 269 ("hit")
      0x00,                    // 40 format 0 (ADPCM)
      0x01,                    // 41 channels 1
      0x00, 0x00,              // 42 reserved
      0x22, 0x56, 0x00, 0x00,  // 44 sample rate 22050
      0x00, 0x00, 0x00, 0x00,  // 48 bit rate / noise clock 0
      0x10, 0x00, 0x00, 0x00,  // 52 data size 16
      0x00, 0x10,              // 56 left gain 4096
      0x00, 0x10,              // 58 right gain 4096
      0x00, 0x00, 0x00, 0x00,  // 60 data start 0
      0x10, 0x00, 0x00, 0x00,  // 64 data end 16
      0x00, 0x00, 0x00, 0x00,  // 68 loop start 0
      0x10, 0x00, 0x00, 0x00,  // 72 loop end 16
      0x10, 0x00, 0x00, 0x00,  // 76 one channel's size 16
      0x00, 0x00, 0x00, 0x00,  // 80 channel 0 offset 0
      0x00, 0x00, 0x00, 0x00,  // 84 channel 1 offset 0
      // Chunk RGND at 88
      'R', 'G', 'N', 'D',      // 88 tag
      0x48, 0x00, 0x00, 0x00,  // 92 size 72
      0x00, 0x00, 0x00, 0x00,  // 96 reserved
      0x01, 0x00, 0x00, 0x00,  // 100 region-set count 1
      0x01, 0x00, 0x00, 0x00,  // 104 set 0: region count 1
      0x70, 0x00, 0x00, 0x00,  // 108 set 0: first region at 112
      // Region at 112
      0x01, 0x00, 0x00, 0x00,  // 112 flags: level and pan
      0x08, 0x01, 0x00, 0x00,  // 116 name offset 264 ("drum")
      0x38, 0x00, 0x00, 0x00,  // 120 record size 56
      0x05,                    // 124 priority 5
      0x00,                    // 125 exclusive class 0
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 126 reserved
      0x24,                    // 136 lowest key 36
      0x28,                    // 137 highest key 40
      0x00, 0x00,              // 138 reserved
      0x26,                    // 140 root key 38
      0xFD,                    // 141 fine tune -3
      0x00, 0x10,              // 142 pitch scale 4096
      0xB8, 0x0B,              // 144 level 3000
      0x00, 0x08,              // 146 pan 2048
      0x00, 0x10,              // 148 dry 4096
      0x00, 0x04,              // 150 wet 1024
      0xFF, 0x80, 0x00, 0x00,  // 152 envelope word 1 0x80FF
      0xC3, 0x9F, 0x00, 0x00,  // 156 envelope word 2 0x9FC3
      0x02,                    // 160 level curve: linear
      0x02,                    // 161 pan law: piecewise linear
      0x02,                    // 162 bend down 2
      0x0C,                    // 163 bend up 12
      0x00, 0x00, 0x00, 0x00,  // 164 wave 0
      // Chunk SEQD at 168
      'S', 'E', 'Q', 'D',      // 168 tag
      0x30, 0x00, 0x00, 0x00,  // 172 size 48
      0x00, 0x00, 0x00, 0x00,  // 176 reserved
      0x01, 0x00, 0x00, 0x00,  // 180 group count 1
      0xBC, 0x00, 0x00, 0x00,  // 184 group 0 at 188
      0x00, 0x00, 0x00, 0x00,  // 188 group: reserved
      0x01, 0x00, 0x00, 0x00,  // 192 group: sequence count 1
      0xC8, 0x00, 0x00, 0x00,  // 196 sequence 0 at 200
      0x00, 0x00, 0x00, 0x00,  // 200 sequence: reserved
      0x11, 0x01, 0x00, 0x00,  // 204 name offset 273 ("tune")
      0x01, 0x00,              // 208 format 1 (MIDI events)
      0xE0, 0x01,              // 210 time base 480
      0x00, 0x00, 0x00, 0x00,  // 212 reserved
      0x04, 0x00, 0x00, 0x00,  // 216 data size 4
      0x90, 0x3C, 0x64, 0x00,  // 220 data
      // Chunk NAME at 224
      'N', 'A', 'M', 'E',      // 224 tag
      0x30, 0x00, 0x00, 0x00,  // 228 size 48
      0x00, 0x00, 0x00, 0x00,  // 232 reserved
      0x03, 0x00, 0x00, 0x00,  // 236 entry count 3
      0x24, 0x00, 0x00, 0x10,  // 240 "drum": kind 1 region, set 0, key 36
      0x08, 0x01, 0x00, 0x00,  // 244 name at 264
      0x00, 0x00, 0x00, 0x30,  // 248 "hit": kind 3 wave, wave 0
      0x0D, 0x01, 0x00, 0x00,  // 252 name at 269
      0x00, 0x00, 0x00, 0x20,  // 256 "tune": kind 2 sequence, group 0, sequence 0
      0x11, 0x01, 0x00, 0x00,  // 260 name at 273
      'd', 'r', 'u', 'm', 0,   // 264
      'h', 'i', 't', 0,        // 269
      't', 'u', 'n', 'e', 0,   // 273
      0x00, 0x00,              // 278 padding
      // Body at 280: one ADPCM block
      0x1C,                    // 280 filter 1, shift 12
      0x03,                    // 281 flags: loop end, repeat
      0x21, 0x43, 0x65, 0x07, 0xF8, 0xDE, 0xBC, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 282 samples
  };
}

}  // namespace wfztest
