// Our software synthesiser: up to 32 voices of the library's ADPCM or of
// noise, each with a pitch, an envelope, dry and effect levels, mixed with a
// small reverb into 256-frame blocks of 16-bit stereo. One thread drives a
// core; nothing in it is locked.
#pragma once

#include <cstdint>
#include <memory>

inline constexpr int kWfzSasMaxVoices = 32;
inline constexpr int kWfzSasGrain = 256;  // frames a render
inline constexpr int32_t kWfzSasPitchMin = 1;
inline constexpr int32_t kWfzSasPitchMax = 16384;  // 4.12, 4096 = 44.1 kHz
inline constexpr int32_t kWfzSasEnvelopeMax = 0x7FFF;
inline constexpr uint16_t kWfzSasDefaultEnvelope1 = 0x80FF;
inline constexpr uint16_t kWfzSasDefaultEnvelope2 = 0x9FC3;
inline constexpr int kWfzSasReverbTypes = 9;  // 0 none, 1..8 rooms of growing size

class WfzSasCore {
 public:
  // 0 on success; < 0 for a count outside 1..32.
  int Init(int voices);
  int VoiceCount() const { return voices_; }

  // Voice set-up, kept until the next key on. Each returns 0, or < 0 for a
  // voice outside the core or a value out of range.
  // ADPCM at a guest address: with `loop` the blocks' flags loop and end the
  // voice; without, it plays `size` bytes. A range outside guest memory
  // never starts.
  int SetAdpcm(int v, uint32_t guestAddr, uint32_t size, int loop);
  int SetNoise(int v, int clock);      // 0..63: shift << 2 | step
  int SetPitch(int v, int32_t pitch);  // clamped to 1..16384
  // 4.12 signed: a negative level inverts the phase.
  int SetLevels(int v, int32_t left, int32_t right, int32_t effectLeft, int32_t effectRight);
  int SetEnvelope(int v, uint16_t word1, uint16_t word2);
  int KeyOn(int v);
  int KeyOff(int v);  // starts the release

  // Bit v: voice v has ended (its data, its release or a refused start).
  uint32_t EndFlags() const;
  int32_t EnvelopeHeight(int v) const;  // 0..0x7FFF

  int SetEffectType(int type);  // 0..8
  void SetEffectSwitches(bool dry, bool wet);
  void SetEffectVolume(int32_t left, int32_t right);     // 4.12
  void SetEffectParam(int32_t delay, int32_t feedback);  // 0..127 each

  // One block of kWfzSasGrain frames, interleaved, saturated.
  void Render(int16_t* out);

  WfzSasCore();
  ~WfzSasCore();
  WfzSasCore(const WfzSasCore&) = delete;
  WfzSasCore& operator=(const WfzSasCore&) = delete;

 private:
  struct Voice;
  struct Reverb;
  int voices_ = 0;
  std::unique_ptr<Voice[]> voice_;
  std::unique_ptr<Reverb> reverb_;
  bool dry_ = true, wet_ = false;
  int32_t effectLeft_ = 0, effectRight_ = 0;
};
