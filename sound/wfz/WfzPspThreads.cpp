// The back end's threads: the synthesiser thread takes each committed batch
// of voice changes, renders a block and fills the output ring; the PCM
// threads move periods from the ring to the host audio service.
#include <algorithm>
#include <cstring>

#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPspAt3.h"
#include "sound/wfz/WfzPspLocal.h"

namespace {

constexpr char kWfzUnit[] = "WfzPspThreads.cpp";
constexpr uint32_t kRetryUs = 10000;
// A paced thread looks at its running flag at least this often, so it ends
// on a clock that nobody moves.
constexpr uint32_t kVblankSliceUs = 100000;

constexpr uint32_t kShortWaitUs = 2000;
constexpr int kOfflineTries = 500;  // of kRetryUs each
constexpr uint32_t kStartWaitUs = 1000000;

bool RingHolds(WfzPspState& s, uint32_t bytes) {
  threads::WaitSema(s.bufSema);
  const bool enough = s.filled >= bytes;
  threads::SignalSema(s.bufSema);
  return enough;
}

void ApplyEffect(WfzSasCore& core, const WfzPspEffect& e) {
  core.SetEffectType(e.type);
  core.SetEffectSwitches(e.dry != 0, e.wet != 0);
  core.SetEffectVolume(e.left, e.right);
  core.SetEffectParam(e.delay, e.feedback);
}

// Step a: under the attribute semaphore, every latched change in the fixed
// order envelope, levels, pitch, key; then the batch is taken.
void TakeBatch(WfzPspState& s) {
  WfzSasCore& core = *s.core;
  threads::WaitSema(s.attrSema);
  for (int32_t v = 0; v < s.voiceCount; ++v) {
    WfzSasVoice& x = s.voices[v];
    const int32_t* w = x.latched;
    const uint32_t mask = static_cast<uint32_t>(w[kWfzSasMask]);
    if (!mask) continue;
    x.latched[kWfzSasMask] = 0;
    if (mask & (1u << kWfzSasEnv1 | 1u << kWfzSasEnv2)) {
      const bool def = w[kWfzSasEnv1] == 0 && w[kWfzSasEnv2] == 0;
      core.SetEnvelope(v, def ? kWfzSasDefaultEnvelope1 : static_cast<uint16_t>(w[kWfzSasEnv1]),
                       def ? kWfzSasDefaultEnvelope2 : static_cast<uint16_t>(w[kWfzSasEnv2]));
    }
    if (mask & (0xFu << kWfzSasLeft))
      core.SetLevels(v, w[kWfzSasLeft], w[kWfzSasRight], w[kWfzSasEffectLeft], w[kWfzSasEffectRight]);
    if (mask & (1u << kWfzSasPitch)) core.SetPitch(v, w[kWfzSasPitch]);
    if (mask & (1u << kWfzSasKey)) {
      const bool keyed = x.keyed.load(std::memory_order_relaxed);
      switch (w[kWfzSasKey]) {
        case kWfzSasKeyOnAdpcm:
          if (keyed) core.KeyOff(v);
          core.SetAdpcm(v, static_cast<uint32_t>(w[kWfzSasAddr]), static_cast<uint32_t>(w[kWfzSasSize]), 1);
          core.KeyOn(v);
          x.keyed = 1;
          break;
        case kWfzSasKeyOnNoise:
          if (keyed) core.KeyOff(v);
          core.SetNoise(v, std::clamp(w[kWfzSasNoise], 0, 63));
          core.KeyOn(v);
          x.keyed = 1;
          break;
        case kWfzSasKeyOff:
          core.KeyOff(v);
          break;
        case kWfzSasStop:
          // The short release ends inside the next block, whose end flag
          // clears keyed: until then the voice still reads its data, and a
          // bank must not be let go under it.
          core.SetEnvelope(v, kWfzSasDefaultEnvelope1, kWfzSasDefaultEnvelope2);
          core.KeyOff(v);
          break;
        default:
          break;
      }
    }
  }
  if (s.effectDirty) {
    ApplyEffect(core, s.effect);
    s.effectDirty = false;
  }
  s.taken = s.current.load();
  s.current++;
  threads::SignalSema(s.attrSema);
}

int SasThreadMain(void*) {
  threads::SetHostThreadFloatMode();
  WfzPspState& s = wfzPspState();
  int16_t block[2 * kWfzSasGrain];
  while (s.sasRunning) {
    threads::WaitSema(s.bufSema);
    const uint32_t room = kWfzSasRingBytes - s.filled;
    threads::SignalSema(s.bufSema);
    if (room < kWfzSasBlockBytes) {
      threads::WaitSema(s.roomSema, 1, kRetryUs);
      continue;
    }
    TakeBatch(s);
    s.core->Render(block);
    // Only this thread moves the write position.
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    const uint32_t first = std::min(kWfzSasBlockBytes, kWfzSasRingBytes - s.writePos);
    std::memcpy(s.ring + s.writePos, bytes, first);
    std::memcpy(s.ring, bytes + first, kWfzSasBlockBytes - first);
    s.writePos = (s.writePos + kWfzSasBlockBytes) % kWfzSasRingBytes;
    threads::WaitSema(s.bufSema);
    s.filled += kWfzSasBlockBytes;
    threads::SignalSema(s.bufSema);
    threads::SignalSema(s.fillSema);
    const uint32_t ended = s.core->EndFlags();
    for (int32_t v = 0; v < s.voiceCount; ++v) {
      if (ended & (1u << v)) s.voices[v].keyed = 0;
      s.voices[v].height.store(s.core->EnvelopeHeight(v), std::memory_order_relaxed);
    }
  }
  // The host does not measure stack use: all of it counts as free.
  WFZ_INFO("SAS free stack (%d/%d)\n", s.config.sasStack, s.config.sasStack);
  return 0;
}

int PcmThreadMain(void* arg) {
  threads::SetHostThreadFloatMode();
  WfzPspState& s = wfzPspState();
  const WfzPcmThread& t = *static_cast<const WfzPcmThread*>(arg);
  hostaudio::SetChannel(t.channel, t.frames);
  threads::SignalSema(s.startSema);
  static const int16_t kSilence[2 * 2048] = {};
  int16_t buffers[2][2 * 1024];
  int turn = 0;
  const uint32_t bytes = t.frames * 4;
  while (s.running) {
    if (t.paced) {
      if (!hosttime::WaitVblankFor(kVblankSliceUs, &s.running)) continue;
      hosttime::DelayThread(static_cast<uint32_t>(std::max(0, t.delay)));
      if (!s.running) break;
    }
    bool filled = false;
    int16_t* buf = buffers[turn];
    if ((t.mode == 0 || t.mode == 1) && s.sasRunning) {
      bool enough = RingHolds(s, bytes);
      // Rendering offline, a late synthesiser is waited for, never covered
      // with silence; in real time an unpaced thread gives it a moment.
      const bool offline = hostaudio::IsOffline();
      for (int tries = 0; !enough && s.running && (offline ? tries < kOfflineTries : tries < 1 && !t.paced); ++tries) {
        threads::WaitSema(s.fillSema, 1, offline ? kRetryUs : kShortWaitUs);
        enough = RingHolds(s, bytes);
      }
      if (enough) {
        // Only this thread moves the read position.
        auto* out = reinterpret_cast<uint8_t*>(buf);
        const uint32_t first = std::min(bytes, kWfzSasRingBytes - s.readPos);
        std::memcpy(out, s.ring + s.readPos, first);
        std::memcpy(out + first, s.ring, bytes - first);
        s.readPos = (s.readPos + bytes) % kWfzSasRingBytes;
        threads::WaitSema(s.bufSema);
        s.filled -= bytes;
        threads::SignalSema(s.bufSema);
        threads::SignalSema(s.roomSema);
        filled = true;
      }
    }
    if (t.mode == 0 || t.mode == 2) filled = !wfzPspAt3Mix(buf, t.frames, !filled);
    if (hostaudio::Output(t.channel, hostaudio::kMaxVolume, hostaudio::kMaxVolume, filled ? buf : kSilence) < 0 &&
        s.running) {
      threads::WaitPoint();
      threads::SleepForCallbacks(kRetryUs);
    }
    turn ^= 1;
  }
  hostaudio::Output(t.channel, 0, 0, nullptr);
  WFZ_INFO("PCM free stack (%d/%d)\n", static_cast<int>(t.stack), static_cast<int>(t.stack));
  return 0;
}

bool StartOne(WfzPcmThread& t) {
  t.id = threads::CreateThread("wfz-pcm-th", PcmThreadMain, t.priority, t.stack);
  if (t.id < 1) {
    WFZ_ERROR("failed to create PCM thread\n");
    t.id = 0;
    return false;
  }
  if (threads::StartThread(t.id, &t) < 0) {
    WFZ_ERROR("failed to start PCM thread\n");
    t.id = 0;
    return false;
  }
  return true;
}

}  // namespace

int wfzPspStartSas() {
  WfzPspState& s = wfzPspState();
  s.sasRunning = true;
  s.sasThread = threads::CreateThread("wfz-psp-sas-th", SasThreadMain, s.config.sasPriority,
                                      static_cast<uint32_t>(std::max(0, s.config.sasStack)));
  if (s.sasThread < 1 || threads::StartThread(s.sasThread, nullptr) < 0) {
    WFZ_ERROR("failed to create SAS thread\n");
    s.sasThread = 0;
    s.sasRunning = false;
    return 0;
  }
  return 1;
}

int wfzPspStartThreads() {
  WfzPspState& s = wfzPspState();
  const WfzPspConfig& c = s.config;
  const uint32_t stack = static_cast<uint32_t>(std::max(0, c.pcmStack));
  if (c.pcmDual == 1) {
    s.pcm[0] = WfzPcmThread{1, c.pcmPriority, 0, 512, c.pcmChannel0, false, 0, stack};
    s.pcm[1] = WfzPcmThread{2, c.pcmPriority, 0, 1024, c.pcmChannel1, true, c.pcmDelay, stack};
    s.pcmCount = 2;
  } else {
    s.pcm[0] = WfzPcmThread{0, c.pcmPriority, 0, 1024, c.pcmChannel0, true, c.pcmDelay, stack};
    s.pcmCount = 1;
  }
  // Each thread's channel is set up before the start-up returns, so an
  // offline sink knows from the first frame whom to wait for.
  s.startSema = threads::CreateSema("wfz-psp-pcm-start", 0, 2);
  for (int i = 0; i < s.pcmCount; ++i)
    if (StartOne(s.pcm[i])) threads::WaitSema(s.startSema, 1, kStartWaitUs);
  threads::DeleteSema(s.startSema);
  s.startSema = 0;
  return 1;
}

void wfzPspStopThreads() {
  WfzPspState& s = wfzPspState();
  s.running = false;
  hosttime::WakeVblankWaiters();
  // A suspended thread must still see its flag: the gates open, and a write
  // waiting on a sink that does not move lets go.
  for (int i = 0; i < s.pcmCount; ++i) {
    if (s.pcm[i].id < 1) continue;
    threads::ResumeThread(s.pcm[i].id);
    hostaudio::Interrupt(s.pcm[i].channel);
    threads::WaitThreadEnd(s.pcm[i].id);
    s.pcm[i].id = 0;
  }
  s.pcmCount = 0;
  if (s.sasThread > 0) {
    s.sasRunning = false;
    threads::ResumeThread(s.sasThread);
    threads::SignalSema(s.roomSema);
    threads::WaitThreadEnd(s.sasThread);
    s.sasThread = 0;
  }
}
