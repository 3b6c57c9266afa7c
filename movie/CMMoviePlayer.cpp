#include "movie/CMMoviePlayer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/CMFileMng.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "graphics/CMDisplayMng.h"
#include "platform/Files.h"
#include "platform/GuestMemory.h"
#include "platform/Power.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "platform/mpeg/MpegService.h"
#include "platform/mpeg/Psmf.h"
#include "sound/wfz/WfzAdpcm.h"

namespace {

constexpr int32_t kRingPackets = 1600;
constexpr int kDisplayBuffers = 4;
constexpr int kSoundBuffers = 10;
constexpr uint32_t kSoundFrames = 2048;  // a wave channel period
constexpr uint32_t kWaitUs = 20000;      // no wait may hang on a stopped clock

const char* const kNames[kMovieEntries] = {"SP_00",    "OP_00",    "ev_01_01", "ev_03_11", "ev_05_02", "ev_09_01",
                                           "ev_10_01", "ev_12_01", "ev_15_01", "ev_15_02", "ev_17_01", "ev_18_02",
                                           "ev_18_08", "ev_18_09", "ev_18_10", "ed_01"};
const char* const kFolders[5] = {"jpn", "usa", "chi", "kor", "eur"};

CMMoviePlayer* g_player = nullptr;
CMMovieStats g_stats;
CMMovieShownHook g_shownHook = nullptr;

void* AllocBuffer(size_t size) { return ::operator new(size, std::align_val_t(64)); }
void FreeBuffer(void* p) { ::operator delete(p, std::align_val_t(64)); }

}  // namespace

const char* MoviePath(int32_t language, int32_t n) {
  static char paths[5][kMovieEntries][40];
  if (language < 0 || language > 8 || n < 0 || n >= kMovieEntries) return nullptr;
  if (n == 3) return "mdata/ev_03_11.pmf";
  if (n == 6) return "mdata/ev_10_01.pmf";
  const int f = language < 4 ? language : 4;
  std::snprintf(paths[f][n], sizeof paths[f][n], "mdata/%s/%s.pmf", kFolders[f], kNames[n]);
  return paths[f][n];
}

const CMMovieStats& GetLastMovieStats() { return g_stats; }
void SetMovieShownHook(CMMovieShownHook hook) { g_shownHook = hook; }
CMMovieShownHook GetMovieShownHook() { return g_shownHook; }

class CMMoviePlayerImp {
 public:
  ~CMMoviePlayerImp() { Close(); }
  int32_t Play(const char* path, bool skippable);
  void Close();
  void Suspend(int flag);

 private:
  bool OpenMovie(const char* path);
  void StartThreads();
  int32_t DecodeLoop(bool skippable);
  bool ReaderBlocked();
  void WaitRing();
  void DecodeAudio(const mpeg::AccessUnit& au);
  void CommitFrame();
  bool SkipPressed();
  bool HandleShown(bool checkSkip);
  void WaitHandled();
  static int DisplayThread(void* arg) { return static_cast<CMMoviePlayerImp*>(arg)->DisplayMain(); }
  static int SoundThread(void* arg) { return static_cast<CMMoviePlayerImp*>(arg)->SoundMain(); }
  static int ReadThread(void* arg) { return static_cast<CMMoviePlayerImp*>(arg)->ReadMain(); }
  int DisplayMain();
  int SoundMain();
  int ReadMain();
  void ShowFrame(int index);

  std::unique_ptr<mpeg::MpegService> mpeg_;
  int fd_ = -1;
  uint32_t streamOffset_ = 0, streamSize_ = 0;
  bool hasAudio_ = false;
  threads::ThreadId dispThread_ = -1, readThread_ = -1, soundThread_ = -1;
  threads::SemaId syncSema_ = -1, ringSema_ = -1, wakeSema_ = -1;
  threads::SemaId dispStart_ = -1, dispLock_ = -1, dispWait_ = -1, soundLock_ = -1;
  // Signalled by every committed frame; also the idle sleeps' timer, in host
  // time, since a virtual clock's delays return at once.
  threads::SemaId frameSema_ = -1, idleSema_ = -1;
  // Display queue.
  uint8_t* frames_[kDisplayBuffers] = {};
  int dispFilled_ = 0, dispRead_ = 0, dispWrite_ = 0;
  std::atomic<bool> dispStop_{false};
  // Sound queue.
  int16_t* sound_[kSoundBuffers] = {};
  int soundFilled_ = 0, soundRead_ = 0, soundWrite_ = 0;
  std::atomic<bool> soundStop_{false};
  std::vector<int16_t> pcm_;  // decoded mono samples not yet in a frame
  WfzAdpcmState adpcm_{};
  bool firstAudio_ = true;
  // Reader.
  std::atomic<int> readState_{0};
  std::atomic<bool> readerAsleep_{false};
  uint64_t bytesPut_ = 0;
  bool playing_ = false;
  uint32_t passes_ = 0;
  std::atomic<uint32_t> shown_{0};
  uint32_t padReads_ = 0;
  bool skippable_ = false;
  // Frames shown that the hook and the skip check have seen; with a hook the
  // display waits for them (lockstep_), so each sees its own frame.
  std::atomic<uint32_t> handled_{0};
  bool lockstep_ = false;
  bool hookStopped_ = false;
  std::atomic<bool> dispDrop_{false};
  std::atomic<bool> dispEnded_{true};
  threads::SemaId handledSema_ = -1;
};

bool CMMoviePlayerImp::OpenMovie(const char* path) {
  const char* full = path;
  if (CMFileMngImp* files = GetFileMng()) {
    if (const char* p = files->MakeFullPath(path)) full = p;
  }
  const std::string name = full;
  fd_ = hostfs::Open(name.c_str(), hostfs::kOpenRead, 0);
  if (fd_ < 0) {
    // Waiting for the file as the console does would block the game for good.
    std::fprintf(stderr, "movie: cannot open \"%s\" (%s); skipped\n", name.c_str(), hostfs::ErrorText(fd_));
    fd_ = -1;
    return false;
  }
  std::vector<uint8_t> head(mpeg::kPacketBytes);
  const int n = hostfs::Read(fd_, head.data(), mpeg::kPacketBytes);
  if (n < 16 || !mpeg::PsmfPeekOffsets(head.data(), size_t(n), &streamOffset_, &streamSize_)) {
    std::fprintf(stderr, "movie: \"%s\" is no movie; skipped\n", name.c_str());
    return false;
  }
  if (streamOffset_ < mpeg::kPacketBytes || streamOffset_ > mpeg::kPsmfMaxHeaderBytes) return false;
  std::vector<uint8_t> header(streamOffset_);
  hostfs::Lseek(fd_, 0, hostfs::kSeekSet);
  if (hostfs::Read(fd_, header.data(), streamOffset_) != int(streamOffset_)) return false;
  mpeg::PsmfHeader h;
  const mpeg::PsmfError e = mpeg::ParsePsmf(header.data(), header.size(), &h);
  if (e != mpeg::PsmfError::kOk) {
    std::fprintf(stderr, "movie: \"%s\": %s; skipped\n", name.c_str(), mpeg::PsmfErrorText(e));
    return false;
  }
  hasAudio_ = std::any_of(h.streams.begin(), h.streams.end(),
                          [](const mpeg::PsmfStream& s) { return s.kind == mpeg::StreamKind::kAdpcm; });
  return hostfs::Lseek(fd_, streamOffset_, hostfs::kSeekSet) == int64_t(streamOffset_);
}

void CMMoviePlayerImp::StartThreads() {
  syncSema_ = threads::CreateSema("sync sema", 0, 1);
  dispThread_ = threads::CreateThread("disp thread", DisplayThread, 62, 2048);
  dispStart_ = threads::CreateSema("disp start sema", 0, 1);
  dispLock_ = threads::CreateSema("disp lock sema", 1, 1);
  dispWait_ = threads::CreateSema("disp wait sema", 0, 1);
  frameSema_ = threads::CreateSema("disp frame sema", 0, 1);
  idleSema_ = threads::CreateSema("movie idle sema", 0, 1);
  handledSema_ = threads::CreateSema("movie shown sema", 0, 1);
  handled_ = 0;
  lockstep_ = g_shownHook != nullptr;
  hookStopped_ = false;
  dispDrop_ = false;
  dispEnded_ = false;
  for (auto& f : frames_) f = static_cast<uint8_t*>(AllocBuffer(mpeg::kFrameBytes));
  readThread_ = threads::CreateThread("read thread", ReadThread, 64, 2048);
  ringSema_ = threads::CreateSema("ringbuf sema", 0, 1);
  wakeSema_ = threads::CreateSema("read wake sema", 0, 1);
  soundThread_ = threads::CreateThread("sound thread", SoundThread, 61, 2048);
  hostaudio::Init();
  hostaudio::SetChannel(0, kSoundFrames);
  soundLock_ = threads::CreateSema("sound lock sema", 1, 1);
  for (auto& s : sound_) s = static_cast<int16_t*>(AllocBuffer(kSoundFrames * 4));
  dispFilled_ = dispRead_ = dispWrite_ = 0;
  soundFilled_ = soundRead_ = soundWrite_ = 0;
  dispStop_ = soundStop_ = false;
  readState_ = 0;
  readerAsleep_ = false;
  bytesPut_ = 0;
  pcm_.clear();
  adpcm_ = {};
  firstAudio_ = true;
  SetDisplayFrameBuf(0);
  threads::StartThread(readThread_, this);
  threads::StartThread(dispThread_, this);
  threads::StartThread(soundThread_, this);
}

int32_t CMMoviePlayerImp::Play(const char* path, bool skippable) {
  Close();
  g_stats = {};
  mpeg_ = std::make_unique<mpeg::MpegService>(kRingPackets, [this](uint8_t* dst, int32_t count) -> int32_t {
    const int n = hostfs::Read(fd_, dst, uint32_t(count) * mpeg::kPacketBytes);
    if (n < 0 || n % int(mpeg::kPacketBytes)) return -1;
    return n / int32_t(mpeg::kPacketBytes);
  });
  if (!OpenMovie(path)) {
    if (fd_ >= 0) hostfs::Close(fd_);
    fd_ = -1;
    mpeg_.reset();
    g_stats.result = 2;
    return 2;
  }
  StartThreads();
  playing_ = true;
  passes_ = 0;
  shown_ = 0;
  padReads_ = 0;
  skippable_ = skippable;
  const int32_t result = DecodeLoop(skippable);
  g_stats.passes = passes_;
  g_stats.padReads = padReads_;
  g_stats.result = result;
  Close();
  return result;
}

bool CMMoviePlayerImp::ReaderBlocked() { return readState_ != 0 || mpeg_->RingbufferAvailableSize() == 0; }

void CMMoviePlayerImp::WaitRing() {
  if (!ReaderBlocked()) threads::WaitSema(ringSema_, 1, kWaitUs);
}

void CMMoviePlayerImp::DecodeAudio(const mpeg::AccessUnit& au) {
  const size_t blocks = au.bytes.size() / kWfzAdpcmBlockBytes;
  const size_t at = pcm_.size();
  pcm_.resize(at + blocks * kWfzAdpcmBlockSamples);
  wfzAdpcmDecode(au.bytes.data(), blocks, pcm_.data() + at, &adpcm_);
}

bool CMMoviePlayerImp::SkipPressed() {
  CMPadMng* pads = GetPadMng();
  if (!pads) return false;
  pads->Update();
  CMPadState* pad = GetPadState(0);
  if (!pad) return false;
  const uint16_t held = pad->buttons.current;
  if (held & kPadStart) return true;
  const CMSystemConfig* config = GetSystemConfig();
  const int language = config ? config->GetLanguage() : 1;
  return (held & kPadConfirm) && (language == 1 || (language >= 4 && language <= 8));
}

// The pad is read once per frame shown, not once per pass: the passes depend
// on the host's speed, and a key replay must see the same reads every run.
// True ends the movie as a skip.
bool CMMoviePlayerImp::HandleShown(bool checkSkip) {
  while (handled_.load() < shown_.load()) {
    bool stop = false;
    if (lockstep_ && !hookStopped_) stop = hookStopped_ = g_shownHook();
    if (!stop && checkSkip) {
      ++padReads_;
      stop = SkipPressed();
    }
    // What was decoded is dropped too: the frames a skip shows do not depend
    // on how far the decoder had got.
    if (stop) dispDrop_ = true;
    ++handled_;
    threads::SignalSema(handledSema_);
    if (stop) return true;
  }
  return false;
}

void CMMoviePlayerImp::WaitHandled() {
  while (lockstep_ && handled_.load() < shown_.load() && !dispDrop_) threads::WaitSema(handledSema_, 1, kWaitUs);
}

int32_t CMMoviePlayerImp::DecodeLoop(bool skippable) {
  int32_t result = 0;
  for (;;) {
    if (playing_) ++passes_;
    power::Tick();
    bool dispFree;
    {
      threads::WaitSema(dispLock_);
      dispFree = dispFilled_ < kDisplayBuffers;
      threads::SignalSema(dispLock_);
    }
    if (!dispFree && ReaderBlocked()) threads::SignalSema(dispStart_);
    if (readState_ == 1 && mpeg_->RingbufferAvailableSize() == kRingPackets && mpeg_->QueuedAvcUnits() == 0) {
      result = 1;
      break;
    }
    // Audio: a free sound buffer and a unit.
    bool audioDone = false;
    if (hasAudio_) {
      threads::WaitSema(soundLock_);
      const bool soundFree = soundFilled_ < kSoundBuffers;
      threads::SignalSema(soundLock_);
      mpeg::AccessUnit au;
      if (soundFree && (pcm_.size() >= kSoundFrames || mpeg_->GetAudioAu(&au) == 0)) {
        if (!au.bytes.empty()) DecodeAudio(au);
        if (pcm_.size() >= kSoundFrames) {
          int16_t* out = sound_[soundWrite_];
          for (uint32_t i = 0; i < kSoundFrames; ++i) out[2 * i] = out[2 * i + 1] = pcm_[i];
          pcm_.erase(pcm_.begin(), pcm_.begin() + kSoundFrames);
          ++g_stats.soundDecoded;
          // The first frame primes the decoder and is not played.
          if (!firstAudio_) {
            soundWrite_ = (soundWrite_ + 1) % kSoundBuffers;
            threads::WaitSema(soundLock_);
            ++soundFilled_;
            threads::SignalSema(soundLock_);
          }
          firstAudio_ = false;
        }
        audioDone = true;
      }
    }
    if (hasAudio_ && !audioDone) WaitRing();
    // Video.
    bool videoDone = false;
    if (dispFree) {
      mpeg::AccessUnit au;
      const int32_t e = mpeg_->GetAvcAu(&au);
      if (e == 0) {
        bool picture = false;
        mpeg_->AvcDecode(au, frames_[dispWrite_], &picture);
        if (picture) CommitFrame();
        videoDone = true;
      } else if (e != mpeg::kErrNotYetAvailable) {
        // Bytes that are no movie: end as at the end of the data.
        result = 1;
        break;
      }
    }
    if (!videoDone) {
      WaitRing();
      WaitRing();
      // With every queue full nothing is to be done until a frame is shown.
      if (!dispFree) threads::WaitSema(dispWait_, 1, 1000);
    }
    // A skippable movie reads the pad from the sixth pass on; until then its
    // frames wait, so that a replay sees the same reads.
    if ((!skippable || passes_ >= 6) && HandleShown(skippable)) {
      mpeg_->FlushAll();
      result = 2;
      break;
    }
    threads::CheckCallbacks();
  }
  threads::SignalSema(dispStart_);
  readState_ = 2;
  threads::SignalSema(wakeSema_);
  soundStop_ = true;
  for (;;) {
    threads::WaitSema(dispLock_);
    const bool free = dispFilled_ < kDisplayBuffers;
    threads::SignalSema(dispLock_);
    if (free || dispStop_ || dispDrop_) break;
    HandleShown(false);
    threads::WaitSema(dispWait_, 1, kWaitUs);
  }
  bool picture = false;
  if (result == 1) {
    mpeg_->AvcDecodeStop(frames_[dispWrite_], &picture);
    if (picture) {
      g_stats.lastFromDecodeStop = true;
      CommitFrame();
    }
  }
  dispStop_ = true;
  return result;
}

void CMMoviePlayerImp::CommitFrame() {
  dispWrite_ = (dispWrite_ + 1) % kDisplayBuffers;
  threads::WaitSema(dispLock_);
  ++dispFilled_;
  threads::SignalSema(dispLock_);
  threads::SignalSema(frameSema_);
}

void CMMoviePlayerImp::ShowFrame(int index) {
  if (guest::Contains(frames_[index], mpeg::kFrameBytes)) {
    SetDisplayFrameBuf(guest::ToGuest(frames_[index]));
  } else {
    ShowMovieFrame(frames_[index]);
  }
}

int CMMoviePlayerImp::DisplayMain() {
  // On a virtual clock this thread moves it while the game thread decodes.
  if (hosttime::GetClockMode() == hosttime::ClockMode::kFree) hosttime::SetClockDriver();
  while (threads::WaitSema(dispStart_, 1, kWaitUs) < 0 && !dispStop_) {
  }
  bool first = true;
  auto showNext = [&]() {
    WaitHandled();
    if (dispDrop_) return;
    ShowFrame(dispRead_);
    hosttime::WaitVblankFor(kWaitUs);
    ++g_stats.framesShown;
    ++shown_;
    if (first) {
      g_stats.vblanksAtFirstFrame = hosttime::GetVcount();
      threads::SignalSema(syncSema_);
      first = false;
    } else {
      threads::WaitSema(dispLock_);
      --dispFilled_;
      threads::SignalSema(dispLock_);
    }
    dispRead_ = (dispRead_ + 1) % kDisplayBuffers;
    threads::SignalSema(dispWait_);
  };
  while (!dispStop_ && !dispDrop_) {
    threads::WaitSema(dispLock_);
    // The frame on screen stays filled until the next one replaces it.
    const int queued = dispFilled_ - (first ? 0 : 1);
    threads::SignalSema(dispLock_);
    if (queued > 0) {
      showNext();
    } else {
      ++g_stats.framesMissed;
      // A virtual clock runs only while frames come, or it would race ahead.
      if (hosttime::GetClockMode() == hosttime::ClockMode::kFree) {
        threads::WaitSema(frameSema_, 1, kWaitUs);
        continue;
      }
    }
    hosttime::WaitVblankFor(kWaitUs);
  }
  for (;;) {
    threads::WaitSema(dispLock_);
    const int queued = dispFilled_ - (first ? 0 : 1);
    threads::SignalSema(dispLock_);
    if (queued <= 0 || dispDrop_) break;
    showNext();
    hosttime::WaitVblankFor(kWaitUs);
  }
  g_stats.vblanksAtEnd = hosttime::GetVcount();
  if (first) threads::SignalSema(syncSema_);
  dispEnded_ = true;
  return 0;
}

int CMMoviePlayerImp::SoundMain() {
  threads::SetHostThreadFloatMode();
  while (threads::WaitSema(syncSema_, 1, kWaitUs) < 0 && !dispStop_) {
  }
  bool firstWrite = true;
  auto writeNext = [&]() {
    hostaudio::Output(0, hostaudio::kMaxVolume, hostaudio::kMaxVolume, sound_[soundRead_]);
    ++g_stats.soundWritten;
    soundRead_ = (soundRead_ + 1) % kSoundBuffers;
    if (!firstWrite) {
      threads::WaitSema(soundLock_);
      --soundFilled_;
      threads::SignalSema(soundLock_);
    }
    firstWrite = false;
  };
  uint32_t written = 0;
  auto pending = [&]() {
    threads::WaitSema(soundLock_);
    // Buffers committed and not yet written.
    const int n = soundFilled_ - (written > 0 ? 1 : 0);
    threads::SignalSema(soundLock_);
    return n;
  };
  while (!soundStop_) {
    if (pending() > 0) {
      writeNext();
      ++written;
    } else {
      threads::WaitSema(idleSema_, 1, 1000);
    }
  }
  while (pending() > 0) {
    writeNext();
    ++written;
  }
  hostaudio::Output(0, hostaudio::kMaxVolume, hostaudio::kMaxVolume, nullptr);
  return 0;
}

int CMMoviePlayerImp::ReadMain() {
  while (readState_ != 2) {
    const int32_t free = mpeg_->RingbufferAvailableSize();
    if (free > 0 && bytesPut_ < streamSize_) {
      const int32_t put = mpeg_->RingbufferPut(std::min<int32_t>(32, free));
      if (put > 0) bytesPut_ += uint64_t(put) * mpeg::kPacketBytes;
      // A file shorter than its header says ends where it ends.
      if (put <= 0) bytesPut_ = streamSize_;
    } else if (free == 0) {
      threads::WaitSema(idleSema_, 1, 1000);
    }
    threads::SignalSema(ringSema_);
    if (bytesPut_ >= streamSize_ && readState_ == 0) {
      readerAsleep_ = true;
      readState_ = 1;
      while (readState_ != 2) threads::WaitSema(wakeSema_, 1, kWaitUs);
    }
  }
  return 0;
}

void CMMoviePlayerImp::Close() {
  if (!playing_ && !mpeg_) return;
  if (playing_) {
    readState_ = 2;
    soundStop_ = dispStop_ = true;
    threads::SignalSema(wakeSema_);
    hostaudio::Interrupt(0);
    // The display's last frames are seen as they are shown.
    while (!dispEnded_) {
      HandleShown(false);
      threads::WaitSema(dispWait_, 1, 1000);
    }
    HandleShown(false);
    for (threads::ThreadId* t : {&soundThread_, &dispThread_, &readThread_}) {
      threads::WaitThreadEnd(*t);
      *t = -1;
    }
    // A movie that played to its end has read the pad once for every frame.
    if (skippable_ && g_stats.result == 1) {
      CMPadMng* pads = GetPadMng();
      for (; pads && padReads_ < shown_.load(); ++padReads_) pads->Update();
    }
    threads::DeleteSema(ringSema_);
    threads::DeleteSema(wakeSema_);
    hostaudio::Exit();
    threads::DeleteSema(soundLock_);
    for (auto& s : sound_) FreeBuffer(std::exchange(s, nullptr));
    SetDisplayFrameBuf(0);
    for (auto& f : frames_) FreeBuffer(std::exchange(f, nullptr));
    threads::DeleteSema(dispStart_);
    threads::DeleteSema(dispLock_);
    threads::DeleteSema(dispWait_);
    threads::DeleteSema(frameSema_);
    threads::DeleteSema(idleSema_);
    threads::DeleteSema(syncSema_);
    threads::DeleteSema(handledSema_);
    // The game thread drives a virtual clock again.
    if (hosttime::GetClockMode() == hosttime::ClockMode::kFree) hosttime::SetClockDriver();
  }
  if (fd_ >= 0) hostfs::Close(fd_);
  fd_ = -1;
  mpeg_.reset();
  playing_ = false;
}

void CMMoviePlayerImp::Suspend(int flag) {
  for (threads::ThreadId t : {dispThread_, soundThread_, readThread_}) {
    if (t < 1) continue;
    if (flag) {
      threads::SuspendThread(t);
    } else {
      threads::ResumeThread(t);
    }
  }
}

CMMoviePlayer::CMMoviePlayer() : imp_(new CMMoviePlayerImp), valid_(true) {}
CMMoviePlayer::~CMMoviePlayer() { delete imp_; }
CMMoviePlayerImp* CMMoviePlayer::GetImp() { return valid_ ? imp_ : nullptr; }

int32_t CMMoviePlayer::PlayMovie(int32_t n) {
  const CMSystemConfig* config = GetSystemConfig();
  const char* path = MoviePath(config ? config->GetLanguage() : 1, n);
  if (!path || !GetImp()) return 0;
  return PlayFile(path, true);
}

int32_t CMMoviePlayer::PlayFile(const char* path, bool skippable) {
  if (!GetImp()) return 0;
  Stop();
  return imp_->Play(path, skippable);
}

void CMMoviePlayer::Stop() {
  if (GetImp()) imp_->Close();
}

void CMMoviePlayer::Suspend(int flag) {
  if (g_player && g_player->GetImp()) g_player->GetImp()->Suspend(flag);
}

void CreateMoviePlayer() {
  if (!g_player) g_player = new CMMoviePlayer;
}
void DestroyMoviePlayer() {
  delete g_player;
  g_player = nullptr;
}
CMMoviePlayer* GetMoviePlayer() { return g_player; }
bool IsMoviePlayerCreated() { return g_player != nullptr; }
