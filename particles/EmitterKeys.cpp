// The emitter's key decoder: each key of a record either sets an emitter
// field or records one command of the sequencer, after the unit conversions
// (durations in half frames halved, per-tick rates doubled, degrees made
// radians). The keys come from the disc: every limit of the program is
// checked here, the excess dropped and logged once per emitter.
#include <cmath>
#include <numbers>

#include "core/ByteOrder.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTEffectEmitter.h"
#include "particles/ParticleLog.h"

namespace {

// Used to turn degrees into radians and, for tags 75 to 77, to scale turn rates stored as
// multiples of pi.
constexpr float kPi = std::numbers::pi_v<float>;

float F(const uint8_t* d, int at) { return ReadLeFloat(d + at); }
uint16_t U16(const uint8_t* d, int at) { return ReadLe16(d + at); }
// A duration in half frames, halved and never below one frame.
uint16_t Half(const uint8_t* d, int at) {
  // A stored 7 becomes 3, and 0 or 1 becomes 1. The floor matters because the sequencer divides by
  // the duration when it works out per-frame steps.
  const uint16_t v = uint16_t(U16(d, at) >> 1);
  return v ? v : 1;
}
uint16_t AtLeast1(uint16_t v) { return v ? v : 1; }
float Deg(float v) { return v / 180.0f * kPi; }

const char* LimitText(uint32_t limit) {
  switch (limit) {
    case EML_TRACKS: return "more than 5 tracks: the extra tracks are dropped";
    case EML_COMMANDS: return "more than 12 commands in a track: the extra commands are dropped";
    case EML_SOUNDS: return "more than 4 kept sounds: the extra sounds are not started";
    case EML_CHANNEL: return "a colour channel above 3: the command is dropped";
    case EML_TEXTURE: return "a texture set outside the texture-name list: dropped";
    case EML_EFFECTKIND: return "an effect kind above 408: the command is dropped";
    case EML_SHAPE: return "shape bits outside 0 to 8: the shape is kept";
    default: return "a limit broken";
  }
}

}  // namespace

// Compares the set's place in the shared id range, after the effect base is added, with the number
// of names. Without a manager or a name table the fixed kTextureIds is the bound instead.
bool EmitterTextureSetFits(uint32_t textureSet) {
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const uint32_t ids = mng && mng->GetTextureNameTable() ? uint32_t(mng->GetNameCount())
                                                         : uint32_t(CMParticleMngImp::kTextureIds);
  return textureSet + uint32_t(kEffectTextureBase) < ids;
}

void CTEffectEmitter::NoteLimit(uint32_t limit) {
  // One bit per kind of limit, so a second breach of the same kind stays silent while a different
  // kind still gets its own line.
  if (limits_ & limit) return;
  limits_ |= limit;
  ParticleLog("emitter: %s", LimitText(limit));
}

void CTEffectEmitter::Record(uint8_t command, const CTCommandRecord& record) {
  // A dropped track's commands go with it (its log line is written).
  if (!m_cSequencer.Record(command, record) && !m_cSequencer.DroppingTrack()) NoteLimit(EML_COMMANDS);
}

void CTEffectEmitter::NewTrack() {
  // The count rises only when the sequencer accepts the track. After a refusal the sequencer
  // swallows the commands that follow, so they don't end up in the last accepted track.
  if (m_cSequencer.NewTrack()) {
    ++m_nTrackCount;
  } else {
    NoteLimit(EML_TRACKS);
  }
}

// Repacks one key into a command record. The offsets written here must agree with those Execute
// reads and with the argument strings in kInfo; change all three together. For tags without data,
// d holds stale bytes and must not be read.
void CTEffectEmitter::DecodeCommand(uint16_t tag, const uint8_t* d) {
  if (tag < 27 || tag > 96) return;
  CTCommandRecord r;
  // Vector fields at +0: each component as stored, or doubled.
  auto vec = [&](float k) {
    for (int i = 0; i < 4; ++i) r.SetF(4 * i, F(d, 4 * i) * k);
  };
  // A vector and then, at +16, a duration in half frames.
  auto vecFor = [&](uint8_t command) {
    vec(1.0f), r.SetU16(16, Half(d, 16));
    Record(command, r);
  };
  // A per-tick rate, doubled, and then its count of ticks as stored.
  auto rateFor = [&](uint8_t command) {
    // The count is not passed through Half, because 0 has a meaning of its own here: the command
    // never finishes. Half would turn it into a single frame.
    vec(2.0f), r.SetU16(16, U16(d, 16));
    Record(command, r);
  };
  switch (tag) {
    case 27:
    case 28: {
      // Tags 27 and 28 change the emitter itself and return without recording, so they take no
      // command slot and no place in a track.
      m_vParticleOffset = {F(d, 0), F(d, 4), F(d, 8), 1.0f};
      m_cHeader.flags |= EMF_FACETARGET;
      if (tag == 28) m_vParticleTilt = {F(d, 12), F(d, 16), F(d, 20), 1.0f};
      return;
    }
    case 33:
      if (!EmitterTextureSetFits(U16(d, 2))) return NoteLimit(EML_TEXTURE);
      r.SetU16(0, Half(d, 0)), r.SetU16(2, U16(d, 2));
      return Record(EC_HoldTexture, r);
    case 34:
      // The sum is the top of the range that the random pick draws from, so the whole range is
      // checked and not just its first set.
      if (!EmitterTextureSetFits(uint32_t(U16(d, 2)) + U16(d, 4))) return NoteLimit(EML_TEXTURE);
      r.SetU16(0, Half(d, 0)), r.SetU16(2, U16(d, 2)), r.SetU16(4, U16(d, 4));
      return Record(EC_RandomTexture, r);
    case 35:
      return vecFor(EC_ScaleTo);
    case 36:
      return rateFor(EC_ScaleGrow);
    case 37:
      // The key supplies x and y alone; the z and w targets are fixed at 1, and its bytes 8 to 15
      // are not read.
      r.SetF(0, F(d, 0)), r.SetF(4, F(d, 4)), r.SetF(8, 1.0f), r.SetF(12, 1.0f), r.SetU16(16, Half(d, 16));
      return Record(EC_ScaleTo2, r);
    case 38:
    case 56:
      r.SetF(0, F(d, 0)), r.SetF(4, F(d, 4)), r.SetU16(8, Half(d, 8));
      return Record(tag == 38 ? EC_RandomUniformScale : EC_RandomSpeed, r);
    case 39:
      return vecFor(EC_RandomScale2);
    case 40:
    case 41:
      // Tag 40 has no axis field, so it records axis code 0, the x axis; tag 41 reads the code at
      // +6. Tags 42 to 47 pair up in the same way.
      r.SetF(0, Deg(F(d, 0))), r.SetU16(4, Half(d, 4)), r.SetU16(6, tag == 41 ? U16(d, 6) : 0);
      r.SetU8(8, d[8]);
      return Record(EC_RotateBy, r);
    case 42:
    case 43:
      // A rate per half frame is doubled before the conversion: 3 degrees become 6 degrees a
      // frame, about 0.105 radians. The count stays as stored, 0 meaning endless.
      r.SetF(0, Deg(F(d, 0) * 2.0f)), r.SetU16(4, U16(d, 4)), r.SetU16(6, tag == 43 ? U16(d, 6) : 0);
      return Record(EC_Spin, r);
    case 44:
    case 45:
      r.SetF(0, Deg(F(d, 0))), r.SetF(4, Deg(F(d, 4))), r.SetU16(8, Half(d, 8));
      r.SetU16(10, tag == 45 ? U16(d, 10) : 0), r.SetU8(12, d[12]);
      return Record(EC_RotateRandom, r);
    case 46:
    case 47: {
      const uint16_t dur = Half(d, 8);
      const float start = Deg(F(d, 0)), end = Deg(F(d, 4));
      // Stores the start rate and its change per frame, not the end rate. From 0 to 90 degrees
      // with a stored duration of 20, dur is 10 and the change 9 degrees, so the frames turn by 0,
      // 9, 18 and so on up to 81.
      r.SetF(0, start), r.SetF(4, (end - start) / float(dur)), r.SetU16(8, dur);
      r.SetU16(10, tag == 47 ? U16(d, 10) : 0), r.SetU8(12, d[12]);
      return Record(EC_SpinAccel, r);
    }
    case 48:
    case 49:
      // Mode 1 swaps the x and z of the texture rectangle, mode 2 its y and w.
      r.SetU16(0, tag == 48 ? 1 : 2);
      return Record(EC_FlipUv, r);
    case 50:
      r.SetU16(0, U16(d, 0)), r.SetU16(2, U16(d, 2));
      return Record(EC_RandomFlipUv, r);
    case 51:
    case 52:
      // These two durations are kept as stored, not halved; only 0 is raised to 1.
      vec(1.0f), r.SetU16(16, AtLeast1(U16(d, 16)));
      return Record(tag == 51 ? EC_HoldUv : EC_ScrollUv, r);
    case 53:
      return vecFor(EC_PlaceAtEmitter);
    case 54:
      return rateFor(EC_Drift);
    case 55:
      return vecFor(EC_HoldVelocity);
    case 57:
      return vecFor(EC_Move);
    case 58:
      r.SetF(0, F(d, 0));
      return Record(EC_ScaleVelocity, r);
    case 59:
      vec(1.0f);
      return Record(EC_MulVelocity, r);
    case 60:
      return vecFor(EC_Accelerate);
    case 61:
      r.SetF(0, F(d, 0) * 2.0f);
      return Record(EC_SetRise, r);
    case 62:
      r.SetF(0, F(d, 0));
      return Record(EC_SetVelocityFactor, r);
    case 63: {
      VtgVector v{F(d, 0), F(d, 4), F(d, 8), 0.0f};
      const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      // TurnTo multiplies this vector by the current speed, so it must have length 1 for the speed
      // to be kept. A zero vector stays zero, and TurnTo then brings the particle to rest.
      if (len > 0.0f && std::isfinite(len)) v = {v.x / len, v.y / len, v.z / len, 0.0f};
      r.SetF(0, v.x), r.SetF(4, v.y), r.SetF(8, v.z), r.SetF(12, 0.0f);
      return Record(EC_TurnTo, r);
    }
    case 64:
      return Record(EC_TurnToReference, r);
    case 65:
      r.SetF(0, Deg(F(d, 0)));
      return Record(EC_Nop, r);
    case 66:
      vec(1.0f), r.SetF(16, std::cos(F(d, 16)));
      return Record(EC_Steer, r);
    case 67:
      return vecFor(EC_ColorTo);
    case 68:
      return rateFor(EC_ColorShift);
    case 69:
      // The channel indexes the four floats of the colour, 0 to 3 for x to w.
      if (U16(d, 6) > 3) return NoteLimit(EML_CHANNEL);
      r.SetF(0, F(d, 0)), r.SetU16(4, Half(d, 4)), r.SetU16(6, U16(d, 6));
      return Record(EC_ChannelTo, r);
    case 70:
      r.SetF(0, F(d, 0)), r.SetF(4, F(d, 4)), r.SetU16(8, Half(d, 8));
      return Record(EC_RandomColor, r);
    case 71:
      return Record(EC_RandomBlend, r);
    case 72:
      r.SetU16(0, U16(d, 0)), r.SetU16(2, U16(d, 2));
      return Record(EC_RandomLife, r);
    case 73:
      r.SetU16(0, U16(d, 0));
      return Record(EC_RandomKill, r);
    case 74:
      r.SetF(0, F(d, 0)), r.SetF(4, F(d, 4)), r.SetU16(8, U16(d, 8));
      return Record(EC_DistanceFade, r);
    case 75:
      // The angle is stored in multiples of pi per frame: 0.5 is a quarter turn each frame.
      r.SetF(0, F(d, 0) * kPi), r.SetF(4, F(d, 4)), r.SetU16(8, Half(d, 8));
      return Record(EC_SpiralOut, r);
    case 76:
      r.SetF(0, F(d, 0) * kPi), r.SetF(4, F(d, 4)), r.SetF(8, F(d, 8)), r.SetU16(12, Half(d, 12));
      return Record(EC_CircleIn, r);
    case 77:
      r.SetF(0, F(d, 0) * kPi), r.SetU16(4, Half(d, 4));
      return Record(EC_Orbit, r);
    case 78:
    case 79:
      r.SetF(0, F(d, 0)), r.SetF(4, F(d, 4));
      if (tag == 79) r.SetF(8, F(d, 8)), r.SetF(12, F(d, 12));
      // The word at +18 tells Execute whether end values exist at +8 and +12. The frequency is
      // left in multiples of pi here, since Execute multiplies it by pi itself.
      r.SetU16(16, Half(d, 16)), r.SetU16(18, tag == 79 ? 1 : 0);
      return Record(EC_Wave, r);
    case 80:
      r.SetU16(0, Half(d, 0));
      return Record(EC_Wait, r);
    case 81:
      return Record(EC_Kill, r);
    case 82:
      r.SetU32(0, U16(d, 0));
      return Record(EC_LoopStart, r);
    case 83:
      return Record(EC_LoopEnd, r);
    case 84:
      return NewTrack();
    case 85:
      return Record(EC_RepeatMark, r);
    case 86:
      return Record(EC_Repeat, r);
    case 90:
      // Checked while decoding, because SpawnEffect hands the kind to the effect manager without a
      // test of its own.
      if (U16(d, 16) > kLastEffectKind) return NoteLimit(EML_EFFECTKIND);
      vec(1.0f), r.SetU16(16, U16(d, 16));
      return Record(EC_SpawnEffect, r);
    case 91:
      r.SetF(0, F(d, 0)), r.SetU16(4, U16(d, 4));
      return Record(EC_PlaySound, r);
    case 92:
      // The id sits at +4 in both sound commands, with the first four bytes unused here.
      r.SetU16(4, U16(d, 4));
      return Record(EC_StopSound, r);
    case 96:
      r.SetF(0, F(d, 0)), r.SetU16(4, AtLeast1(U16(d, 4))), r.SetU16(6, U16(d, 6));
      return Record(EC_Strike, r);
    default:
      return;  // 29..32, 87..89, 93..95
  }
}
