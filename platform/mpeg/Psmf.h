// The movie file header (".pmf") and the MPEG program stream after it, as our
// movie tool writes them (docs/movies.md lays the bytes out). Pure byte code:
// the tool, the MPEG service and the fuzzers share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpeg {

inline constexpr uint32_t kPacketBytes = 2048;
inline constexpr uint32_t kPsmfFixedBytes = 0x20;
inline constexpr uint32_t kPsmfStreamBytes = 16;
inline constexpr uint32_t kPsmfEntryBytes = 8;
inline constexpr uint32_t kPsmfMaxStreams = 32;
inline constexpr uint32_t kPsmfMaxHeaderBytes = 1u << 20;
inline constexpr uint32_t kTicksPerSecond = 90000;
inline constexpr uint32_t kFrameTicks = 3003;  // 29.97 frames a second

inline constexpr uint8_t kVideoStreamId = 0xE0;   // 0xE0..0xEF
inline constexpr uint8_t kPrivateStream1 = 0xBD;  // audio, a sub id first
inline constexpr uint8_t kAdpcmSubIdBase = 0x40;  // our ADPCM: 0x40..0x4F
inline constexpr uint8_t kAtracSubIdBase = 0x00;  // ATRAC3plus: 0x00..0x0F
inline constexpr uint32_t kAdpcmRate = 44100;

enum class StreamKind : uint8_t { kAvc = 1, kAtrac = 2, kAdpcm = 3 };

struct PsmfStream {
  uint8_t streamId = 0;
  uint8_t subId = 0;
  StreamKind kind = StreamKind::kAvc;
  uint8_t channels = 0;
  uint16_t width = 0;   // video
  uint16_t height = 0;  // video
  uint32_t frames = 0;  // video: access units; audio: sample rate
  uint16_t firstEntry = 0;
  uint16_t entryCount = 0;
};

struct PsmfEntry {
  uint32_t timeStamp = 0;  // 90 kHz
  uint32_t packet = 0;     // 2048-byte packets from the stream start
};

struct PsmfHeader {
  uint32_t streamOffset = 0;
  uint32_t streamSize = 0;
  uint32_t firstTimeStamp = 0;
  uint32_t duration = 0;  // 90 kHz
  std::vector<PsmfStream> streams;
  std::vector<PsmfEntry> entries;
};

enum class PsmfError { kOk, kShort, kMagic, kVersion, kOffset, kCounts, kStreams, kEntries };
const char* PsmfErrorText(PsmfError e);

// The stream offset and size from the first 16 bytes; false when too short or
// not a movie header.
bool PsmfPeekOffsets(const uint8_t* data, size_t size, uint32_t* offset, uint32_t* streamSize);

// Parses the whole header (every byte before the stream offset may be given;
// at least the tables must be).
PsmfError ParsePsmf(const uint8_t* data, size_t size, PsmfHeader* out);

// Lays the header out; the result is streamOffset bytes (the offset is set to
// the tables' size rounded up to whole packets when it is 0 or too small).
std::vector<uint8_t> BuildPsmf(PsmfHeader header);

}  // namespace mpeg
