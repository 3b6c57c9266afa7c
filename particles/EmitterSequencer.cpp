/*
 * Runs the small command programs that drive an emitter's particles. Record and NewTrack fill the
 * tracks while keys are decoded; Attach then gives a particle its own progress state, and Update
 * steps that particle through all tracks, calling Execute for the command each track stands on.
 * The commands, the kept sounds and shared_ belong to the sequencer and are common to its
 * particles, whereas pending flags, frame counts, loop state and interpolation steps live in the
 * particle. Recording has to be complete before Attach, because the pending flags are sized from
 * the command counts at that moment.
 */
#include "particles/EmitterSequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "core/ByteOrder.h"
#include "core/Random.h"
#include "iface/CMEffectMng.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTEffectEmitter.h"
#include "particles/ParticleWorld.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Name, offset of the duration field (-1: instant) and the argument fields
// (f float, u u16, b u8, w u32, each followed by its offset).
struct CommandInfo {
  const char* name;
  int8_t dur;
  const char* args;
};

// Indexed by command number, so the rows must stay in the order of the EC_ values, the unused
// entry included. Describe reads records through these offsets, which have to match what
// DecodeCommand writes.
constexpr CommandInfo kInfo[EC_Count] = {
    {"HoldTexture", 0, "u2"},
    {"RandomTexture", 0, "u2 u4"},
    {"ScaleTo", 16, "f0 f4 f8 f12"},
    {"ScaleGrow", 16, "f0 f4 f8 f12"},
    {"ScaleTo2", 16, "f0 f4"},
    {"RandomUniformScale", 8, "f0 f4"},
    {"RandomScale2", 16, "f0 f4 f8 f12"},
    {"RotateBy", 4, "f0 u6 b8"},
    {"Spin", 4, "f0 u6"},
    {"RotateRandom", 8, "f0 f4 u10 b12"},
    {"SpinAccel", 8, "f0 f4 u10 b12"},
    {"FlipUv", -1, "u0"},
    {"RandomFlipUv", -1, "u0 u2"},
    {"HoldUv", 16, "f0 f4 f8 f12"},
    {"ScrollUv", 16, "f0 f4 f8 f12"},
    {"PlaceAtEmitter", 16, "f0 f4 f8 f12"},
    {"Drift", 16, "f0 f4 f8 f12"},
    {"HoldVelocity", 16, "f0 f4 f8 f12"},
    {"ScaleVelocity", -1, "f0"},
    {"MulVelocity", -1, "f0 f4 f8 f12"},
    {"RandomSpeed", 8, "f0 f4"},
    {"Move", 16, "f0 f4 f8 f12"},
    {"Accelerate", 16, "f0 f4 f8 f12"},
    {"SetRise", -1, "f0"},
    {"SetVelocityFactor", -1, "f0"},
    {"TurnTo", -1, "f0 f4 f8"},
    {"TurnToReference", -1, ""},
    {"Nop", -1, "f0"},
    {"Steer", -1, "f0 f4 f8 f12 f16"},
    {"ColorTo", 16, "f0 f4 f8 f12"},
    {"ColorShift", 16, "f0 f4 f8 f12"},
    {"ChannelTo", 4, "f0 u6"},
    {"RandomColor", 8, "f0 f4"},
    {"RandomBlend", -1, ""},
    {"RandomLife", -1, "u0 u2"},
    {"RandomKill", -1, "u0"},
    {"DistanceFade", -1, "f0 f4 u8"},
    {"SpiralOut", 8, "f0 f4"},
    {"CircleIn", 12, "f0 f4 f8"},
    {"Orbit", 4, "f0"},
    {"Wave", 16, "f0 f4 f8 f12 u18"},
    {"Wait", 0, ""},
    {"Kill", -1, ""},
    {"Unused", -1, ""},
    {"LoopStart", -1, "w0"},
    {"LoopEnd", -1, ""},
    {"RepeatMark", -1, ""},
    {"Repeat", -1, ""},
    {"SpawnEffect", -1, "f0 f4 f8 f12 u16"},
    {"PlaySound", -1, "f0 u4"},
    {"StopSound", -1, "u4"},
    {"Strike", 4, "f0 u6"},
};

// The seven colours of the shared cycle.
constexpr float kCycle[7][3] = {{1, 0, 0}, {1, 0.5f, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0.5f, 0, 1}};

// Codes 0 to 6 pick a fixed axis or a sum of axes, which is not of unit length, and 7 draws random
// components. Any higher code returns false with out untouched, and the callers then keep the spin
// step they already had.
bool Axis(uint16_t code, VtgVector* out) {
  static constexpr float kAxes[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  if (code < 7) {
    *out = {kAxes[code][0], kAxes[code][1], kAxes[code][2], 0.0f};
    return true;
  }
  if (code == 7) {
    const float x = GetRandomFloat(1.0f), y = GetRandomFloat(1.0f), z = GetRandomFloat(1.0f);
    *out = {x, y, z, 0.0f};
    return true;
  }
  return false;
}

float Length3(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A zero vector comes back unchanged instead of being divided by zero, so scaling the result by a
// speed still gives zero.
VtgVector Unit(const VtgVector& v) {
  const float len = Length3(v);
  return len != 0.0f ? VtgVector{v.x / len, v.y / len, v.z / len, 0.0f} : v;
}

void ClampColor(VtgVector* c) {
  // Colour channels may go above 1 but stay below 2: anything from 2 up becomes 1.99. Alpha is
  // held to 0 to 1.
  auto rgb = [](float v) { return v >= 2.0f ? 1.99f : (v < 0.0f ? 0.0f : v); };
  c->x = rgb(c->x), c->y = rgb(c->y), c->z = rgb(c->z);
  c->w = c->w > 1.0f ? 1.0f : (c->w < 0.0f ? 0.0f : c->w);
}

// Decides how m_vRotation is read: a billboard keeps a plain angle in x, any other particle a
// quaternion in all four components.
bool IsBillboard(const CTParticle* p) { return (p->m_nFlags & PF_MODE_MASK) == 8; }

void TurnBy(CTParticle* p, const VtgQuat& q) {
  const VtgQuat r{p->m_vRotation.x, p->m_vRotation.y, p->m_vRotation.z, p->m_vRotation.w};
  VtgQuat out;
  // The new turn is the left factor. Quaternion products depend on their order, so swapping the
  // two would change the axis the particle turns about.
  VtgQuat__Mul(&out, &q, &r);
  p->m_vRotation = {out.x, out.y, out.z, out.w};
}

// An angle of any size brought into [-pi, pi]; a non-finite one is left.
float Reduce(float a) { return std::isfinite(a) ? std::remainder(a, 2.0f * kPi) : a; }

// The particle ends and leaves its emitter.
void EndParticle(CTParticle* p, CTEffectEmitter* e) {
  // Update recognises an ended particle by its zero flags and stops running its tracks, so they
  // must be cleared here.
  p->m_nFlags = 0;
  if (e) e->RemoveParticle(p);
  p->m_pEmitter = nullptr;
}

}  // namespace

const char* EmitterCommandName(uint8_t command) { return command < EC_Count ? kInfo[command].name : "?"; }

float CTCommandRecord::F(int32_t at) const {
  float f;
  // Copied bytewise because a field may not be aligned for a float. SetF stores in the same host
  // order, so a value survives the round trip.
  std::memcpy(&f, bytes + at, sizeof f);
  return f;
}
uint16_t CTCommandRecord::U16(int32_t at) const { return ReadLe16(bytes + at); }
uint32_t CTCommandRecord::U32(int32_t at) const { return ReadLe32(bytes + at); }
void CTCommandRecord::SetF(int32_t at, float v) { std::memcpy(bytes + at, &v, sizeof v); }
void CTCommandRecord::SetU16(int32_t at, uint16_t v) { WriteLe16(bytes + at, v); }
void CTCommandRecord::SetU32(int32_t at, uint32_t v) { WriteLe32(bytes + at, v); }

CTEmitterSequencer::~CTEmitterSequencer() {
  // Sounds still kept end with the sequencer. If the effect manager is already gone there is
  // nothing to stop them through.
  CMEffectMng* mng = CMEffectMng::Get();
  if (!mng) return;
  for (int32_t i = 0; i < soundCount_; ++i) mng->StopEffectSound(soundHandles_[i]);
}

bool CTEmitterSequencer::Record(uint8_t command, const CTCommandRecord& record) {
  // False covers three cases: a dropped track, a full track and an unknown command number. The
  // caller tells the first one apart with DroppingTrack.
  if (droppingTrack_ || counts_[currentTrack_] >= kCommands || command >= EC_Count) return false;
  commands_[currentTrack_][currentCommand_] = command;
  records_[currentTrack_][currentCommand_] = record;
  ++currentCommand_;
  counts_[currentTrack_] = currentCommand_;
  return true;
}

bool CTEmitterSequencer::NewTrack() {
  if (currentTrack_ + 1 >= kTracks) {
    // Blocks Record from now on; otherwise the commands of the refused track would be appended to
    // the last one that fitted.
    droppingTrack_ = 1;
    return false;
  }
  ++currentTrack_;
  currentCommand_ = 0;
  return true;
}

// Arms every command of every track for this particle and rewinds it to the start. The particle
// keeps a plain pointer to the sequencer, which must therefore outlive its use.
void CTEmitterSequencer::Attach(CTParticle* p, uint16_t lastTrack) {
  p->m_pSequencer = this;
  p->m_nLastTrack = lastTrack;
  for (int32_t t = 0; t < kTracks; ++t) {
    p->m_aTrackPending[t].assign(counts_[t], 1);
    p->m_aTrackCmd[t] = 0;
    p->m_aTrackFrame[t] = 0;
    p->m_aLoopCount[t] = p->m_aLoopPass[t] = p->m_aLoopStart[t] = p->m_aRepeatMark[t] = 0;
  }
}

// Runs one frame for one particle. In each track, commands that finish give way to the next within
// the same call, so a row of instant commands and the first frame of a timed one happen together;
// the first command still pending ends the track's turn. The frame count of a waiting command is
// not raised here, yet it has to have grown by one before the next call for durations to run out.
void CTEmitterSequencer::Update(CTParticle* p) {
  CTEffectEmitter* e = p->m_pEmitter;
  p->m_nCurTrack = 0;
  // currentTrack_ doubles as the index of the last recorded track and as the track now running. It
  // is put back on both ways out; left changed, it would cut the number of tracks run for the next
  // particle.
  const uint8_t last = currentTrack_;
  for (int32_t t = 0; t <= last && t < kTracks; ++t) {
    p->m_nCurTrack = uint16_t(t);
    currentTrack_ = uint8_t(t);
    std::vector<uint8_t>& pending = p->m_aTrackPending[t];
    // The smaller of the two counts keeps the index inside the pending flags if commands were
    // recorded after Attach.
    const int32_t n = std::min<int32_t>(counts_[t], int32_t(pending.size()));
    for (int32_t i = p->m_aTrackCmd[t]; i < n; ++i) {
      currentCommand_ = p->m_aTrackCmd[t];
      if (!pending[i]) {
        ++p->m_aTrackCmd[t];
        continue;
      }
      Execute(commands_[t][i], records_[t][i], p, e, t, i);
      // Nothing more may run for an ended particle, not even its remaining tracks.
      if (p->m_nFlags == 0) {
        currentTrack_ = last;
        return;  // the particle ended
      }
      if (pending[i]) break;
      ++p->m_aTrackCmd[t];
      // The next command starts in this same call and must see frame 0, which is its cue to set up
      // its steps.
      p->m_aTrackFrame[t] = 0;
    }
  }
  currentTrack_ = last;
}

// Performs one frame of one command. Commands that interpolate work out a step on frame 0 from the
// particle's state at that moment and add it in each frame, the first included. Clearing
// pending[i] is the sole sign of completion; a case that returns without doing so is called again
// next frame.
void CTEmitterSequencer::Execute(uint8_t command, const CTCommandRecord& r, CTParticle* p, CTEffectEmitter* e,
                                 int32_t t, int32_t i) {
  std::vector<uint8_t>& pending = p->m_aTrackPending[t];
  const int32_t frame = p->m_aTrackFrame[t];
  const bool first = frame == 0;
  auto finish = [&] { pending[i] = 0; };
  // Finishes in the call of its last frame: a duration D runs D times.
  auto after = [&](uint16_t dur) {
    if (frame + 1 >= dur) finish();
  };
  // A count of 0 never finishes.
  auto count = [&](uint16_t n) {
    if (n != 0 && frame + 1 >= n) finish();
  };
  CTEmitBlock& b = p->m_cEmitBlock;
  VtgVector& vel = b.m_vEmitVelocity;
  VtgVector& col = p->m_vColor;
  // The step is held in the particle's one m_vStep, so scale commands running in two tracks at
  // once overwrite each other's step.
  auto scaleStep = [&](const VtgVector& target, uint16_t dur) {
    const float d = float(dur);
    b.m_vStep.x = (target.x - p->m_vScale.x) / d;
    b.m_vStep.y = (target.y - p->m_vScale.y) / d;
    b.m_vStep.z = (target.z - p->m_vScale.z) / d;
  };
  auto scaleTo = [&](const VtgVector& target, uint16_t dur) {
    if (first) scaleStep(target, dur);
    // From scale 1 to 3 in 4 frames the step is 0.5, giving 1.5, 2, 2.5 and then 3 in the last
    // frame.
    p->m_vScale.x += b.m_vStep.x, p->m_vScale.y += b.m_vStep.y, p->m_vScale.z += b.m_vStep.z;
    after(dur);
  };
  auto colorStep = [&] {
    col.x += b.m_vColorStep.x, col.y += b.m_vColorStep.y, col.z += b.m_vColorStep.z, col.w += b.m_vColorStep.w;
    ClampColor(&col);
  };
  // RotateBy with the angle of its first frame.
  auto rotateBy = [&](float angle, uint16_t dur, uint16_t axis, uint8_t reverse) {
    if (IsBillboard(p)) {
      // For a billboard the angle is a target; for other particles it is the total amount to turn.
      // Going from 0.2 to 1.0 in 4 frames gives a step of 0.2. With reverse set the same distance
      // is covered the other way, ending at -0.6; reverse has no effect on the quaternion path.
      if (first) p->m_fSpinStep = (angle - p->m_vRotation.x) / float(dur);
      p->m_vRotation.x += reverse ? -p->m_fSpinStep : p->m_fSpinStep;
    } else {
      VtgVector a;
      if (first && Axis(axis, &a)) MakeQuatAxisAngle(&p->m_qSpinStep, &a, angle / float(dur));
      TurnBy(p, p->m_qSpinStep);
    }
    after(dur);
  };
  switch (command) {
    case EC_HoldTexture:
      // Set again in each frame, so it wins over a texture change made by an earlier track.
      // RandomTexture sets its pick once.
      p->SetTexture(r.U16(2));
      return after(r.U16(0));
    case EC_RandomTexture:
      // The added 1 brings the top of the range, base plus spread, into the draw. That sum is what
      // the decoder checked against the name list.
      if (first) p->SetTexture(int32_t(r.U16(2) + GetRandom(uint32_t(r.U16(4)) + 1)));
      return after(r.U16(0));
    case EC_ScaleTo:
      return scaleTo({r.F(0), r.F(4), r.F(8), r.F(12)}, r.U16(16));
    case EC_ScaleGrow:
      // Unlike ScaleTo, this raises the step in the emit block frame after frame and leaves the
      // scale itself alone.
      b.m_vStep.x += r.F(0), b.m_vStep.y += r.F(4), b.m_vStep.z += r.F(8), b.m_vStep.w += r.F(12);
      return count(r.U16(16));
    case EC_ScaleTo2:
      return scaleTo({r.F(0), r.F(4), 1.0f, 1.0f}, r.U16(16));
    case EC_RandomUniformScale: {
      if (first) {
        // One draw serves all three axes, so the particle heads for a uniform scale.
        const float s = r.F(0) + GetRandomFloat(r.F(4));
        scaleStep({s, s, s, 1.0f}, r.U16(8));
      }
      p->m_vScale.x += b.m_vStep.x, p->m_vScale.y += b.m_vStep.y, p->m_vScale.z += b.m_vStep.z;
      return after(r.U16(8));
    }
    case EC_RandomScale2: {
      if (first) {
        // The record holds two pairs of base and random range, the first for x and the second for
        // y; z heads for 1.
        const float x = r.F(0) + GetRandomFloat(r.F(4)), y = r.F(8) + GetRandomFloat(r.F(12));
        scaleStep({x, y, 1.0f, 1.0f}, r.U16(16));
      }
      p->m_vScale.x += b.m_vStep.x, p->m_vScale.y += b.m_vStep.y, p->m_vScale.z += b.m_vStep.z;
      return after(r.U16(16));
    }
    case EC_RotateBy:
      return rotateBy(r.F(0), r.U16(4), r.U16(6), r.U8(8));
    case EC_Spin:
      if (IsBillboard(p)) {
        // Wrapped because a spin with count 0 goes on for the particle's whole life and the angle
        // would keep growing.
        p->m_vRotation.x = WrapAngle(p->m_vRotation.x + r.F(0));
      } else {
        VtgVector a;
        if (first && Axis(r.U16(6), &a)) MakeQuatAxisAngle(&p->m_qSpinStep, &a, r.F(0));
        TurnBy(p, p->m_qSpinStep);
      }
      return count(r.U16(4));
    case EC_RotateRandom: {
      // rotateBy looks at the angle on frame 0 alone, so 0 will do afterwards and no further
      // random number is drawn.
      float angle = 0.0f;
      if (first) angle = Reduce(r.F(0) + GetRandomFloat(r.F(4)));
      return rotateBy(angle, r.U16(8), r.U16(10), r.U8(12));
    }
    case EC_SpinAccel: {
      const uint8_t reverse = r.U8(12);
      if (first) {
        p->m_fSpinStep = r.F(0);
        VtgVector a;
        // Here m_qSpinStep holds just the axis and is not a rotation. The turn changes from frame
        // to frame, so the quaternion is built anew from this axis each time.
        if (!IsBillboard(p) && Axis(r.U16(10), &a)) p->m_qSpinStep = {a.x, a.y, a.z, 0.0f};
      }
      const float turn = reverse ? -p->m_fSpinStep : p->m_fSpinStep;
      if (IsBillboard(p)) {
        p->m_vRotation.x += turn;
      } else {
        const VtgVector a{p->m_qSpinStep.x, p->m_qSpinStep.y, p->m_qSpinStep.z, 0.0f};
        VtgQuat q;
        MakeQuatAxisAngle(&q, &a, turn);
        TurnBy(p, q);
      }
      // Raised after use, so the first frame turns by the start rate exactly.
      p->m_fSpinStep += r.F(4);
      return after(r.U16(8));
    }
    case EC_FlipUv:
    case EC_RandomFlipUv: {
      // The command finishes whether or not it flips, so the chance is drawn once. With a value of
      // 30, a draw of 31 or more skips the flip.
      if (command == EC_RandomFlipUv && r.U16(2) < GetRandom(100)) return finish();
      const uint16_t mode = r.U16(0);
      VtgVector& uv = p->m_vUvRect[0];
      // Mode 0 swaps both pairs, 1 only x with z, 2 only y with w; higher modes change nothing.
      if (mode < 2) std::swap(uv.x, uv.z);
      if (mode == 0 || mode == 2) std::swap(uv.y, uv.w);
      return finish();
    }
    case EC_HoldUv:
      p->m_vUvRect[0] = {r.F(0), r.F(4), r.F(8), r.F(12)};
      return after(r.U16(16));
    case EC_ScrollUv: {
      VtgVector& uv = p->m_vUvRect[0];
      uv.x += r.F(0), uv.y += r.F(4), uv.z += r.F(8), uv.w += r.F(12);
      return after(r.U16(16));
    }
    case EC_PlaceAtEmitter:
      // Worked out again in each frame, so the particle stays with an emitter that follows a
      // moving point. Without an emitter the position is left alone but the time still runs.
      if (e) {
        VtgVector at = e->m_cHeader.position;
        if ((e->m_cHeader.flags & EMF_FOLLOW) && e->m_pFollow)
          at = {at.x + e->m_pFollow->x, at.y + e->m_pFollow->y, at.z + e->m_pFollow->z, at.w + e->m_pFollow->w};
        p->m_vPosition = {r.F(0) + at.x, r.F(4) + at.y, r.F(8) + at.z, r.F(12) + at.w};
      }
      return after(r.U16(16));
    case EC_Drift:
      // Same movement as Move; the difference is that a count of 0 keeps Drift going for good.
      p->m_vPosition.x += r.F(0), p->m_vPosition.y += r.F(4), p->m_vPosition.z += r.F(8), p->m_vPosition.w += r.F(12);
      return count(r.U16(16));
    case EC_HoldVelocity:
      // Written on frame 0 only. For the rest of the duration the track just waits, and other
      // tracks may change the velocity.
      if (first) vel = {r.F(0), r.F(4), r.F(8), r.F(12)};
      return after(r.U16(16));
    case EC_ScaleVelocity: {
      const float k = r.F(0);
      vel = {vel.x * k, vel.y * k, vel.z * k, vel.w * k};
      return finish();
    }
    case EC_MulVelocity:
      vel = {vel.x * r.F(0), vel.y * r.F(4), vel.z * r.F(8), vel.w * r.F(12)};
      return finish();
    case EC_RandomSpeed: {
      const uint16_t dur = r.U16(8);
      if (first) {
        // Keeps the direction and draws a new speed. A particle at rest has no direction, so it
        // stays at rest whatever speed is drawn.
        const VtgVector u = Unit(vel);
        const float s = r.F(0) + GetRandomFloat(r.F(4));
        const VtgVector v{u.x * s, u.y * s, u.z * s, vel.w};
        if (dur <= 1) {
          vel = v;
          // The addition below runs in any case, so the step must be zero when the velocity has
          // been set directly.
          p->m_qSpinStep = {0.0f, 0.0f, 0.0f, 0.0f};
        } else {
          // Borrows m_qSpinStep for the velocity step, sharing it with the rotation commands. From
          // (0, 2, 0) to a speed of 5 in 3 frames, y gains 1 a frame and reads 3, 4, 5.
          p->m_qSpinStep = {(v.x - vel.x) / float(dur), (v.y - vel.y) / float(dur), (v.z - vel.z) / float(dur), 0.0f};
        }
      }
      vel.x += p->m_qSpinStep.x, vel.y += p->m_qSpinStep.y, vel.z += p->m_qSpinStep.z;
      return after(dur);
    }
    case EC_Move:
      p->m_vPosition.x += r.F(0), p->m_vPosition.y += r.F(4), p->m_vPosition.z += r.F(8), p->m_vPosition.w += r.F(12);
      return after(r.U16(16));
    case EC_Accelerate: {
      // The increment itself grows with the frame number: the first frame adds nothing, and a
      // duration of 4 adds 0 + 1 + 2 + 3 = 6 times the stored vector in all.
      const float k = float(frame);
      vel.x += r.F(0) * k, vel.y += r.F(4) * k, vel.z += r.F(8) * k;
      return after(r.U16(16));
    }
    case EC_SetRise:
      b.risePerFrame = r.F(0);
      return finish();
    case EC_SetVelocityFactor:
      b.velocityFactor = r.F(0);
      return finish();
    case EC_TurnTo: {
      // The stored direction is of unit length or zero, so multiplying it by the present speed
      // turns the velocity without changing how fast the particle goes.
      const float s = Length3(vel);
      vel = {r.F(0) * s, r.F(4) * s, r.F(8) * s, vel.w};
      return finish();
    }
    case EC_TurnToReference:
      // With no reference vector the velocity stays as it is. A reference of zero length makes it
      // zero.
      if (e && e->m_pAttach) {
        const VtgVector u = Unit(*e->m_pAttach);
        const float s = Length3(vel);
        vel = {u.x * s, u.y * s, u.z * s, vel.w};
      }
      return finish();
    case EC_Nop:
      return finish();
    case EC_Steer: {
      const VtgVector a = Unit({vel.x + r.F(0), vel.y + r.F(4), vel.z + r.F(8), 0.0f});
      const VtgVector u = Unit(vel);
      const VtgVector m{a.x * u.x, a.y * u.y, a.z * u.z, 0.0f};
      const float len = Length3(m), limit = r.F(16);
      if (len != 0.0f && limit <= len) vel = {m.x * (limit / len), m.y * (limit / len), m.z * (limit / len), vel.w};
      return finish();
    }
    case EC_ColorTo: {
      const uint16_t dur = r.U16(16);
      if (first) {
        const float d = float(dur);
        b.m_vColorStep = {(r.F(0) - col.x) / d, (r.F(4) - col.y) / d, (r.F(8) - col.z) / d, (r.F(12) - col.w) / d};
      }
      colorStep();
      return after(dur);
    }
    case EC_ColorShift:
      col.x += r.F(0), col.y += r.F(4), col.z += r.F(8), col.w += r.F(12);
      ClampColor(&col);
      return count(r.U16(16));
    case EC_ChannelTo: {
      // Only the one channel moves: the steps another command left in the
      // others stay where they are.
      const uint16_t dur = r.U16(4), channel = r.U16(6);
      // Treats the colour and its step as arrays of four floats, which relies on x, y, z and w
      // lying next to each other in VtgVector.
      float* c = &col.x;
      float* s = &b.m_vColorStep.x;
      if (channel <= 3) {
        if (first) s[channel] = (r.F(0) - c[channel]) / float(dur);
        c[channel] += s[channel];
        ClampColor(&col);
      }
      return after(dur);
    }
    case EC_RandomColor: {
      const uint16_t dur = r.U16(8);
      if (first) {
        float target[3];
        // A negative base asks for the shared colour cycle instead of a random colour. Otherwise
        // the three channels are drawn independently.
        if (r.F(0) < 0.0f) {
          // The position in the cycle belongs to the sequencer, so successive particles get
          // successive colours, red first, and the seventh is followed by red again. Strike keeps
          // its own state in the same variable and can leave it outside 0 to 6, in which case the
          // cycle restarts at 0.
          const int32_t k = shared_ >= 0 && shared_ < 7 ? shared_ : 0;
          for (int c = 0; c < 3; ++c) target[c] = kCycle[k][c];
          shared_ = k + 1 > 6 ? 0 : k + 1;
        } else {
          for (float& c : target) c = r.F(0) + GetRandomFloat(r.F(4));
        }
        const float d = float(dur);
        // The last component is zero, so alpha is not moved.
        b.m_vColorStep = {(target[0] - col.x) / d, (target[1] - col.y) / d, (target[2] - col.z) / d, 0.0f};
      }
      colorStep();
      return after(dur);
    }
    case EC_RandomBlend:
      p->m_nFlags = (p->m_nFlags & ~PF_BLEND_MASK) | (GetRandom(100) < 51 ? 0u : 0x20u);
      return finish();
    case EC_RandomLife:
      // The range is widened to 32 bits before 1 is added, so a range of 65535 does not become 0.
      p->m_nLifeLimit = uint16_t(r.U16(0) + GetRandom(uint32_t(r.U16(2)) + 1));
      return finish();
    case EC_RandomKill:
      finish();
      if (r.U16(0) >= GetRandom(100)) EndParticle(p, e);
      return;
    case EC_DistanceFade: {
      const CMParticleMngImp* mng = CMParticleMngImp::Instance();
      const VtgVector* eye = mng ? mng->GetEyePosition() : nullptr;
      // No exit of this case finishes the command. The fade follows the eye for the rest of the
      // particle's life, and commands after it in the track are not reached.
      if (!eye) return;
      const float dx = p->m_vPosition.x - eye->x, dy = p->m_vPosition.y - eye->y, dz = p->m_vPosition.z - eye->z;
      const uint16_t mode = r.U16(8);
      // Mode 0 measures along x alone, mode 2 along z alone, and any other mode takes the full
      // distance.
      const float d = mode == 0 ? std::fabs(dx) : mode == 2 ? std::fabs(dz) : std::sqrt(dx * dx + dy * dy + dz * dz);
      const float nearD = r.F(0), alpha = r.F(4);
      // With a near distance of 10 and alpha 0.8, a particle at 5 gets 0.4 and one at 10 or beyond
      // gets 0.8. The division is reached only when nearD is above d, hence above zero.
      const float a = d < nearD ? alpha * d / nearD : alpha;
      col.w = a < 0.0f ? 0.0f : a;
      return;
    }
    case EC_SpiralOut: {
      if (first) p->m_fPhase = (GetRandomFloat(2.0f) - 1.0f) * kPi;
      // The offset is added to the position in each frame and so accumulates, and its size grows
      // with the angle. The random phase from frame 0 sends particles off in different directions.
      const float theta = r.F(0) * float(frame) + p->m_fPhase, k = r.F(4) * theta;
      p->m_vPosition.x += k * std::cos(theta);
      p->m_vPosition.z += k * std::sin(theta);
      return after(r.U16(8));
    }
    case EC_CircleIn: {
      if (first) {
        // Position is set, not added to, in this command, so the centre has to be saved before the
        // first frame overwrites it. Height is left alone.
        p->m_vSpiralCentre[0] = p->m_vPosition.x, p->m_vSpiralCentre[1] = p->m_vPosition.z;
        p->m_fPhase = (GetRandomFloat(2.0f) - 1.0f) * kPi;
      }
      // A starting radius of 10 with a shrink of 2 gives 10, 8, 6 and so on, one value per frame.
      const float theta = r.F(0) * float(frame) + p->m_fPhase, rad = r.F(8) - r.F(4) * float(frame);
      p->m_vPosition.x = p->m_vSpiralCentre[0] + rad * std::cos(theta);
      p->m_vPosition.z = p->m_vSpiralCentre[1] + rad * std::sin(theta);
      return after(r.U16(12));
    }
    case EC_Orbit: {
      if (first && e) {
        VtgVector d{p->m_vPosition.x - e->m_cHeader.position.x, p->m_vPosition.y - e->m_cHeader.position.y,
                    p->m_vPosition.z - e->m_cHeader.position.z, 0.0f};
        if ((e->m_cHeader.flags & EMF_FOLLOW) && e->m_pFollow)
          d = {d.x - e->m_pFollow->x, d.y - e->m_pFollow->y, d.z - e->m_pFollow->z, 0.0f};
        p->m_fOrbitRadius = Length3(d);
      }
      const float theta = r.F(0) * float(frame);
      p->m_vPosition.x = p->m_fOrbitRadius * std::cos(theta);
      p->m_vPosition.z = p->m_fOrbitRadius * std::sin(theta);
      return after(r.U16(4));
    }
    case EC_Wave: {
      const uint16_t dur = r.U16(16);
      const bool ramp = r.U16(18) == 1;
      if (first) {
        // With a ramp, frequency and amplitude move in equal steps from the first pair to the
        // second and the phase starts at 0. An amplitude going from 2 to 6 in 8 frames has a step
        // of 0.5 and stands at 3.5 on frame 3.
        if (ramp) {
          p->m_fWaveFreqStep = (r.F(8) - r.F(0)) / float(dur);
          p->m_fWaveAmpStep = (r.F(12) - r.F(4)) / float(dur);
          p->m_fPhase = 0.0f;
        } else {
          p->m_fPhase = (GetRandomFloat(1.0f) - 1.0f) * kPi;
        }
      }
      const CMParticleMngImp* mng = CMParticleMngImp::Instance();
      const VtgVector* view = mng ? mng->GetViewDirection() : nullptr;
      // The push goes at right angles to both the view direction and the heading, so the wave
      // shows as a sideways sway on screen. Fixed directions stand in when there is no view or no
      // velocity. If the two are parallel their cross product is zero, and the particle is not
      // pushed.
      const VtgVector look = view ? Unit(*view) : VtgVector{0.0f, 0.0f, 1.0f, 0.0f};
      VtgVector heading = Length3(vel) != 0.0f ? Unit(vel) : VtgVector{0.0f, -1.0f, 0.0f, 0.0f};
      VtgVector side;
      VtgMath__Vec3Cross(&side, &look, &heading);
      side = Unit(side);
      float freq = r.F(0), amp = r.F(4);
      if (ramp) freq += p->m_fWaveFreqStep * float(frame), amp += p->m_fWaveAmpStep * float(frame);
      const float theta = Reduce(freq * kPi * float(frame) + p->m_fPhase);
      const float push = amp * std::sin(theta);
      p->m_vPosition.x += side.x * push, p->m_vPosition.y += side.y * push, p->m_vPosition.z += side.z * push;
      return after(dur);
    }
    case EC_Wait:
      return after(r.U16(0));
    case EC_Kill:
      finish();
      return EndParticle(p, e);
    case EC_LoopStart:
      p->m_aLoopCount[t] = uint8_t(r.U32(0));
      // The pass number starts at 1, so a count of 3 loops back at passes 1 and 2 and leaves at 3:
      // the body runs three times. A count of 0 or 1 runs it once. A track has a single loop
      // state, so a second LoopStart before the LoopEnd replaces the first.
      p->m_aLoopPass[t] = 1;
      // Points past the LoopStart itself; running that again would reset the pass number and the
      // loop would not end.
      p->m_aLoopStart[t] = uint8_t(i + 1);
      return finish();
    case EC_LoopEnd:
    case EC_Repeat: {
      // Repeat has no count and goes back each time. Without an earlier RepeatMark its target is
      // 0, the start of the track.
      const bool again = command == EC_Repeat || p->m_aLoopPass[t] < p->m_aLoopCount[t];
      if (!again) {
        p->m_aLoopPass[t] = p->m_aLoopCount[t] = 0;
        return finish();
      }
      if (command == EC_LoopEnd) ++p->m_aLoopPass[t];
      const int32_t from = command == EC_LoopEnd ? p->m_aLoopStart[t] : p->m_aRepeatMark[t];
      // Re-arms the body and this command too, so that it is met again at the end of the next
      // pass.
      for (int32_t k = from; k <= i; ++k) pending[k] = 1;
      p->m_aTrackCmd[t] = uint8_t(from <= i ? from : i);
      // Minus one, so that the raise by one before the next call brings the body's first command
      // to frame 0 and it sets up its steps afresh.
      p->m_aTrackFrame[t] = -1;
      return;  // stays pending: the track waits for the next frame
    }
    case EC_RepeatMark:
      p->m_aRepeatMark[t] = uint8_t(i + 1);
      return finish();
    case EC_SpawnEffect: {
      // Finished before the early returns, so a spawn that fails is not tried again next frame.
      finish();
      CMEffectMng* mng = CMEffectMng::Get();
      if (!mng || !e) return;
      const VtgVector* at = e->m_pFollow ? e->m_pFollow : &e->m_cHeader.position;
      CTEffect* child = mng->CreateEffectAttached(r.U16(16), at, e->m_pAttach);
      if (!child) return;
      if (CTEffectEmitter* ce = child->m_pEmitter) {
        // A child of an emitter that does not follow starts from the parent's position; otherwise
        // it keeps its own anchor offset. The command's offset is then added in both cases.
        if (!(e->m_cHeader.flags & EMF_FOLLOW)) ce->m_cHeader.position = e->m_cHeader.position;
        VtgVector& pos = ce->m_cHeader.position;
        pos.x += r.F(0), pos.y += r.F(4), pos.z += r.F(8), pos.w += r.F(12);
      }
      // Registers the new effect with the emitter that spawned it.
      e->AddChild(child);
      return;
    }
    case EC_PlaySound:
      finish();
      return PlaySound(r, e);
    case EC_StopSound:
      finish();
      return StopSound(r);
    case EC_Strike:
      return Strike(r, p, e, t, i);
    default:
      return;  // 43: nothing, never finishes
  }
}

void CTEmitterSequencer::PlaySound(const CTCommandRecord& r, CTEffectEmitter* e) {
  const uint32_t id = r.U16(4);
  const bool carrier = e && (e->m_cHeader.flags & EMF_CARRIER);
  // Many particles run the same command, so a sound equal to the last one kept is not started
  // again unless the emitter has the carrier flag. Just the last entry is compared: ids 7, 9, 7
  // start three sounds.
  if (soundCount_ > 0 && soundIds_[soundCount_ - 1] == id && !carrier) return;
  if (soundCount_ >= kSounds) {
    if (e) e->NoteLimit(EML_SOUNDS);
    return;
  }
  CMEffectMng* mng = CMEffectMng::Get();
  if (!mng) return;
  // Handle and id are stored at the same index; StopSound searches by id and stops by handle, and
  // the destructor stops whatever is left.
  soundHandles_[soundCount_] = mng->PlayEffectSound(int32_t(id), nullptr, r.F(0));
  soundIds_[soundCount_] = id;
  ++soundCount_;
}

void CTEmitterSequencer::StopSound(const CTCommandRecord& r) {
  const uint32_t id = r.U16(4);
  for (int32_t k = 0; k < soundCount_; ++k) {
    if (soundIds_[k] != id) continue;
    if (CMEffectMng* mng = CMEffectMng::Get()) mng->StopEffectSound(soundHandles_[k]);
    // Closes the gap in both arrays together so that ids and handles stay paired. Just the oldest
    // match goes: stopping 7 in 7, 9, 7 leaves 9, 7.
    for (int32_t j = k + 1; j < soundCount_; ++j) soundHandles_[j - 1] = soundHandles_[j], soundIds_[j - 1] = soundIds_[j];
    --soundCount_;
    return;
  }
}

// Tests a sphere around the particle for a hit, once per frame, until it strikes or its frames are
// used up. The kind selects the target: 0 to 5 go to the map field, 42 and 43 have rules of their
// own, and the rest go to the effect manager with 6 subtracted.
void CTEmitterSequencer::Strike(const CTCommandRecord& r, CTParticle* p, CTEffectEmitter* e, int32_t t, int32_t i) {
  std::vector<uint8_t>& pending = p->m_aTrackPending[t];
  const int32_t frame = p->m_aTrackFrame[t];
  auto finish = [&] { pending[i] = 0; };
  const uint16_t frames = r.U16(4), kind = r.U16(6);
  // Half the particle's current x scale times the stored factor, so the sphere grows and shrinks
  // with the particle. Scale 4 and factor 0.5 give a radius of 1.
  const float radius = p->m_vScale.x * 0.5f * r.F(0);
  const VtgVector& at = p->m_vPosition;
  const VtgVector sphere{at.x, at.y, at.z, radius};
  CMParticleWorld* world = GetParticleWorld();
  CMEffectMng* mng = CMEffectMng::Get();
  bool struck = false;
  if (kind <= 5) {
    // One strike per emitter: the first particle that hits latches it.
    if (!world->HasField() || shared_ != 0) return finish();
    struck = world->MapAttackSphere(sphere, kind, 12);
    if (struck) shared_ = 1;
  } else if (kind == 43) {
    // Counts calls from all particles of the emitter. From 900 on each call tries a hit, and a
    // success sets the count back to 1.
    ++shared_;
    if (shared_ >= 900 && world->MapAttackSphere(sphere, 2, 12)) {
      struck = true;
      shared_ = 1;
    }
  } else if (kind == 42) {
    if (at.y > 19.0f || (mng && mng->AttackAsBoss(at, radius, 4))) {
      finish();
      EndParticle(p, e);
      // This comes after the test on height and before the copy, so the splash appears at this
      // fixed height, not where the particle was.
      p->m_vPosition.y = 19.108f;
      // The splash effect reads its point by address after the particle has
      // gone back to its pool, so it gets a copy of its own.
      static VtgVector splashes[32];
      static uint32_t next = 0;
      // Slots are reused in turn, so a splash point keeps its value through the next 31 splashes,
      // counted over all emitters.
      VtgVector* splash = &splashes[next++ % 32];
      *splash = p->m_vPosition;
      if (GetRandom(100) < 31 && mng) mng->PlayEffectSound(189, nullptr, 1.0f);
      if (mng) mng->CreateEffect(402, splash, 0);
      return;
    }
  } else {
    struck = mng && mng->AttackAsBoss(at, radius, int32_t(kind) - 6);
  }
  // With 3 frames the test is made on frames 0, 1 and 2. A hit ends it early.
  if (struck || frame + 1 >= frames) finish();
}

// Gives the command as text: name, duration and then the arguments in the order of kInfo. Instant
// commands show 0 for the duration, so a flip with mode 1 reads "FlipUv 0 1" and a wait of 15
// frames "Wait 15". An index outside the recorded commands gives an empty string.
std::string CTEmitterSequencer::Describe(int32_t track, int32_t index) const {
  if (track < 0 || track >= kTracks || index < 0 || index >= counts_[track]) return {};
  const uint8_t command = commands_[track][index];
  const CTCommandRecord& r = records_[track][index];
  const CommandInfo& info = kInfo[command < EC_Count ? command : uint8_t(EC_Unused43)];
  std::string out = info.name;
  char buf[48];
  std::snprintf(buf, sizeof buf, " %u", info.dur >= 0 ? unsigned(r.U16(info.dur)) : 0u);
  out += buf;
  for (const char* a = info.args; *a;) {
    const char type = *a++;
    // strtol moves the cursor past the digits of the offset. The cast is there for its signature;
    // the literal itself is not written to.
    const int at = int(std::strtol(a, const_cast<char**>(&a), 10));
    if (*a == ' ') ++a;
    switch (type) {
      case 'f': std::snprintf(buf, sizeof buf, " %.6g", double(r.F(at))); break;
      case 'u': std::snprintf(buf, sizeof buf, " %u", unsigned(r.U16(at))); break;
      case 'b': std::snprintf(buf, sizeof buf, " %u", unsigned(r.U8(at))); break;
      default: std::snprintf(buf, sizeof buf, " %u", unsigned(r.U32(at))); break;
    }
    out += buf;
  }
  return out;
}
