// The particle source behind every script-driven effect. Built from an
// emitter record (header and keys) or set up in code, it spawns particles at
// its rate from its emission shape, gives each the particle block and hands
// each the command program of its sequencer. It keeps the particles it
// spawned and the child effects its program created, so that stopping or
// destroying it ends them too. World +y points down.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "particles/CTParticle.h"
#include "particles/EmitterRecord.h"
#include "particles/EmitterSequencer.h"
#include "vtg/VtgMath.h"

class CTEffect;

// The limits a record's keys can break; each is logged once per emitter and
// the excess dropped.
enum : uint32_t {
  EML_TRACKS = 0x1,        // a 6th track
  EML_COMMANDS = 0x2,      // a 13th command in a track
  EML_SOUNDS = 0x4,        // a 5th kept sound
  EML_CHANNEL = 0x8,       // a colour channel above 3
  EML_TEXTURE = 0x10,      // a texture set outside the texture-name list
  EML_EFFECTKIND = 0x20,   // an effect kind above 408
  EML_SHAPE = 0x40,        // shape bits 9 to 15
};

inline constexpr uint16_t kLastEffectKind = 408;

class CTEffectEmitter {
 public:
  using ShapeHandler = VtgVector (CTEffectEmitter::*)();

  // The database form: lists empty, vectors (0,0,0,1), the particle block
  // zeroed, counters, links and flag 0x20000 clear; the header is the
  // builder's to fill.
  CTEffectEmitter();
  // The code form: a zeroed header and block (scale and velocity factor 1),
  // then Setup; render mode 8, blend bits and 0x20000 clear.
  CTEffectEmitter(uint16_t flagBits, const VtgVector& position, const VtgVector& direction, float rate,
                  uint16_t emitterLifetime, uint16_t particleLifetime);
  // The record form: the database form built from a record's header (as in
  // the file) and its keys, as the effect script database builds it.
  CTEffectEmitter(const CTEmitterHeader& header, std::span<const CTEmitterKey> keys);
  CTEffectEmitter(const CTEffectEmitter&) = delete;
  CTEffectEmitter& operator=(const CTEffectEmitter&) = delete;
  ~CTEffectEmitter();

  // The builder's steps after the header copy: particle block, shape, align
  // matrix, active, spread direction, halved lifetimes, then every key.
  void BuildFromRecord(const CTEmitterHeader& header, std::span<const CTEmitterKey> keys);

  void Setup(uint16_t flagBits, const VtgVector& position, const VtgVector& direction, float rate,
             uint16_t emitterLifetime, uint16_t particleLifetime);
  // NaN and negative rates are 0; the whole part is cut to 16 bits.
  void SetRate(float rate);
  // 0, 128, ... 1024; other values keep the handler (and are logged).
  void SetShape(uint16_t bits);
  void SetParticleParams(uint16_t textureSet, float rise, float velocityFactor, float scale);
  // The database's name for it, its arguments read from header +56, +16,
  // +20 and +12.
  void SetShapeParams(uint16_t count, float radius, float second, float third) {
    SetParticleParams(count, radius, second, third);
  }
  // Normalises the direction in place (unless 0) and builds the rotation
  // turning the reference axis (+y or -y) onto it.
  void MakeAlignMatrix(VtgVector* direction);
  // The spread cone's rim direction from the header spread angle.
  void MakeSpreadDirection();

  void Update();
  // Starts the stopping phase; force ends particles that would otherwise
  // live on (carriers, or no lifetimes at all).
  void Stop(uint8_t force);
  void KillAll();
  void StopChildren();
  void RemoveChild(CTEffect* effect);
  void RemoveParticle(CTParticle* particle);
  void SetAttachNode(const VtgVector* reference);
  // Adopts an effect made by the program: parent link and child list.
  void AddChild(CTEffect* effect);

  // A key: sets an emitter field or records one command of the program;
  // tags outside 27..96 and the ignored ones change nothing.
  void DecodeCommand(uint16_t tag, const uint8_t* data);
  void NewTrack();

  // The follow target the emitter and its particles read every frame. For
  // an owner about to free the memory [begin, end): every pointer into it
  // is moved to a copy of the point it held, kept by the emitter.
  void SetFollowTarget(const VtgVector* target) { m_pFollow = target; }
  void DetachPointsIn(const void* begin, const void* end);

  uint16_t EmitCount();
  // False when the particle manager had no particle left.
  bool EmitOne();

  // The emission shapes (each returns a point relative to the emitter).
  VtgVector ShapeDisc();
  VtgVector ShapePoint();
  VtgVector ShapeCone();
  VtgVector ShapeCylinder();
  VtgVector ShapeBall();
  VtgVector ShapeBox();
  VtgVector ShapeSegment();

  size_t ParticleCount() const { return particles_.size(); }
  size_t ChildCount() const { return children_.size(); }
  CTParticle* ParticleAt(size_t i) const { return particles_[i]; }
  CTEffect* ChildAt(size_t i) const { return children_[i]; }
  // The limits this emitter's keys broke (EML_ bits).
  uint32_t LimitsBroken() const { return limits_; }
  void NoteLimit(uint32_t limit);
  ShapeHandler GetShapeHandler() const { return m_pShape; }

  uint8_t m_bActive = 0;
  uint8_t m_bStopping = 0;
  CTEmitterHeader m_cHeader{};
  ShapeHandler m_pShape;
  CTEmitterSequencer m_cSequencer;
  uint16_t m_nTrackCount = 0;
  CTEmitBlock m_cBlock{};
  VtgMatrix m_mAlign{};
  uint16_t m_nIntervalCounter = 0;
  uint16_t m_nAge = 0;
  const VtgVector* m_pFollow = nullptr;
  VtgVector m_vSpreadDir{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector m_vFollowOffset{0.0f, 0.0f, 0.0f, 1.0f};
  const VtgVector* m_pAttach = nullptr;
  VtgVector m_vParticleOffset{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector m_vParticleTilt{0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t m_bKeepRunning = 0;

 private:
  void Clear();
  void EndParticles();
  // Records a command into the current track, minding the limits.
  void Record(uint8_t command, const CTCommandRecord& record);

  std::vector<CTParticle*> particles_;
  std::vector<CTEffect*> children_;
  // Copies of the points DetachPointsIn moved followers onto; a deque keeps
  // their addresses.
  std::deque<VtgVector> detached_;
  uint32_t limits_ = 0;
};

// The texture sets an emitter may name: the particle manager's texture-name
// list when one exists, else the texture table's 512 ids.
bool EmitterTextureSetFits(uint32_t textureSet);
