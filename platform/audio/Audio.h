// The host audio service: the console's wave output as the sound library and
// the movie players use it. Channels take periods of 44.1 kHz 16-bit stereo
// frames through a two-period queue each; the sink mixes the channels with
// saturation and plays them through SDL2, writes them to a WAV file or
// discards them.
#pragma once

#include <cstdint>

namespace hostaudio {

inline constexpr uint32_t kSampleRate = 44100;
inline constexpr int kChannels = 8;
inline constexpr int kMaxVolume = 32768;

enum class Sink : uint8_t { kNone, kNull, kWav, kSdl };
enum class Pacing : uint8_t {
  kVblank,   // 44,100 frames per 59.94 vblanks of the clock (real or virtual)
  kOffline,  // as kVblank, but a channel in use is waited for rather than run dry
};

// Opens the output. kSdl without an audio device opens the null sink and says
// so in one line on standard error; kWav fails when the file cannot be made.
// An open sink is closed first.
bool Open(Sink sink, const char* wavPath = nullptr, Pacing pacing = Pacing::kVblank);
// Plays what the clock owes, finishes the WAV file and stops the sink.
void Close();
Sink Current();
// True while an offline sink is open: writers wait for their data rather
// than fill in silence, since nothing plays in real time.
bool IsOffline();

// The wave library. Init opens the null sink when none is open; Init and
// Exit may follow each other any number of times (the library and the movie
// players own the output in turn). Exit ends every channel.
int Init();
void Exit();
// A channel's period: 512, 1024 or 2048 frames; < 0 for anything else.
int SetChannel(int channel, uint32_t frames);
// Queues one period at volume 0..32768 a side and returns once it fits in
// the channel's queue (two periods). A null `frames` ends the channel.
// 0, or < 0 for a channel not set up or an output that was interrupted.
int Output(int channel, int left, int right, const int16_t* frames);
// True when the channel has nothing queued.
bool IsIdle(int channel);
// A writer blocked on the channel returns < 0 at once (for ending threads
// on a clock that does not move).
void Interrupt(int channel);

struct Stats {
  uint64_t frames;                   // mixed since Open
  uint64_t underruns;                // times a channel in use had too little queued
  uint64_t periods[kChannels];       // periods queued on each channel
  uint32_t periodFrames[kChannels];  // 0 for a channel not set up
};
Stats GetStats();
// Waits up to `hostUs` for the sink to have mixed `frames` since Open.
bool WaitFrames(uint64_t frames, uint32_t hostUs);
// Waits up to `hostUs` for the sink to have mixed all that the clock owes
// now; an offline sink mixes only what the writers gave it, so there it is
// the writers that have kept up. True at once without a paced sink.
bool WaitCaughtUp(uint32_t hostUs);
// Frames the clock owes after `vblanks` vblanks.
uint64_t FramesForVblanks(uint64_t vblanks);

}  // namespace hostaudio
