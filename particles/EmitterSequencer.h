// The emitter's command program: up to 5 tracks of up to 12 timed commands
// that every particle of the emitter runs on itself, the tracks side by side.
// The program (command numbers and their 32-byte records) is recorded once
// from the keys and only read afterwards; the running state (command index,
// frame counter and pending flags per track) lives in each particle, so one
// program serves every particle of the emitter.
#pragma once

#include <cstdint>
#include <string>

class CTParticle;
class CTEffectEmitter;

// The command numbers, in the order of the execute table.
enum CTEmitterCommand : uint8_t {
  EC_HoldTexture,
  EC_RandomTexture,
  EC_ScaleTo,
  EC_ScaleGrow,
  EC_ScaleTo2,
  EC_RandomUniformScale,
  EC_RandomScale2,
  EC_RotateBy,
  EC_Spin,
  EC_RotateRandom,
  EC_SpinAccel,
  EC_FlipUv,
  EC_RandomFlipUv,
  EC_HoldUv,
  EC_ScrollUv,
  EC_PlaceAtEmitter,
  EC_Drift,
  EC_HoldVelocity,
  EC_ScaleVelocity,
  EC_MulVelocity,
  EC_RandomSpeed,
  EC_Move,
  EC_Accelerate,
  EC_SetRise,
  EC_SetVelocityFactor,
  EC_TurnTo,
  EC_TurnToReference,
  EC_Nop,
  EC_Steer,
  EC_ColorTo,
  EC_ColorShift,
  EC_ChannelTo,
  EC_RandomColor,
  EC_RandomBlend,
  EC_RandomLife,
  EC_RandomKill,
  EC_DistanceFade,
  EC_SpiralOut,
  EC_CircleIn,
  EC_Orbit,
  EC_Wave,
  EC_Wait,
  EC_Kill,
  EC_Unused43,
  EC_LoopStart,
  EC_LoopEnd,
  EC_RepeatMark,
  EC_Repeat,
  EC_SpawnEffect,
  EC_PlaySound,
  EC_StopSound,
  EC_Strike,
  EC_Count
};

const char* EmitterCommandName(uint8_t command);

// A command record: 32 bytes laid out per command, read and written through
// these helpers (no alignment assumed).
struct CTCommandRecord {
  uint8_t bytes[32]{};
  float F(int32_t at) const;
  uint16_t U16(int32_t at) const;
  uint8_t U8(int32_t at) const { return bytes[at]; }
  uint32_t U32(int32_t at) const;
  void SetF(int32_t at, float v);
  void SetU16(int32_t at, uint16_t v);
  void SetU8(int32_t at, uint8_t v) { bytes[at] = v; }
  void SetU32(int32_t at, uint32_t v);
};

class CTEmitterSequencer {
 public:
  static constexpr int32_t kTracks = 5;
  static constexpr int32_t kCommands = 12;
  static constexpr int32_t kSounds = 4;

  CTEmitterSequencer() = default;
  CTEmitterSequencer(const CTEmitterSequencer&) = delete;
  CTEmitterSequencer& operator=(const CTEmitterSequencer&) = delete;
  // Stops every sound command 49 started and still owns.
  virtual ~CTEmitterSequencer();
  // One frame of the program on the particle (its script update then
  // advances the frame counters).
  virtual void Update(CTParticle* particle);

  // Recording. Appends to the current track; false (and nothing recorded)
  // past the 12th command of a track or while recording a dropped track.
  bool Record(uint8_t command, const CTCommandRecord& record);
  // Opens the next track; false past the 5th: its commands are then dropped
  // until the program ends.
  bool NewTrack();

  // Gives a spawned particle its running state for tracks 0..lastTrack.
  void Attach(CTParticle* particle, uint16_t lastTrack);

  int32_t TrackLength(int32_t track) const { return track >= 0 && track < kTracks ? counts_[track] : 0; }
  uint8_t CommandAt(int32_t track, int32_t index) const { return commands_[track][index]; }
  const CTCommandRecord& RecordAt(int32_t track, int32_t index) const { return records_[track][index]; }
  int32_t CurrentTrack() const { return currentTrack_; }
  bool DroppingTrack() const { return droppingTrack_ != 0; }
  // "NAME DURATION ARG..." of a recorded command, durations in frames and
  // angles in radians as recorded.
  std::string Describe(int32_t track, int32_t index) const;

  int32_t SoundCount() const { return soundCount_; }
  int32_t SharedCounter() const { return shared_; }

 private:
  // One command's execute: clears its pending flag when it finishes.
  void Execute(uint8_t command, const CTCommandRecord& r, CTParticle* p, CTEffectEmitter* e, int32_t t,
               int32_t i);
  void PlaySound(const CTCommandRecord& r, CTEffectEmitter* e);
  void StopSound(const CTCommandRecord& r);
  void Strike(const CTCommandRecord& r, CTParticle* p, CTEffectEmitter* e, int32_t t, int32_t i);

  uint8_t currentTrack_ = 0;
  uint8_t currentCommand_ = 0;
  uint8_t droppingTrack_ = 0;
  uint8_t counts_[kTracks]{};
  uint8_t commands_[kTracks][kCommands]{};
  CTCommandRecord records_[kTracks][kCommands];
  int32_t soundHandles_[kSounds]{};
  uint32_t soundIds_[kSounds]{};
  int32_t soundCount_ = 0;
  int32_t shared_ = 0;
};
