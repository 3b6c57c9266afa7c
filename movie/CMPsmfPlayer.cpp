/*
 * Plays one subtitled movie from start to end inside the player's constructor. The calling thread
 * loads the subtitles and the header, starts the display, sound and read threads, and then decodes
 * into a ring of frames and a ring of sound buffers. Those rings are guarded by a count under a
 * lock, while event flags carry start, end and error between the threads. Pad commands are taken
 * once for each frame shown, and DrawSubtitle advances the text by its own counter. Init's result
 * decides what Start plays and what Term frees, so the three must agree on its values.
 */
#include "movie/CMPsmfPlayer.h"

#include "movie/CMPsmfHeader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <utility>

#include "core/CMFileMng.h"
#include "core/CMHeapMng.h"
#include "core/CMPadMng.h"
#include "flow/COLanguageSelectProc.h"
#include "graphics/CMDisplayMng.h"
#include "iface/CMSoundMng.h"
#include "movie/CMMovieFile.h"
#include "movie/CMMoviePlayer.h"
#include "movie/CMPsmfPlayer_local.h"
#include "platform/Files.h"
#include "platform/GuestMemory.h"
#include "platform/Power.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "platform/ge/GeUtil.h"
#include "platform/mpeg/AtracUnit.h"
#include "platform/mpeg/MpegService.h"
#include "sound/wfz/WfzAdpcm.h"
#include "ui/CMWindowMessage.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"

using namespace psmfplayer;

namespace psmfplayer {

CMPsmfStats g_stats;
int64_t g_audioShift = 0;

}  // namespace psmfplayer

namespace {

const char* const kNames[kPsmfRecords] = {"SP_00",    "OP_00",    "ev_01_01", "ev_03_11", "ev_05_02", "ev_09_01",
                                          "ev_10_01", "ev_12_01", "ev_15_01", "ev_15_02", "ev_17_01", "ev_18_02",
                                          "ev_18_08", "ev_18_09", "ev_18_10", "ed_01"};
// Runs parallel to kNames: record 2, ev_01_01, takes its subtitle lines from message group 173.
const int32_t kGroups[kPsmfRecords] = {0, 0, 173, 210, 227, 244, 246, 248, 265, 266, 269, 271, 277, 278, 279, 0};

CMPsmfPlayer* g_current = nullptr;
CMPsmfFault g_fault = CMPsmfFault::kNone;

// Gives null instead of throwing, which Init checks for later. The alignment must match the one in
// FreeBuffer.
void* AllocBuffer(size_t size) { return ::operator new(size, std::align_val_t(64), std::nothrow); }
void FreeBuffer(void* p) {
  if (p) ::operator delete(p, std::align_val_t(64));
}

// The file manager's full path; without one, the host folder's.
std::string FullPath(const char* path) {
  if (CMFileMngImp* files = GetFileMng())
    if (const char* p = files->MakeFullPath(path)) return p;
  return std::string("host0:") + path;
}

}  // namespace

const char* PsmfMoviePath(int32_t record) {
  // One buffer for each record, so a returned pointer stays good when another record is asked for.
  // The longest path, such as mdata/eur/ev_01_01.pmf, has 22 characters.
  static char paths[kPsmfRecords][40];
  if (record < 0 || record >= kPsmfRecords) return nullptr;
  if (record == 3) return "mdata/ev_03_11.pmf";
  if (record == 6) return "mdata/ev_10_01.pmf";
  std::snprintf(paths[record], sizeof paths[record], "mdata/eur/%s.pmf", kNames[record]);
  return paths[record];
}

int32_t PsmfMessageGroup(int32_t record) { return record < 0 || record >= kPsmfRecords ? 0 : kGroups[record]; }

int32_t PsmfSyncMode(int64_t soundStamp, int64_t frameStamp, int64_t frameTicks) {
  // Positive when the sound is ahead of the picture. With 3003 ticks a frame the band is 6006
  // either way: a lead of 6006 still shows the frame, 6007 drops it, and a lag of 6007 holds it.
  const int64_t d = soundStamp - frameStamp;
  if (d > 2 * frameTicks) return kPsmfDrop;
  if (d < -2 * frameTicks) return kPsmfHold;
  return kPsmfShow;
}

// Has to be set before the player is built, since Init reads it during construction, and it stays
// in force until it is set again.
void SetPsmfPlayerFault(CMPsmfFault fault) { g_fault = fault; }
const CMPsmfStats& GetLastPsmfStats() { return g_stats; }
void SetPsmfAudioStampShift(int64_t ticks) { g_audioShift = ticks; }

// ---- set-up ----

int32_t CMPsmfPlayerImp::Init() {
  // The codecs are the host's own; a module fault is what tests inject.
  if (g_fault == CMPsmfFault::kModule) return 4;
  LoadSubtitles();
  group_ = PsmfMessageGroup(kPsmfMovieRecord);
  const std::string path = FullPath(PsmfMoviePath(kPsmfMovieRecord));
  // The ring is the heap's largest block: from the high end, away from
  // the blocks the windows and the host take below it while it plays.
  CMHeapMng* heap = GetHeapMng();
  const uint32_t direction = heap ? heap->direction.load() : 0;
  if (heap) heap->direction = 2;
  // The ring counts in packets, so bytes are turned into packets here: three packets' worth gives
  // 3. A read that ends inside a packet counts as a failure.
  mpeg_ = std::make_unique<mpeg::MpegService>(kRingPackets, [this](uint8_t* dst, int32_t count) -> int32_t {
    const int32_t n = ReadMovieFile(&file_, dst, uint32_t(count) * mpeg::kPacketBytes, false);
    if (n < 0 || n % int32_t(mpeg::kPacketBytes)) return -1;
    return n / int32_t(mpeg::kPacketBytes);
  });
  if (heap) heap->direction = direction;
  if (!mpeg_->ok()) return 3;
  if (InitMovieFile(&file_, path.c_str()) < 0 || OpenMovieFile(&file_, path.c_str(), hostfs::kOpenRead) < 0) {
    std::fprintf(stderr, "movie: cannot open \"%s\"\n", path.c_str());
    return 3;
  }
  // One packet on the stack is enough to peek the offsets; headerBytes_ is sized only after they
  // have passed the check.
  uint8_t first[mpeg::kPacketBytes];
  const int64_t fileSize = SeekMovieFile(&file_, 0, hostfs::kSeekEnd);
  if (fileSize < 0 || SeekMovieFile(&file_, 0, hostfs::kSeekSet) != 0 ||
      ReadMovieFile(&file_, first, mpeg::kPacketBytes, true) != int32_t(mpeg::kPacketBytes) ||
      !mpeg::PsmfPeekOffsets(first, sizeof first, &streamOffset_, &streamSize_) ||
      !PsmfHeaderFits(streamOffset_, streamSize_, uint64_t(fileSize))) {
    std::fprintf(stderr, "movie: \"%s\" has no movie header that fits the file\n", path.c_str());
    return 3;
  }
  headerBytes_.resize(streamOffset_);
  // Back to byte 0, because the header includes the packet already read. Start later seeks to the
  // stream itself.
  if (SeekMovieFile(&file_, 0, hostfs::kSeekSet) != 0 ||
      ReadMovieFile(&file_, headerBytes_.data(), streamOffset_, true) != int32_t(streamOffset_) ||
      !ParsePsmfPlayerHeader(headerBytes_.data(), headerBytes_.size(), uint64_t(fileSize), &header_)) {
    std::fprintf(stderr, "fatal error : sInfo_setPsmf() 0x%x\n", unsigned(mpeg::kErrBroken));
    return 3;
  }
  // The decoder: every video stream, then every audio stream; 0 of each.
  for (const mpeg::PsmfStream& s : header_.streams) {
    // Both lists keep the header's order and stop at 16 streams. video_ and audio_ are indexes
    // into them, and whatever is not AVC counts as audio.
    if (s.kind == mpeg::StreamKind::kAvc && videoIds_.size() < 16) videoIds_.push_back(s.streamId);
    if (s.kind != mpeg::StreamKind::kAvc && audioSubs_.size() < 16) {
      // Pushed together with audioAdpcm_, so that one index finds both the stream and its codec.
      audioSubs_.push_back(s.subId);
      audioAdpcm_.push_back(s.kind == mpeg::StreamKind::kAdpcm);
    }
  }
  // Each stream has room for one waiting access unit; its flag says whether the unit is filled and
  // not yet used.
  videoAus_.assign(videoIds_.size(), {});
  videoAvail_.assign(videoIds_.size(), false);
  audioAus_.assign(audioSubs_.size(), {});
  audioAvail_.assign(audioSubs_.size(), false);
  // A movie without audio gets no sound lock, buffers or thread, so later code must test this
  // before touching them.
  sound_ = !audioSubs_.empty();
  // The parts.
  if (g_fault == CMPsmfFault::kPart) return 2;
  controlFlag_ = threads::CreateEventFlag("controlFlag", true, 0);
  waitFlag_ = threads::CreateEventFlag("waitFlag", true, 0);
  // The lock starts at 1 and works as a mutex. The idle semaphore below starts at 0 with a ceiling
  // of 1 and works as a wake-up.
  dispLock_ = threads::CreateSema("display_lockSema", 1, 1);
  idleSema_ = threads::CreateSema("psmf idle sema", 0, 1);
  for (Frame& f : frames_) f.pixels = static_cast<uint8_t*>(AllocBuffer(mpeg::kFrameBytes));
  // Carved once, like the static list it stands for.
  static void* list = guest::ReserveRam(kSubtitleListBytes, 64, "subtitle list");
  subtitleList_ = list;
  frameTicks_ = mpeg::kFrameTicks;  // 2 x 90000 / the display's 59.94 Hz
  if (sound_) {
    soundLock_ = threads::CreateSema("sound_lockSema", 1, 1);
    // Four bytes a frame: a left and a right sample of 16 bits each.
    for (SoundBuffer& b : sounds_) b.samples = static_cast<int16_t*>(AllocBuffer(kSoundFrames * 4));
    for (auto& o : out_) o = static_cast<int16_t*>(AllocBuffer(kSoundFrames * 4));
    hostaudio::Init();
    if (hostaudio::SetChannel(0, kSoundFrames) < 0) {
      std::fprintf(stderr, "fatal error : sceWaveInit()");
      return 2;
    }
  }
  // Buffers are checked only after all were tried. A result of 2 makes Term free those that exist,
  // and FreeBuffer accepts null for the rest.
  for (const Frame& f : frames_)
    if (!f.pixels) return 2;
  for (const SoundBuffer& b : sounds_)
    if (sound_ && !b.samples) return 2;
  if (controlFlag_ < 0 || waitFlag_ < 0 || dispLock_ < 0) return 2;
  // The threads are only created here; Start runs them and passes the player as the argument that
  // these lambdas cast back.
  dispThread_ = threads::CreateThread(
      "displayThread", [](void* a) { return static_cast<CMPsmfPlayerImp*>(a)->DisplayMain(); }, 22, 6144);
  readThread_ = threads::CreateThread(
      "readThread", [](void* a) { return static_cast<CMPsmfPlayerImp*>(a)->ReadMain(); }, 24, 2048);
  if (sound_)
    soundThread_ = threads::CreateThread(
        "soundThread", [](void* a) { return static_cast<CMPsmfPlayerImp*>(a)->SoundMain(); }, 21, 2048);
  return 0;
}

void CMPsmfPlayerImp::LoadSubtitles() {
  // No file, or one that does not read, means no subtitles.
  const std::string path = FullPath(kPsmfSubtitleFile);
  const int fd = hostfs::Open(path.c_str(), hostfs::kOpenRead, 0);
  if (fd < 0) return;
  const int64_t size = hostfs::Lseek(fd, 0, hostfs::kSeekEnd);
  std::string text;
  // An empty file or one above 1 MB is passed over. A short read clears the text, so half a table
  // is never parsed.
  if (size > 0 && size <= (1 << 20) && hostfs::Lseek(fd, 0, hostfs::kSeekSet) == 0) {
    text.resize(size_t(size));
    if (hostfs::Read(fd, text.data(), uint32_t(size)) != int(size)) text.clear();
  }
  hostfs::Close(fd);
  std::string error;
  if (!text.empty() && !ParsePsmfSubtitles(text.data(), text.size(), &subtitles_, &error))
    std::fprintf(stderr, "movie: %s: %s; no subtitles\n", kPsmfSubtitleFile, error.c_str());
}

void CMPsmfPlayerImp::CreateWindow() {
  CMWindowMng::Create(CMWindowMng::kMenu);
  // Made after the window manager and deleted before it in DeleteWindow. It stays hidden until a
  // subtitle entry shows it.
  window_ = new CMWindowMessage;
  window_->SetTypeSound(false);
  window_->SetFont(1);
  window_->SetPosition(16, 204);
  window_->SetVisible(false);
}

void CMPsmfPlayerImp::DeleteWindow() {
  // The next screen's window manager starts afresh.
  delete window_;
  window_ = nullptr;
  CMWindowMng::Destroy();
}

// ---- playback ----

void CMPsmfPlayerImp::Start(int32_t init) {
  // After a failed Init nothing plays and the constructor simply returns; the caller learns why
  // from GetInitResult.
  if (init != 0) return;
  if (SeekMovieFile(&file_, streamOffset_, hostfs::kSeekSet) != int64_t(streamOffset_)) return;
  video_ = audio_ = 0;
  bytesPut_ = 0;
  // Set before the threads start, since MainLoop takes 1 to mean that reading still goes on and
  // waits for a full ring.
  readState_ = 1;
  // Sampled once for the whole movie. HandleShown then calls the hook for the frames shown, so it
  // must stay installed while the movie plays.
  lockstep_ = GetMovieShownHook() != nullptr;
  threads::ClearEventFlag(controlFlag_, 0);
  threads::ClearEventFlag(waitFlag_, 0);
  if (sound_) threads::StartThread(soundThread_, this);
  threads::StartThread(dispThread_, this);
  threads::StartThread(readThread_, this);
  g_stats.loopResult = MainLoop();
  if (g_stats.loopResult == 1) mpeg_->FlushAll();
  // The threads end here whatever ended the loop (TRIANGLE's queue is
  // dropped, so it does not wait for pictures): the game thread drives a
  // virtual clock again before the process goes on.
  JoinThreads();
}

// Called at the end of Start and again from Term. The thread ids are -1 by then, so the second
// call has nothing left to wait for.
void CMPsmfPlayerImp::JoinThreads() {
  threads::SetEventFlag(controlFlag_, kEndAll);
  if (g_stats.loopResult != 0) dropQueue_ = true;
  while (dispThread_ >= 0 && !(Control() & kDisplayEnded)) {
    // Frames shown during the wait still have to be counted as handled, so this wait polls with a
    // short limit instead of blocking.
    HandleShown();
    threads::WaitSema(idleSema_, 1, 1000);
  }
  dropQueue_ = true;
  hostaudio::Interrupt(0);
  for (threads::ThreadId* t : {&soundThread_, &dispThread_, &readThread_}) {
    if (*t >= 0) threads::WaitThreadEnd(*t);
    *t = -1;
  }
  if (hosttime::GetClockMode() == hosttime::ClockMode::kFree) hosttime::SetClockDriver();
}

int CMPsmfPlayerImp::DisplayQueued() {
  // Only CommitPicture, on the decoding thread, raises the count. A free slot seen by that thread
  // therefore stays free until it fills the slot itself.
  threads::WaitSema(dispLock_);
  const int n = dispCount_;
  threads::SignalSema(dispLock_);
  return n;
}

int CMPsmfPlayerImp::SoundQueued() {
  if (!sound_) return 0;
  threads::WaitSema(soundLock_);
  const int n = soundCount_;
  threads::SignalSema(soundLock_);
  return n;
}

int32_t CMPsmfPlayerImp::HandleShown() {
  int32_t command = 0;
  // Catches up one frame at a time and stops at the first command. With 5 shown, 3 handled and R
  // pressed at the fourth, it returns 4 and leaves the fifth for the next call.
  while (handled_.load() < shown_.load()) {
    // The hook runs before the pad is read and is not called again once it has stopped the movie;
    // its stop counts as TRIANGLE's.
    if (lockstep_ && !hookStopped_ && GetMovieShownHook()()) {
      hookStopped_ = true;
      command = 2;
    }
    if (command == 0) command = PadCommand();
    // Set before handled_ rises, so that a display thread waiting for the count finds the drop
    // already in place.
    if (command == 1 || command == 2) dropQueue_ = true;
    ++handled_;
    threads::SignalSema(idleSema_);
    if (command) break;
  }
  return command;
}

int32_t CMPsmfPlayerImp::PadCommand() {
  CMPadMng* pads = GetPadMng();
  if (!pads) return 0;
  pads->Update();
  const CMPadState* pad = GetPadState(0);
  if (!pad) return 0;
  // When several buttons go down in one update, TRIANGLE wins, then START, L and R. Results 1 and
  // 2 end the movie, while 3 and 4 go to Command.
  const uint16_t p = pad->buttons.pressed;
  if (p & kPadTriangle) {
    state_ = 0xff;
    return 2;
  }
  if (p & kPadStart) {
    state_ = 1;
    return 1;
  }
  if (p & kPadL) return 3;
  if (p & kPadR) return 4;
  return 0;
}

void CMPsmfPlayerImp::Command(int32_t command) {
  if (command == 3 && audioSubs_.size() > 1) {
    // Wraps round: with two streams, 0 goes to 1 and 1 back to 0.
    audio_ = (audio_ + 1) % int32_t(audioSubs_.size());
    // Decoding starts again on the new stream.
    pcm_.clear();
    // Only samples not yet committed are dropped; buffers already queued still play. With pcm_
    // empty, the next unit in AudioStep sets this stamp anew.
    pcmStamp_ = -1;
    adpcm_ = {};
    atrac_.Reset();
    g_stats.audioStreams.push_back(audio_);
  } else if (command == 4 && videoIds_.size() > 1 && !switchPending_) {
    const int32_t next = (video_ + 1) % int32_t(videoIds_.size());
    // The next entry point of the new stream after the picture decoded last.
    const mpeg::PsmfStream* s = nullptr;
    for (const mpeg::PsmfStream& st : header_.streams)
      if (st.kind == mpeg::StreamKind::kAvc && st.streamId == videoIds_[size_t(next)]) s = &st;
    if (!s) return;
    // The first entry later than the last decoded stamp is taken. With that stamp at 9000 and
    // entries at 3000, 12000 and 21000, the switch waits for 12000. VideoStep carries it out;
    // until then video_ keeps its value and further presses of R are ignored.
    for (uint32_t i = 0; i < s->entryCount; ++i) {
      const mpeg::PsmfEntry& e = header_.entries[s->firstEntry + i];
      if (int64_t(e.timeStamp) > lastVideoStamp_) {
        switchPending_ = true;
        switchTarget_ = next;
        switchStamp_ = e.timeStamp;
        return;
      }
    }
    std::fprintf(stderr, "fatal error : sInfo_getNextEPTimestamp() 0x%x\n", unsigned(mpeg::kErrNotYetAvailable));
  }
}

// Returns 0 when played to the end, 1 for START, 2 for TRIANGLE or the hook, and -1 on an error.
// Every return leaves kEndAll set, which JoinThreads sets again.
int32_t CMPsmfPlayerImp::MainLoop() {
  bool started = false, firstPass = true;
  for (;;) {
    power::Tick();
    // One snapshot serves the whole pass; a bit set in the meantime is seen on the next one.
    const uint32_t control = Control();
    if (!started) {
      const bool dispFull = DisplayQueued() >= kDisplayBuffers;
      const bool soundFull = !sound_ || SoundQueued() >= kSoundBuffers;
      // The available size counts free packets: 0 means a full ring, and kRingPackets, tested
      // further down, an empty one. The display is held back until the queues and the ring are
      // full, so playback begins with a reserve.
      const bool fed = readState_ != 1 || mpeg_->RingbufferAvailableSize() == 0;
      if ((dispFull && soundFull && fed) || (control & kEndRequested)) {
        g_stats.decodedAtStart = uint32_t(DisplayQueued());
        g_stats.soundAtStart = uint32_t(SoundQueued());
        g_stats.allReadAtStart = readState_ != 1;
        threads::SetEventFlag(controlFlag_, kStartDisplay);
        started = true;
      }
    } else {
      int32_t command = 0;
      // Acts like one press of L on the first pass after the start, so audio_ moves from 0 to 1 if
      // there is a second stream. Sound queued before the start still comes from stream 0.
      if (firstPass && VoiceLanguageFlag == 1) command = 3;
      if (firstPass) firstPass = false;
      if (command == 3) Command(3);
      command = HandleShown();
      if (command == 1 || command == 2) {
        mpeg_->FlushAll();
        threads::SetEventFlag(controlFlag_, kEndAll);
        return command;
      }
      if (command) Command(command);
      if (g_stats.audioStreamAtFirstPass < 0) g_stats.audioStreamAtFirstPass = audio_;
    }
    // All three are needed: the file may be fully read while packets still sit in the ring or
    // units wait to be decoded.
    if ((control & kAllRead) && mpeg_->RingbufferAvailableSize() == kRingPackets && mpeg_->QueuedAvcUnits() == 0) {
      EndOfData();
      return 0;
    }
    if (control & kReadError) {
      threads::SetEventFlag(controlFlag_, kEndAll);
      return -1;
    }
    int32_t error = 0;
    if (sound_ && !AudioStep(&error)) {
      threads::SetEventFlag(controlFlag_, kEndAll);
      return -1;
    }
    if (!VideoStep(&error)) {
      threads::SetEventFlag(controlFlag_, kEndAll);
      return -1;
    }
    if (!started) {
      threads::WaitSema(idleSema_, 1, 1000);
    } else {
      uint32_t seen = 0;
      // Only a pause: the flag bit ends it early and is cleared, and running into the limit is no
      // error. The loop looks at the queues again either way.
      threads::WaitEventFlag(waitFlag_, 2, threads::kWaitOr | threads::kWaitClear, &seen, 1000);
    }
    threads::CheckCallbacks();
  }
}

bool CMPsmfPlayerImp::AudioStep(int32_t* error) {
  for (;;) {
    // A full sound ring, or no unit ready for the current stream, is a normal end of the step and
    // gives true. Only a decoding error gives false.
    if (SoundQueued() >= kSoundBuffers) return true;
    // A buffer's worth decoded: it is committed with the stamp of its first sample.
    if (pcm_.size() >= 2 * kSoundFrames) {
      SoundBuffer& b = sounds_[soundWrite_];
      std::memcpy(b.samples, pcm_.data(), kSoundFrames * 4);
      pcm_.erase(pcm_.begin(), pcm_.begin() + 2 * kSoundFrames);
      b.stamp = pcmStamp_;
      // The samples left in pcm_ begin one buffer's length later.
      pcmStamp_ += kSoundTicks;
      soundWrite_ = (soundWrite_ + 1) % kSoundBuffers;
      // The count rises last, when samples and stamp are in place, so the sound thread cannot take
      // a half-filled buffer.
      threads::WaitSema(soundLock_);
      ++soundCount_;
      threads::SignalSema(soundLock_);
      continue;
    }
    // A unit of every audio stream; the current one's is decoded.
    for (size_t i = 0; i < audioSubs_.size(); ++i)
      if (!audioAvail_[i]) audioAvail_[i] = mpeg_->GetAudioAu(&audioAus_[i], audioSubs_[i]) == 0;
    if (!audioAvail_[size_t(audio_)]) return true;
    // Units of the other streams are thrown away along with the current one, so they do not pile
    // up and a later switch continues near the same point in the movie.
    for (size_t i = 0; i < audioSubs_.size(); ++i)
      if (int32_t(i) != audio_) audioAvail_[i] = false;
    mpeg::AccessUnit& au = audioAus_[size_t(audio_)];
    audioAvail_[size_t(audio_)] = false;
    // A negative pts means the unit carries no stamp; it is then placed one buffer's length after
    // the last unit.
    const int64_t stamp = au.pts >= 0 ? au.pts : lastAudioStamp_ + kSoundTicks;
    lastAudioStamp_ = stamp;
    // Leftover samples come first in the next buffer, so the unit's stamp is used only when there
    // are none.
    if (pcm_.empty()) pcmStamp_ = stamp;
    if (!audioAdpcm_[size_t(audio_)]) {
      const int32_t e = atrac_.Decode(au.bytes.data(), au.bytes.size(), &pcm_);
      if (e < 0) {
        std::fprintf(stderr, "fatal error : sceMpegAtracDecode() 0x%x\n", unsigned(e));
        *error = e;
        return false;
      }
      continue;
    }
    // Our ADPCM is mono: both sides the same.
    const size_t blocks = au.bytes.size() / kWfzAdpcmBlockBytes;
    mono_.resize(blocks * kWfzAdpcmBlockSamples);
    // The decoder's state carries over from one unit to the next, which is why Command clears it
    // when the stream changes.
    wfzAdpcmDecode(au.bytes.data(), blocks, mono_.data(), &adpcm_);
    for (int16_t v : mono_) pcm_.insert(pcm_.end(), {v, v});
  }
}

bool CMPsmfPlayerImp::CommitPicture() {
  Frame& f = frames_[dispWrite_];
  // A picture may come out later than the unit that was fed in, so VideoStep queues a stamp for
  // each unit and the oldest is taken here. With none queued, the last decoded stamp serves.
  f.stamp = stamps_.empty() ? lastVideoStamp_ : stamps_.front();
  if (!stamps_.empty()) stamps_.pop_front();
  dispWrite_ = (dispWrite_ + 1) % kDisplayBuffers;
  threads::WaitSema(dispLock_);
  ++dispCount_;
  threads::SignalSema(dispLock_);
  return true;
}

bool CMPsmfPlayerImp::VideoStep(int32_t*) {
  // With the queue full, frames_[dispWrite_] still holds a picture waiting to be shown, so nothing
  // may be decoded into it.
  if (DisplayQueued() >= kDisplayBuffers) return true;
  for (size_t i = 0; i < videoIds_.size(); ++i) {
    if (videoAvail_[i]) continue;
    // A unit that is not yet available is no error: the stream is asked again on the next pass.
    const int32_t e = mpeg_->GetAvcAu(&videoAus_[i], videoIds_[i]);
    if (e == 0) {
      videoAvail_[i] = true;
    } else if (e != mpeg::kErrNotYetAvailable) {
      std::fprintf(stderr, "fatal error : sceMpegGetAvcAu() 0x%x\n", unsigned(e));
      return false;
    }
  }
  size_t cur = size_t(video_);
  if (!videoAvail_[cur]) return true;
  // A pending switch takes effect at the new stream's entry point.
  if (switchPending_ && videoAvail_[size_t(switchTarget_)] && videoAus_[size_t(switchTarget_)].pts >= switchStamp_) {
    // Pictures still inside the decoder belong to the old stream. Their stamps go with them, or
    // the new pictures would take old stamps. Frames already queued are still shown.
    mpeg_->AvcFlush();
    stamps_.clear();
    video_ = switchTarget_;
    switchPending_ = false;
    g_stats.videoStreams.push_back(video_);
    g_stats.switchStamps.push_back(videoAus_[size_t(video_)].pts);
    cur = size_t(video_);
  }
  mpeg::AccessUnit au = std::move(videoAus_[cur]);
  // Other streams drop units up to the current time and keep later ones. At a pts of 9000, a unit
  // at 9000 goes while one at 12000 stays, so a pending switch finds its entry point waiting.
  for (size_t i = 0; i < videoIds_.size(); ++i)
    if (i == cur || videoAus_[i].pts <= au.pts) videoAvail_[i] = false;
  const int64_t stamp = au.pts >= 0 ? au.pts : lastVideoStamp_ + frameTicks_;
  lastVideoStamp_ = stamp;
  // Units that give no picture leave their stamp behind, so the list is bounded and loses its
  // oldest first.
  if (stamps_.size() >= kStampQueue) stamps_.pop_front();
  stamps_.push_back(stamp);
  bool picture = false;
  // Decoded straight into the next free frame. Without a picture the slot is not committed and the
  // next unit uses it again.
  const int32_t e = mpeg_->AvcDecode(au, frames_[dispWrite_].pixels, &picture);
  if (e < 0) {
    std::fprintf(stderr, "fatal error : sceMpegAvcDecode() 0x%x\n", unsigned(e));
    return false;
  }
  if (picture) CommitPicture();
  return true;
}

void CMPsmfPlayerImp::EndOfData() {
  // The last picture goes into the queue before the end is signalled: the
  // display ends once the end is set and nothing is queued.
  for (int guard = 0; guard < 1000000; ++guard) {
    // The decoder may still hold a picture, and it needs a free frame to be written to. Until one
    // is free, shown frames are handled so that the display can move on.
    if (DisplayQueued() < kDisplayBuffers) {
      bool picture = false;
      mpeg_->AvcDecodeStop(frames_[dispWrite_].pixels, &picture, videoIds_[size_t(video_)]);
      if (picture) CommitPicture();
      break;
    }
    HandleShown();
    threads::WaitSema(idleSema_, 1, 1000);
  }
  threads::SetEventFlag(controlFlag_, kEndRequested);
  // The display's last frames are handled as they are shown.
  while (!(Control() & kDisplayEnded)) {
    // The command is not needed here: a stop has already set dropQueue_, and MainLoop returns 0 in
    // either case.
    HandleShown();
    threads::WaitSema(idleSema_, 1, 1000);
  }
  threads::SetEventFlag(controlFlag_, kEndAll);
}

// ---- subtitles ----

void CMPsmfPlayerImp::DrawSubtitle(VtgPacket* packet) {
  // Moves by 2 a call because a movie frame lasts two display refreshes; the entries' times are
  // compared on the same scale.
  const int32_t counter = counter_ += 2;
  // Draws what the previous call left; an entry reached below shows from the next call on. A null
  // packet skips the drawing, but time still runs.
  if (window_ && visible_ && packet) {
    if (CMWindowMng* wm = GetWindowMng()) {
      wm->BeginDraw(packet);
      window_->Draw(packet);
      wm->EndDraw(packet);
    }
  }
  if (window_) window_->SetPosition(16, 204);
  int32_t language = LanguageSelectIndex;
  if (language < 0 || language >= kPsmfTextLanguages) language = 0;
  const std::vector<CMPsmfSubtitle>& table = subtitles_.table[kPsmfMovieRecord][language];
  // An entry acts 60 early: a time of 300 is due at the first counter above 240. Only one entry is
  // taken in a call, so two that are due together act on successive calls.
  if (entry_ < table.size() && counter > table[entry_].time - 60) {
    const CMPsmfSubtitle& s = table[entry_];
    std::printf("<<< %d %d %d >>>\n", int(counter), int(line_), int(s.kind));
    g_stats.subtitleActs.push_back({counter, line_, s.kind});
    // Kind 0 shows the next line of the group, 1 shows the window in voice mode, and any other
    // hides and clears it. Only kind 0 moves line_ on, so the others use up no text.
    if (s.kind == 0) {
      visible_ = true;
      if (window_) {
        window_->SetVisible(true);
        window_->SetVoiceMode(false);
        window_->SetNoVoiceWait(false);
        window_->SetTalk(uint32_t(group_), uint32_t(line_));
      }
      ++line_;
    } else if (s.kind == 1) {
      visible_ = true;
      if (window_) {
        window_->SetVisible(true);
        window_->SetVoiceMode(true);
        window_->SetNoVoiceWait(true);
      }
    } else {
      visible_ = false;
      if (window_) {
        window_->SetVisible(false);
        window_->Clear();
      }
    }
    ++entry_;
  }
  if (window_) window_->Update();
}

// ---- the end ----

void CMPsmfPlayerImp::Term(int32_t init) {
  // The result tells how far Init came: 0 is complete, 2 failed among the parts, 3 failed at the
  // ring or the file before any part, and 4 failed before either.
  if (init == 0) {
    JoinThreads();
    g_stats.termWaitedThreads = true;
  }
  if (init == 0 || init == 2) {
    // The lock is made just before the audio is opened, so it also tells whether Exit is due.
    if (soundLock_ >= 0) {
      hostaudio::Exit();
      threads::DeleteSema(soundLock_);
    }
    // The exchange leaves null behind, so no pointer to a freed buffer remains.
    for (SoundBuffer& b : sounds_) FreeBuffer(std::exchange(b.samples, nullptr));
    for (auto& o : out_) FreeBuffer(std::exchange(o, nullptr));
    // The display has to let go of the last frame before its pixels are freed.
    ShowMovieFrame(nullptr);
    for (Frame& f : frames_) FreeBuffer(std::exchange(f.pixels, nullptr));
    if (dispLock_ >= 0) threads::DeleteSema(dispLock_);
    if (idleSema_ >= 0) threads::DeleteSema(idleSema_);
    if (controlFlag_ >= 0) threads::DeleteEventFlag(controlFlag_);
    if (waitFlag_ >= 0) threads::DeleteEventFlag(waitFlag_);
    soundLock_ = dispLock_ = idleSema_ = controlFlag_ = waitFlag_ = -1;
    g_stats.termFreedParts = true;
    // The game thread drives a virtual clock again.
    if (hosttime::GetClockMode() == hosttime::ClockMode::kFree) hosttime::SetClockDriver();
  }
  if (init != 4) {
    // The ring's callback reads from this file, so it may be closed only after the threads have
    // ended.
    CloseMovieFile(&file_);
    ReleaseMovieFile(&file_);
    mpeg_.reset();
    headerBytes_.clear();
    headerBytes_.shrink_to_fit();
  }
}

CMPsmfPlayer::CMPsmfPlayer(VtgContext* context) : imp_(new CMPsmfPlayerImp(context)) {
  // Set before playback, which runs inside this constructor, so that GetCurrent finds the player
  // while the movie plays.
  g_current = this;
  g_stats = {};
  // The player owns the audio output while it plays.
  if (IsSoundMngCreated()) DestroySoundMng();
  imp_->CreateWindow();
  imp_->initResult_ = imp_->Init();
  g_stats.initResult = imp_->initResult_;
  imp_->Start(imp_->initResult_);
}

CMPsmfPlayer::~CMPsmfPlayer() {
  // Comes first because it ends the threads; the window may be deleted only when none of them can
  // still draw it.
  imp_->Term(imp_->initResult_);
  g_stats.threadsEnded = true;
  imp_->DeleteWindow();
  DestroySoundMng();
  delete imp_;
  // If another player has become current since, its pointer is left alone.
  if (g_current == this) g_current = nullptr;
}

void CMPsmfPlayer::DrawSubtitle(VtgPacket* packet) { imp_->DrawSubtitle(packet); }
int32_t CMPsmfPlayer::GetInitResult() const { return imp_->initResult_; }
CMPsmfPlayer* CMPsmfPlayer::GetCurrent() { return g_current; }
