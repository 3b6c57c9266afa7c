// The PSMF player's threads: the display keeps the pictures in step with the
// sound, the sound thread writes the decoded buffers out, the reader feeds
// the ring from the file.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/CMDisplayMng.h"
#include "movie/CMPsmfPlayer_local.h"
#include "platform/GuestMemory.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "platform/ge/GeUtil.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"

using namespace psmfplayer;

void CMPsmfPlayerImp::WaitVblank() {
  KeepPaceWithSound();
  hosttime::WaitVblankFor(kWaitUs);
  threads::SetEventFlag(waitFlag_, 3);
}

// Rendering offline on a virtual clock, nothing plays in real time: the
// clock moves on once the sink has had the sound it owes, or a sound thread
// the host runs late would lose the movie's sound to the pictures racing
// ahead. Only while the sound thread has buffers to write: a late decoder
// holds the pictures back as well.
void CMPsmfPlayerImp::KeepPaceWithSound() {
  if (!sound_ || !soundReleased_ || hosttime::GetClockMode() != hosttime::ClockMode::kFree || !hostaudio::IsOffline())
    return;
  for (int i = 0; i < kPaceTries && !dropQueue_ && SoundQueued() > 0 && !hostaudio::WaitCaughtUp(kPaceUs); ++i) {
  }
}

void CMPsmfPlayerImp::ShowFrame(const Frame& f) {
  // The subtitle pass draws over the picture in video memory when the window
  // shows; otherwise the picture goes out as it is.
  if (!visible_ || !context_ || !window_) {
    DrawSubtitle(nullptr);
    ShowMovieFrame(f.pixels);
    return;
  }
  // The engine's draw buffer: the one of the pair not on display.
  const uint32_t draw = GeuDisplayBufferOffset() == 0 ? kDisplayBufferSize : 0;
  uint8_t* vram = guest::VramBase() ? static_cast<uint8_t*>(guest::VramBase()) + draw : nullptr;
  if (!vram) {
    ShowMovieFrame(f.pixels);
    return;
  }
  std::memcpy(vram, f.pixels, kDisplayBufferSize);
  VtgContext__BeginFrame(context_);
  VtgPacket* packet = VtgPacket__Create(context_, 0.0f);
  if (packet) {
    if (CMDisplayMng* display = GetDisplayMng())
      VtgPacket__SetCamera(packet, VtgCamera__Create(context_, &display->viewSettings, &display->viewMatrix));
    DrawSubtitle(packet);
  }
  VtgContext__EndFrame(context_);
  GeuStart(kGeuDirect, subtitleList_);
  GeuScissor(0, 0, 480, 272);
  if (guest::GuestAddr list = VtgContext__GetFrameList(context_)) GeuCallList(guest::FromGuest<uint32_t>(list));
  GeuFinish();
  GeuSync();
  ShowMovieFrame(vram);
}

int CMPsmfPlayerImp::DisplayMain() {
  if (hosttime::GetClockMode() == hosttime::ClockMode::kFree) hosttime::SetClockDriver();
  uint32_t seen = 0;
  while (threads::WaitEventFlag(controlFlag_, kStartDisplay | kEndRequested, threads::kWaitOr, &seen, kWaitUs) < 0) {
  }
  counter_ = 0;
  ShowMovieFrame(nullptr);
  int32_t mode = kPsmfShow;
  for (;;) {
    const uint32_t control = Control();
    if (dropQueue_) {
      threads::WaitSema(dispLock_);
      dispCount_ = 0;
      threads::SignalSema(dispLock_);
    }
    const int queued = DisplayQueued();
    if (control & kEndRequested) {
      mode = kEndAll;
      if (queued == 0) {
        std::printf("frame count = %d\n", int(g_stats.framesShown));
        std::printf("frame loss  = %d\n", int(g_stats.framesLost));
        threads::SetEventFlag(controlFlag_, kDisplayEnded);
        return 0;
      }
    } else {
      mode = kPsmfShow;
      if (sound_ && queued > 0 && soundStarted_) {
        // The sound's stamp is the sample played now, by the vertical blanks
        // since the sound began: the host's output queues deeper than the
        // console's and mixes in bursts, so the next buffer's stamp would run
        // ahead by a varying amount.
        const uint64_t frames = hostaudio::FramesForVblanks(hosttime::GetVcount() - soundStartVcount_);
        const int64_t heard = soundStartStamp_ + int64_t(frames * mpeg::kTicksPerSecond / 44100) + g_audioShift;
        mode = PsmfSyncMode(heard, frames_[dispRead_].stamp, frameTicks_);
      }
    }
    if (queued == 0) {
      ++g_stats.framesLost;
      // A virtual clock runs only while frames come, or it would race ahead.
      if (hosttime::GetClockMode() == hosttime::ClockMode::kFree) {
        threads::WaitSema(idleSema_, 1, 1000);
        continue;
      }
    } else if (mode == kPsmfHold) {
      ++g_stats.framesHeld;
    } else {
      if (mode == kPsmfShow || mode == kEndAll) {
        // The frame before must have been handled (pad, the start-up's hook).
        while (lockstep_ && handled_.load() < shown_.load() && !dropQueue_) threads::WaitSema(idleSema_, 1, 1000);
        if (!dropQueue_) {
          if (shown_.load() == 0) firstShownVcount_ = hosttime::GetVcount();
          ShowFrame(frames_[dispRead_]);
          WaitVblank();
          ++g_stats.framesShown;
          ++shown_;
        }
      } else {
        ++g_stats.framesDropped;
      }
      threads::WaitSema(dispLock_);
      if (dispCount_ > 0) --dispCount_;
      threads::SignalSema(dispLock_);
      dispRead_ = (dispRead_ + 1) % kDisplayBuffers;
    }
    threads::SetEventFlag(controlFlag_, kDisplayPass);
    soundReleased_ = true;
    WaitVblank();
  }
}

int CMPsmfPlayerImp::SoundMain() {
  threads::SetHostThreadFloatMode();
  uint32_t seen = 0;
  while (threads::WaitEventFlag(controlFlag_, kDisplayPass | kEndRequested, threads::kWaitOr, &seen, kWaitUs) < 0) {
  }
  int toggle = 0;
  for (;;) {
    const uint32_t control = Control();
    const int queued = SoundQueued();
    if ((control & kEndRequested) && queued == 0) {
      for (int i = 0; i < 200 && !hostaudio::IsIdle(0); ++i) threads::WaitSema(idleSema_, 1, 1000);
      std::printf("sound count = %d\n", int(g_stats.soundWritten));
      std::printf("sound delay = %d\n", int(g_stats.soundDelays));
      threads::SetEventFlag(controlFlag_, kSoundEnded);
      return 0;
    }
    if (queued == 0) {
      ++g_stats.soundDelays;
      threads::WaitSema(idleSema_, 1, 1000);
      continue;
    }
    std::memcpy(out_[toggle], sounds_[soundRead_].samples, kSoundFrames * 4);
    if (!soundStarted_) {
      soundStartStamp_ = sounds_[soundRead_].stamp;
      // The sound begins with the first picture: it is written as soon as
      // that picture's display pass is done.
      soundStartVcount_ = firstShownVcount_.load();
      soundStarted_ = true;
    }
    if (hostaudio::Output(0, 0x8000, 0x8000, out_[toggle]) < 0 && (Control() & kEndRequested)) {
      // Interrupted at the end: the rest is dropped.
      threads::WaitSema(soundLock_);
      soundCount_ = 0;
      threads::SignalSema(soundLock_);
      continue;
    }
    ++g_stats.soundWritten;
    toggle ^= 1;
    soundRead_ = (soundRead_ + 1) % kSoundBuffers;
    threads::WaitSema(soundLock_);
    --soundCount_;
    threads::SignalSema(soundLock_);
  }
}

int CMPsmfPlayerImp::ReadMain() {
  for (;;) {
    if (Control() == kEndAll) {
      readState_ = 3;
      return 0;
    }
    if (readState_ == 1) {
      const int32_t free = mpeg_->RingbufferAvailableSize();
      if (free > 0) {
        const int32_t put = mpeg_->RingbufferPut(std::min<int32_t>(32, free));
        if (put < 0) {
          std::fprintf(stderr, "fatal error: sceMpegRingbufferPut 0x%x total = %d\n", unsigned(put),
                       int(bytesPut_ / mpeg::kPacketBytes));
          readState_ = 2;
          threads::SetEventFlag(controlFlag_, 0xc00);
        } else {
          bytesPut_ += uint64_t(put) * mpeg::kPacketBytes;
          // A file shorter than its header says ends where it ends.
          if (put == 0 || bytesPut_ >= streamSize_) {
            readState_ = 2;
            threads::SetEventFlag(controlFlag_, kAllRead);
          }
        }
      }
    }
    threads::WaitSema(idleSema_, 1, 100);
  }
}
