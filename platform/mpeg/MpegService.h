// The host MPEG service the movie players decode through: a ring of 2048-byte
// packets filled by the player's read callback, access units taken out of the
// program stream in it, H.264 decoded by libavcodec and converted by
// libswscale into a 512-pixel-stride RGBA frame buffer. Audio units are handed
// out as they stand; the players decode them (our ADPCM, ATRAC3plus).
// The read thread and the decoder call it at once: every call takes its lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mpeg {

inline constexpr int32_t kErrNotYetAvailable = int32_t(0x80618001);
inline constexpr int32_t kErrBroken = int32_t(0x80618002);
inline constexpr int32_t kErrDecode = int32_t(0x80618003);
inline constexpr int32_t kErrNoMemory = int32_t(0x80618004);
inline constexpr int kFrameStride = 512;  // pixels
inline constexpr int kFrameWidth = 480;
inline constexpr int kFrameHeight = 272;
inline constexpr uint32_t kFrameBytes = kFrameStride * kFrameHeight * 4;  // 0x88000

// Reads `count` packets into `dst`; returns the packets read or -1.
using ReadCallback = std::function<int32_t(uint8_t* dst, int32_t count)>;

struct AccessUnit {
  int64_t pts = -1;  // 90 kHz, -1 none
  int64_t dts = -1;
  uint8_t subId = 0;  // audio
  std::vector<uint8_t> bytes;
};

class MpegService {
 public:
  MpegService(int32_t packets, ReadCallback read);
  ~MpegService();
  MpegService(const MpegService&) = delete;
  MpegService& operator=(const MpegService&) = delete;

  bool ok() const;  // false when the decoder or its buffers are missing

  // Free packets of the ring.
  int32_t RingbufferAvailableSize();
  int32_t RingbufferCapacity() const { return capacity_; }
  // Fills up to `count` free packets through the read callback; returns the
  // packets put, or the callback's negative result.
  int32_t RingbufferPut(int32_t count);

  // The next video (stream 0xE0.. 0xEF) or audio (private stream 1, by sub id)
  // access unit; kErrNotYetAvailable while the ring holds too little,
  // kErrBroken on bytes that are no program stream (the rest of the ring is
  // dropped). Audio of kAnyAudio takes the lowest sub id that has a unit.
  static constexpr int kAnyAudio = -1;
  int32_t GetAvcAu(AccessUnit* out, uint8_t streamId = 0xE0);
  int32_t GetAudioAu(AccessUnit* out, int subId = kAnyAudio);
  // Units of a skipped stream are dropped as the ring is read (every stream
  // is decoded until skipped).
  void SetVideoSkip(uint8_t streamId, bool skip);
  void SetAudioSkip(uint8_t subId, bool skip);

  // Complete video units taken out of the ring and not yet handed out: the
  // ring may be empty while these remain.
  int32_t QueuedAvcUnits();
  // The decoder forgets what it holds (before a stream switch at an IDR
  // picture).
  void AvcFlush();

  // Decodes one unit; *picture is set when a picture came out, written into
  // `frame` (kFrameStride x kFrameHeight RGBA pixels).
  int32_t AvcDecode(const AccessUnit& au, uint8_t* frame, bool* picture);
  // End of data: decodes the unit still being gathered and delivers the last
  // picture, when there is one.
  // Of the given video stream; of the first when negative.
  int32_t AvcDecodeStop(uint8_t* frame, bool* picture, int streamId = -1);
  // Drops every gathered unit and the ring's bytes (a skip).
  void FlushAll();

 private:
  struct Impl;
  bool ConsumePacket();  // false when the ring is empty
  // The next unit of a video stream or an audio sub-stream, reading packets
  // until one is queued; the lock is held.
  int32_t TakeUnit(bool video, int key, AccessUnit* out);
  int32_t Convert(uint8_t* frame, bool* picture);
  int32_t capacity_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mpeg
