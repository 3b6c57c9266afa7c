// The bank image ".wfd": a 16-byte header, chunks ("WAVE", "RGND", "SEQD",
// "NAME") up to the header size, then (inline or apart) the body of sample
// data. Fields are little-endian and read byte by byte into plain records;
// offsets inside chunks count from the image's start, sample offsets from the
// body's start. Tags are their four letters in file order.
#pragma once

#include <cstdint>

inline constexpr char kWfzBankMagic[4] = {'W', 'F', 'Z', 'D'};
inline constexpr uint32_t kWfzHeaderBytes = 16;
inline constexpr uint32_t kWfzBodyInline = 0x80000000u;  // header word 12: body follows the header
inline constexpr uint32_t kWfzWaveRecordSize = 56;
inline constexpr uint32_t kWfzRegionMinSize = 56;  // each region carries its own size
inline constexpr uint32_t kWfzSeqHeaderSize = 20;  // the message data follows
inline constexpr uint32_t kWfzNameEntrySize = 8;

// Wave formats: 0, 1 and 3 the synthesiser's ADPCM, 2 noise, 4 ATRAC3.
inline constexpr uint32_t kWfzWaveSplitChannels = 1;  // wave flag: one voice per channel
// NAME key word: kind in bits 28..31, first index 16..27, second 0..15.
enum WfzNameKind : uint32_t { kWfzNameRegion = 1, kWfzNameSequence = 2, kWfzNameWave = 3 };

inline uint32_t wfzLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t wfzLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct WfzWave {
  uint32_t flags;
  uint32_t nameOfs;
  uint8_t format;
  uint8_t channels;
  uint32_t rate;
  uint32_t param;     // ATRAC3: bit rate in kbit/s; noise: clock
  uint32_t dataSize;  // ATRAC3 stream bytes
  int16_t leftGain, rightGain;
  uint32_t dataStart, dataEnd;
  int32_t loopStart;  // body offset, -1 for none
  uint32_t loopEnd;
  uint32_t channelSize;  // one channel's bytes, as a voice plays them
  uint32_t channelOfs[2];
};
WfzWave wfzReadWave(const uint8_t* rec);

struct WfzRegion {
  uint32_t flags;  // bit 0: level and pan (else gains); bit 2: noise, root key = clock
  uint32_t nameOfs;
  uint32_t size;
  int8_t priority;
  int8_t exclusive;
  int8_t lowKey, highKey;
  uint8_t rootKey;
  int8_t fineTune;
  int16_t pitchScale, level, pan, dry, wet;
  uint32_t envelope1, envelope2;
  uint8_t levelCurve, panLaw, bendDown, bendUp;
  uint32_t wave;
};
WfzRegion wfzReadRegion(const uint8_t* rec);

struct WfzSeq {
  uint32_t nameOfs;
  int16_t format;    // 0 the library's message language, 1 MIDI channel events
  int16_t timeBase;  // ticks a quarter note (MIDI) or a second
  uint32_t dataSize;
  const uint8_t* data;
};
WfzSeq wfzReadSeq(const uint8_t* rec);

// The first thing wrong with an image, and where.
struct WfzResProblem {
  const char* what;
  uint32_t offset;
};
// True when every offset and count of the image stays inside its size (see
// wfzResOpen); otherwise false with the first problem.
bool wfzResCheckImage(const void* image, uint32_t size, WfzResProblem* problem);
// The data of the first chunk with the tag, in a checked image.
bool wfzResFindChunk(const uint8_t* image, uint32_t size, const char tag[4], uint32_t* dataOfs, uint32_t* dataSize);
