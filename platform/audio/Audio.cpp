// The channels, their queues, the mixer and the paced sinks (null, WAV).
#include "platform/audio/Audio.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/audio/AudioInternal.h"

namespace hostaudio {
namespace {

constexpr uint32_t kQueuePeriods = 2;
constexpr uint32_t kMixChunk = 1024;
// How long an offline sink waits for a channel in use before it plays
// silence: long, since any silence it fills in shifts all that follows.
constexpr auto kOfflineWait = std::chrono::milliseconds(3000);
// A paced sink looks at the clock at least this often (host microseconds).
constexpr uint32_t kPacerSliceUs = 20000;

struct Channel {
  uint32_t period = 0;           // 0: not set up
  std::vector<int16_t> queue;    // kQueuePeriods periods, stereo
  uint32_t head = 0, count = 0;  // frames
  bool open = false;             // set up and not ended
  bool written = false;          // has had data since it was set up
  bool interrupted = false;
  uint64_t periods = 0;
};

struct Service {
  std::mutex lock;
  std::condition_variable space;  // writers wait for room
  std::condition_variable data;   // an offline sink waits for frames
  std::condition_variable mixed;  // WaitFrames
  Channel channels[kChannels];
  Sink sink = Sink::kNone;
  Pacing pacing = Pacing::kVblank;
  uint64_t frames = 0;
  uint64_t underruns = 0;
  // Paced sinks: the vblanks seen since Open.
  uint64_t vblanks = 0;
  uint32_t lastVcount = 0;
  internal::WavWriter wav;
  std::thread pacer;
  std::atomic<bool> stop{false};
  std::mutex wavLock;  // the file, written outside the service lock
};

Service& S() {
  static Service* s = new Service;  // sink threads may outlive main
  return *s;
}

bool ValidChannel(int c) { return c >= 0 && c < kChannels; }

int16_t Sat(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Mixes n frames (n <= kMixChunk) under the lock.
void MixLocked(Service& s, int16_t* out, uint32_t n) {
  int32_t acc[2 * kMixChunk] = {};
  for (Channel& c : s.channels) {
    if (c.period == 0) continue;
    const uint32_t take = std::min(n, c.count);
    if (c.open && c.written && take < n) s.underruns++;
    const uint32_t cap = kQueuePeriods * c.period;
    // The queue is a ring: at most two runs, with no division per frame.
    const uint32_t first = std::min(take, cap - c.head);
    const int16_t* from = c.queue.data() + 2 * c.head;
    for (uint32_t i = 0; i < 2 * first; ++i) acc[i] += from[i];
    for (uint32_t i = 2 * first; i < 2 * take; ++i) acc[i] += c.queue[i - 2 * first];
    c.head = (c.head + take) % cap;
    c.count -= take;
  }
  for (uint32_t i = 0; i < 2 * n; ++i) out[i] = Sat(acc[i]);
  s.frames += n;
  s.space.notify_all();
  s.mixed.notify_all();
}

// An offline sink: waits (bounded) until every channel in use has frames
// queued, and takes no more than the shortest holds. A writer waits for a
// whole period of room, so the sink cannot wait for a whole chunk.
uint32_t WaitForData(Service& s, std::unique_lock<std::mutex>& g, uint32_t n) {
  auto shortest = [&] {
    uint32_t m = n;
    for (const Channel& c : s.channels)
      if (c.period && c.open) m = std::min(m, c.count);
    return m;
  };
  s.data.wait_for(g, kOfflineWait, [&] { return shortest() > 0; });
  const uint32_t m = shortest();
  return m ? m : n;
}

// Mixes what the clock owes into the sink.
void CatchUp(Service& s) {
  for (;;) {
    int16_t out[2 * kMixChunk];
    uint32_t n;
    {
      std::unique_lock<std::mutex> g(s.lock);
      const uint32_t v = hosttime::GetVcount();
      // A clock restarted at 0 counts on from there.
      s.vblanks += v >= s.lastVcount ? v - s.lastVcount : v;
      s.lastVcount = v;
      const uint64_t due = FramesForVblanks(s.vblanks);
      if (s.frames >= due) return;
      n = static_cast<uint32_t>(std::min<uint64_t>(due - s.frames, kMixChunk));
      if (s.pacing == Pacing::kOffline) n = WaitForData(s, g, n);
      MixLocked(s, out, n);
    }
    std::lock_guard<std::mutex> w(s.wavLock);
    s.wav.Write(out, n);
  }
}

void PacerMain(Service* s) {
  threads::SetHostThreadFloatMode();
  while (!s->stop.load()) {
    hosttime::WaitVblankFor(kPacerSliceUs);
    CatchUp(*s);
  }
}

void StopSink(Service& s) {
  if (s.pacer.joinable()) {
    s.stop = true;
    s.pacer.join();
    CatchUp(s);
  }
  if (s.sink == Sink::kSdl) internal::CloseSdl();
  {
    std::lock_guard<std::mutex> w(s.wavLock);
    s.wav.Finish();
  }
  std::lock_guard<std::mutex> g(s.lock);
  s.sink = Sink::kNone;
}

}  // namespace

uint64_t FramesForVblanks(uint64_t vblanks) { return vblanks * kSampleRate * 1001 / 60000; }

bool Open(Sink sink, const char* wavPath, Pacing pacing) {
  Service& s = S();
  Close();
  if (sink == Sink::kNone) return true;
  if (sink == Sink::kSdl) {
    std::string why;
    if (!internal::OpenSdl(&why)) {
      std::fprintf(stderr, "audio: no SDL2 audio device (%s); sound goes to the null sink\n", why.c_str());
      sink = Sink::kNull;
    }
  }
  if (sink == Sink::kWav) {
    std::lock_guard<std::mutex> w(s.wavLock);
    if (!wavPath || !s.wav.Open(wavPath)) {
      std::fprintf(stderr, "audio: cannot write the WAV file %s\n", wavPath ? wavPath : "(none)");
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.sink = sink;
    s.pacing = pacing;
    s.frames = s.underruns = 0;
    s.vblanks = 0;
    s.lastVcount = hosttime::GetVcount();
  }
  if (sink != Sink::kSdl) {
    s.stop = false;
    s.pacer = std::thread(PacerMain, &s);
  }
  return true;
}

void Close() { StopSink(S()); }

Sink Current() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().sink;
}

bool IsOffline() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().sink != Sink::kNone && S().pacing == Pacing::kOffline;
}

int Init() {
  if (Current() == Sink::kNone) Open(Sink::kNull);
  Service& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  for (Channel& c : s.channels) c = Channel{};
  return 0;
}

void Exit() {
  Service& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  for (Channel& c : s.channels) {
    c.open = false;
    c.interrupted = true;
  }
  s.space.notify_all();
  s.data.notify_all();
}

int SetChannel(int channel, uint32_t frames) {
  if (!ValidChannel(channel) || (frames != 512 && frames != 1024 && frames != 2048)) return -1;
  Service& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  Channel& c = s.channels[channel];
  c = Channel{};
  c.period = frames;
  c.open = true;
  c.queue.assign(2 * kQueuePeriods * frames, 0);
  return 0;
}

int Output(int channel, int left, int right, const int16_t* frames) {
  if (!ValidChannel(channel)) return -1;
  threads::WaitPoint();
  Service& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  Channel& c = s.channels[channel];
  if (c.period == 0 || c.interrupted) return -1;
  if (!frames) {
    c.open = false;
    s.data.notify_all();
    return 0;
  }
  c.written = true;
  const uint32_t cap = kQueuePeriods * c.period;
  s.space.wait(g, [&] { return c.interrupted || c.period == 0 || cap - c.count >= c.period; });
  if (c.interrupted || c.period == 0 || c.queue.size() != 2 * size_t{cap}) return -1;
  const int32_t vl = std::clamp(left, 0, kMaxVolume), vr = std::clamp(right, 0, kMaxVolume);
  uint32_t at = (c.head + c.count) % cap;
  for (uint32_t i = 0; i < c.period; ++i, at = at + 1 == cap ? 0 : at + 1) {
    c.queue[2 * at] = static_cast<int16_t>((frames[2 * i] * vl) >> 15);
    c.queue[2 * at + 1] = static_cast<int16_t>((frames[2 * i + 1] * vr) >> 15);
  }
  c.count += c.period;
  c.periods++;
  s.data.notify_all();
  return 0;
}

bool IsIdle(int channel) {
  if (!ValidChannel(channel)) return true;
  std::lock_guard<std::mutex> g(S().lock);
  return S().channels[channel].count == 0;
}

void Interrupt(int channel) {
  if (!ValidChannel(channel)) return;
  Service& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.channels[channel].interrupted = true;
  s.space.notify_all();
}

Stats GetStats() {
  Service& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  Stats st{};
  st.frames = s.frames;
  st.underruns = s.underruns;
  for (int i = 0; i < kChannels; ++i) {
    st.periods[i] = s.channels[i].periods;
    st.periodFrames[i] = s.channels[i].period;
  }
  return st;
}

bool WaitFrames(uint64_t frames, uint32_t hostUs) {
  Service& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  return s.mixed.wait_for(g, std::chrono::microseconds(hostUs), [&] { return s.frames >= frames; });
}

bool WaitCaughtUp(uint32_t hostUs) {
  Service& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  if (s.sink == Sink::kNone || s.sink == Sink::kSdl) return true;
  // As the pacer counts, without taking the vblanks from it.
  auto due = [&] {
    const uint32_t v = hosttime::GetVcount();
    return FramesForVblanks(s.vblanks + (v >= s.lastVcount ? v - s.lastVcount : v));
  };
  return s.mixed.wait_for(g, std::chrono::microseconds(hostUs), [&] { return s.frames >= due(); });
}

namespace internal {

void MixForDevice(int16_t* out, uint32_t frames) {
  Service& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  while (frames > 0) {
    const uint32_t n = std::min(frames, kMixChunk);
    MixLocked(s, out, n);
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace internal
}  // namespace hostaudio
