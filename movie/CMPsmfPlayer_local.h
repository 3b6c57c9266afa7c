// Inside the PSMF player only: its constants and queues and the player
// itself, shared by the set-up and playback (CMPsmfPlayer.cpp) and the
// display, sound and reader threads (CMPsmfPlayer_threads.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "movie/CMMovieFile.h"
#include "movie/CMPsmfPlayer.h"
#include "platform/Threads.h"
#include "platform/mpeg/AtracUnit.h"
#include "platform/mpeg/MpegService.h"
#include "sound/wfz/WfzAdpcm.h"

class CMWindowMessage;

namespace psmfplayer {

// 1600 packets, as the other player: 4800 (9.6 MB) stop fitting in the heap
// once the host has kept a few small blocks from an earlier movie.
constexpr int32_t kRingPackets = 1600;
constexpr int kDisplayBuffers = 4;
constexpr int kSoundBuffers = 4;
constexpr uint32_t kSoundFrames = 2048;
constexpr int64_t kSoundTicks = 4179;  // 2048 samples at 44.1 kHz
constexpr int kStampQueue = 6;
constexpr uint32_t kWaitUs = 20000;  // no wait may hang on a stopped clock
constexpr uint32_t kSubtitleListBytes = 4096;
// How long the display waits for the sound before it moves a virtual clock
// on regardless: the offline sink's own wait.
constexpr int kPaceTries = 3000;
constexpr uint32_t kPaceUs = 1000;

// "controlFlag" bits.
constexpr uint32_t kStartDisplay = 0x01, kDisplayPass = 0x02, kAllRead = 0x04, kEndRequested = 0x08,
                   kDisplayEnded = 0x10, kSoundEnded = 0x20, kReadError = 0x800, kEndAll = 0xff;

struct Frame {
  uint8_t* pixels = nullptr;
  int64_t stamp = -1;
};
struct SoundBuffer {
  int16_t* samples = nullptr;
  int64_t stamp = -1;
};

// What the last movie did, for tests; the audio stamp shift tests set.
extern CMPsmfStats g_stats;
extern int64_t g_audioShift;

}  // namespace psmfplayer

class CMPsmfPlayerImp {
 public:
  explicit CMPsmfPlayerImp(VtgContext* context) : context_(context) {}
  int32_t Init();
  void Start(int32_t init);
  void Term(int32_t init);
  void JoinThreads();
  void DrawSubtitle(VtgPacket* packet);
  void CreateWindow();
  void DeleteWindow();
  int32_t initResult_ = -1;

 private:
  int32_t MainLoop();
  int32_t PadCommand();
  int32_t HandleShown();
  void Command(int32_t command);
  bool AudioStep(int32_t* error);
  bool VideoStep(int32_t* error);
  bool CommitPicture();
  void EndOfData();
  int DisplayMain();
  int SoundMain();
  int ReadMain();
  void ShowFrame(const psmfplayer::Frame& f);
  uint32_t Control() {
    uint32_t bits = 0;
    return threads::PollEventFlag(controlFlag_, 0xffffffffu, threads::kWaitOr, &bits) < 0 ? 0 : bits;
  }
  void WaitVblank();
  void KeepPaceWithSound();
  int DisplayQueued();
  int SoundQueued();
  void LoadSubtitles();

  VtgContext* context_;
  CMWindowMessage* window_ = nullptr;
  CMMovieFileState file_;
  std::unique_ptr<mpeg::MpegService> mpeg_;
  mpeg::PsmfHeader header_;
  std::vector<uint8_t> headerBytes_;
  uint32_t streamOffset_ = 0, streamSize_ = 0;
  bool sound_ = false;
  void* subtitleList_ = nullptr;
  // Decoder: streams of each kind, one held unit per stream.
  std::vector<uint8_t> videoIds_, audioSubs_;
  std::vector<bool> audioAdpcm_;
  std::vector<mpeg::AccessUnit> videoAus_, audioAus_;
  std::vector<bool> videoAvail_, audioAvail_;
  int32_t video_ = 0, audio_ = 0;
  bool switchPending_ = false;
  int32_t switchTarget_ = 0;
  int64_t switchStamp_ = 0;
  int32_t state_ = 0;  // 1 START, 0xff cancelled
  WfzAdpcmState adpcm_{};
  mpeg::AtracUnitDecoder atrac_;
  std::vector<int16_t> pcm_, mono_;  // pcm_ in stereo frames
  int64_t pcmStamp_ = -1, lastAudioStamp_ = -1, lastVideoStamp_ = -1;
  // Display queue.
  threads::SemaId dispLock_ = -1;
  psmfplayer::Frame frames_[psmfplayer::kDisplayBuffers];
  int dispRead_ = 0, dispWrite_ = 0, dispCount_ = 0;
  int64_t frameTicks_ = mpeg::kFrameTicks;
  // Sound queue.
  threads::SemaId soundLock_ = -1;
  psmfplayer::SoundBuffer sounds_[psmfplayer::kSoundBuffers];
  int16_t* out_[2] = {};
  int soundRead_ = 0, soundWrite_ = 0, soundCount_ = 0;
  std::atomic<bool> soundStarted_{false};
  bool soundReleased_ = false;  // the display's: a display pass has let the sound thread go
  std::atomic<int64_t> soundStartStamp_{0};
  std::atomic<uint32_t> soundStartVcount_{0}, firstShownVcount_{0};
  // Reader.
  std::atomic<int> readState_{0};
  uint64_t bytesPut_ = 0;
  // Clock: decode-order stamps waiting for their pictures.
  std::deque<int64_t> stamps_;
  // Flags.
  threads::EventFlagId controlFlag_ = -1, waitFlag_ = -1;
  threads::SemaId idleSema_ = -1;
  threads::ThreadId dispThread_ = -1, readThread_ = -1, soundThread_ = -1;
  // Frames shown and handled (pad and the start-up's hook), as the first
  // player does: the display waits for each to be handled.
  std::atomic<uint32_t> shown_{0}, handled_{0};
  std::atomic<bool> dropQueue_{false};
  bool lockstep_ = false, hookStopped_ = false;
  // Subtitles.
  CMPsmfSubtitleTables subtitles_;
  size_t entry_ = 0;
  int32_t line_ = 0;
  std::atomic<int32_t> counter_{0};
  bool visible_ = false;
  int32_t group_ = 0;
};
