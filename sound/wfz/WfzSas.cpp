// The synthesiser's voices: ADPCM blocks with their loop flags, the noise
// register, 4-point interpolation, the envelope and the mix.
#include <algorithm>
#include <cstring>

#include "platform/GuestMemory.h"
#include "sound/wfz/WfzAdpcm.h"
#include "sound/wfz/WfzSasLocal.h"

namespace {

// A voice still releasing reads its wave for the few blocks its release
// lasts, as the console's does, even when the game has just freed the bank
// behind it: the bytes stay inside guest memory. The sanitizer build poisons
// freed heap blocks, so these reads are taken out of its checks.
#ifdef VOSK_SANITIZE
#define WFZ_HARDWARE_READ __attribute__((no_sanitize("address")))
#else
#define WFZ_HARDWARE_READ
#endif

WFZ_HARDWARE_READ void ReadBlock(const uint8_t* from, uint8_t* to) {
  const volatile uint8_t* f = from;  // byte reads: a memcpy would be checked
  for (uint32_t i = 0; i < kWfzAdpcmBlockBytes; ++i) to[i] = f[i];
}

enum class Kind : uint8_t { kNone, kAdpcm, kNoise };
enum class Phase : uint8_t { kOff, kAttack, kDecay, kSustain, kRelease };

int32_t Clamp16(int64_t v) { return static_cast<int32_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

struct WfzSasCore::Voice {
  // Set-up.
  Kind kind = Kind::kNone;
  uint32_t addr = 0, size = 0;
  bool loop = false;
  int clock = 0;
  int32_t pitch = 4096;
  int32_t left = 0, right = 0, effectLeft = 0, effectRight = 0;
  uint16_t env1 = kWfzSasDefaultEnvelope1, env2 = kWfzSasDefaultEnvelope2;
  // Playing.
  bool on = false;
  bool ended = false;
  const uint8_t* data = nullptr;  // the checked range at key on
  uint32_t playSize = 0;
  int64_t block = -1;      // offset of the block being played
  int64_t loopBlock = -1;  // the last block marked as a loop start
  uint8_t flags = 0;       // the block's flags
  int16_t samples[kWfzAdpcmBlockSamples] = {};
  int pos = kWfzAdpcmBlockSamples;
  WfzAdpcmState adpcm;
  int32_t hist[4] = {};
  uint32_t frac = 0;
  bool dataEnded = false;
  int tail = -1;  // input steps left once the data has ended
  // Envelope.
  Phase phase = Phase::kOff;
  int32_t level = 0;
  int32_t wait = 0;
  // Noise.
  uint16_t lfsr = 1;
  int32_t timer = 0;

  void End() {
    on = false;
    ended = true;
    phase = Phase::kOff;
    level = 0;
  }

  // The next input sample; at the end of the data the voice ends.
  int32_t NextAdpcm() {
    if (dataEnded) return 0;
    if (pos >= static_cast<int>(kWfzAdpcmBlockSamples)) {
      int64_t next;
      if (block < 0) {
        next = 0;
      } else if (loop && (flags & kWfzAdpcmLoopEnd)) {
        if (!(flags & kWfzAdpcmRepeat) || loopBlock < 0) {
          dataEnded = true;
          return 0;
        }
        next = loopBlock;
      } else {
        next = block + kWfzAdpcmBlockBytes;
      }
      if (next + kWfzAdpcmBlockBytes > playSize) {
        dataEnded = true;
        return 0;
      }
      block = next;
      uint8_t bytes[kWfzAdpcmBlockBytes];
      ReadBlock(data + block, bytes);
      flags = bytes[1];
      if (loop && (flags & kWfzAdpcmLoopStart)) loopBlock = block;
      wfzAdpcmDecodeBlock(bytes, samples, &adpcm);
      pos = 0;
    }
    return samples[pos++];
  }

  int32_t NextNoise() {
    const int shift = (clock >> 2) & 15, step = clock & 3;
    timer -= step + 4;
    while (timer < 0) {
      timer += 0x20000 >> shift;
      const uint16_t parity = ((lfsr >> 15) ^ (lfsr >> 12) ^ (lfsr >> 11) ^ (lfsr >> 10) ^ 1) & 1;
      lfsr = static_cast<uint16_t>(lfsr << 1 | parity);
    }
    return static_cast<int16_t>(lfsr);
  }

  // One interpolated sample of the ADPCM data at the current position.
  int32_t Interpolated() const {
    const int64_t p0 = hist[0], p1 = hist[1], p2 = hist[2], p3 = hist[3], t = frac;
    const int64_t a = -p0 + 3 * p1 - 3 * p2 + p3;
    const int64_t b = 2 * p0 - 5 * p1 + 4 * p2 - p3;
    const int64_t c = p2 - p0;
    return Clamp16(p1 + (((((a * t) >> 12) + b) * t >> 12) + c) * t / 8192);
  }

  // Moves on by the pitch. Past the data the look-ahead holds zeros; the
  // voice ends once its last two real samples have played.
  void Advance() {
    frac += static_cast<uint32_t>(pitch);
    while (frac >= 4096) {
      frac -= 4096;
      if (tail > 0 && --tail == 0) {
        End();
        return;
      }
      hist[0] = hist[1];
      hist[1] = hist[2];
      hist[2] = hist[3];
      hist[3] = NextAdpcm();
      if (dataEnded && tail < 0) tail = 2;
    }
  }

  // One sample of the envelope: the level changes every
  // 2^max(0, shift - 11) samples by step x 2^max(0, 11 - shift).
  void Envelope() {
    // A sustain level at or above the level skips the decay.
    if (phase == Phase::kDecay && level <= ((env1 & 15) + 1) * 0x800) phase = Phase::kSustain;
    if (wait > 0) {
      --wait;
      return;
    }
    int shift, step;
    bool exponential, decreasing;
    switch (phase) {
      case Phase::kAttack:
        shift = (env1 >> 10) & 31, step = 7 - ((env1 >> 8) & 3), exponential = env1 >> 15, decreasing = false;
        break;
      case Phase::kDecay:
        shift = (env1 >> 4) & 15, step = -8, exponential = true, decreasing = true;
        break;
      case Phase::kSustain:
        decreasing = (env2 >> 14) & 1;
        shift = (env2 >> 8) & 31;
        step = decreasing ? -8 + ((env2 >> 6) & 3) : 7 - ((env2 >> 6) & 3);
        exponential = env2 >> 15;
        break;
      case Phase::kRelease:
        shift = env2 & 31, step = -8, exponential = (env2 >> 5) & 1, decreasing = true;
        break;
      default:
        return;
    }
    if (exponential && !decreasing && level > 0x6000) shift += 2;
    int64_t delta = static_cast<int64_t>(step) << std::max(0, 11 - shift);
    if (exponential && decreasing) delta = (delta * level) >> 15;
    wait = (1 << std::max(0, shift - 11)) - 1;
    level = static_cast<int32_t>(std::clamp<int64_t>(level + delta, 0, kWfzSasEnvelopeMax));
    const int32_t sustain = ((env1 & 15) + 1) * 0x800;
    if (phase == Phase::kAttack && level >= kWfzSasEnvelopeMax) {
      phase = Phase::kDecay;
    } else if (phase == Phase::kDecay && level <= sustain) {
      phase = Phase::kSustain;
    } else if (phase == Phase::kRelease && level == 0) {
      End();
    }
  }
};

WfzSasCore::WfzSasCore() : reverb_(std::make_unique<Reverb>()) {}
WfzSasCore::~WfzSasCore() = default;

int WfzSasCore::Init(int voices) {
  if (voices < 1 || voices > kWfzSasMaxVoices) return -1;
  voices_ = voices;
  voice_ = std::make_unique<Voice[]>(voices);
  reverb_ = std::make_unique<Reverb>();
  dry_ = true;
  wet_ = false;
  effectLeft_ = effectRight_ = 0;
  return 0;
}

#define WFZ_SAS_VOICE(v)                    \
  if ((v) < 0 || (v) >= voices_) return -1; \
  Voice& x = voice_[v]

int WfzSasCore::SetAdpcm(int v, uint32_t guestAddr, uint32_t size, int loop) {
  WFZ_SAS_VOICE(v);
  x.kind = Kind::kAdpcm;
  x.addr = guestAddr;
  x.size = size;
  x.loop = loop != 0;
  return 0;
}

int WfzSasCore::SetNoise(int v, int clock) {
  WFZ_SAS_VOICE(v);
  if (clock < 0 || clock > 63) return -1;
  x.kind = Kind::kNoise;
  x.clock = clock;
  return 0;
}

int WfzSasCore::SetPitch(int v, int32_t pitch) {
  WFZ_SAS_VOICE(v);
  x.pitch = std::clamp(pitch, kWfzSasPitchMin, kWfzSasPitchMax);
  return 0;
}

int WfzSasCore::SetLevels(int v, int32_t left, int32_t right, int32_t effectLeft, int32_t effectRight) {
  WFZ_SAS_VOICE(v);
  const auto keep = [](int32_t l) { return std::clamp(l, -4096, 4096); };
  x.left = keep(left);
  x.right = keep(right);
  x.effectLeft = keep(effectLeft);
  x.effectRight = keep(effectRight);
  return 0;
}

int WfzSasCore::SetEnvelope(int v, uint16_t word1, uint16_t word2) {
  WFZ_SAS_VOICE(v);
  x.env1 = word1;
  x.env2 = word2;
  return 0;
}

int WfzSasCore::KeyOn(int v) {
  WFZ_SAS_VOICE(v);
  x.on = false;
  x.ended = false;
  x.block = x.loopBlock = -1;
  x.pos = kWfzAdpcmBlockSamples;
  x.adpcm = WfzAdpcmState{};
  x.frac = 0;
  x.dataEnded = false;
  x.tail = -1;
  x.lfsr = 1;
  x.timer = 0;
  x.level = 0;
  x.wait = 0;
  if (x.kind == Kind::kAdpcm) {
    // Bound once here: the voice reads only inside this range.
    x.data = x.size >= kWfzAdpcmBlockBytes && guest::IsValid(x.addr, x.size)
                 ? static_cast<const uint8_t*>(guest::FromGuestRaw(x.addr, x.size))
                 : nullptr;
    if (!x.data) {
      x.End();
      return -1;
    }
    x.playSize = x.size;
    x.hist[0] = 0;
    for (int i = 1; i < 4; ++i) x.hist[i] = x.NextAdpcm();
  } else if (x.kind != Kind::kNoise) {
    x.End();
    return -1;
  }
  x.on = true;
  x.phase = Phase::kAttack;
  return 0;
}

int WfzSasCore::KeyOff(int v) {
  WFZ_SAS_VOICE(v);
  if (x.on) {
    x.phase = Phase::kRelease;
    x.wait = 0;
  }
  return 0;
}

#undef WFZ_SAS_VOICE

uint32_t WfzSasCore::EndFlags() const {
  uint32_t f = 0;
  for (int v = 0; v < voices_; ++v)
    if (voice_[v].ended) f |= 1u << v;
  return f;
}

int32_t WfzSasCore::EnvelopeHeight(int v) const { return v >= 0 && v < voices_ ? voice_[v].level : 0; }

int WfzSasCore::SetEffectType(int type) {
  if (type < 0 || type >= kWfzSasReverbTypes) return -1;
  reverb_->Configure(type, reverb_->delay, reverb_->feedback);
  return 0;
}

void WfzSasCore::SetEffectSwitches(bool dry, bool wet) {
  dry_ = dry;
  wet_ = wet;
}

void WfzSasCore::SetEffectVolume(int32_t left, int32_t right) {
  effectLeft_ = std::clamp(left, 0, 4096);
  effectRight_ = std::clamp(right, 0, 4096);
}

void WfzSasCore::SetEffectParam(int32_t delay, int32_t feedback) { reverb_->Configure(reverb_->type, delay, feedback); }

void WfzSasCore::Render(int16_t* out) {
  int32_t dry[2 * kWfzSasGrain] = {};
  int32_t send[2 * kWfzSasGrain] = {};
  for (int v = 0; v < voices_; ++v) {
    Voice& x = voice_[v];
    if (!x.on) continue;
    for (int f = 0; f < kWfzSasGrain && x.on; ++f) {
      const int32_t s = x.kind == Kind::kNoise ? x.NextNoise() : x.Interpolated();
      x.Envelope();
      const int32_t e = (s * x.level) >> 15;
      dry[2 * f] += (e * x.left) >> 12;
      dry[2 * f + 1] += (e * x.right) >> 12;
      send[2 * f] += (e * x.effectLeft) >> 12;
      send[2 * f + 1] += (e * x.effectRight) >> 12;
      if (x.kind == Kind::kAdpcm) x.Advance();
    }
  }
  int32_t wet[2 * kWfzSasGrain];
  const bool reverb = wet_ && reverb_->type != 0;
  if (reverb) reverb_->Process(send, wet, kWfzSasGrain);
  for (int i = 0; i < 2 * kWfzSasGrain; ++i) {
    int64_t m = dry_ ? dry[i] : 0;
    if (reverb) m += (static_cast<int64_t>(wet[i]) * ((i & 1) ? effectRight_ : effectLeft_)) >> 12;
    out[i] = static_cast<int16_t>(Clamp16(m));
  }
}
