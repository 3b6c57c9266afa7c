// The particle base and the pooled particle every behaviour kind runs on.
// Fields are public: the behaviours, the spawn functions' callers and the
// draws read and write them directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "vtg/VtgMath.h"

struct CTPointChain;
class CTEffectEmitter;
class CTEmitterSequencer;

enum : uint32_t {
  PF_ALIVE = 0x1,
  PF_VISIBLE = 0x2,
  PF_MODE_MASK = 0x18,
  PF_BLEND_MASK = 0x60,
  PF_CULLED = 0x80,
  PF_NOCULL = 0x100,
  PF_CUSTOMDRAW = 0x200,
  PF_SCREENSCALE = 0x400,
  PF_POINTFILTER = 0x800,
  PF_SUBRECT = 0x1000,
  PF_TRIANGLE = 0x2000,
  PF_UNTEXTURED = 0x8000,
  PF_GROUNDALIGNED = 0x40000,
  PF_FACETARGET = 0x80000,
  PF_OWNBASIS = 0x100000,
  PF_DOUBLECOLOR = 0x200000,
  PF_PASS_MASK = 0x1C00000,
  PF_OWNEXTRA = 0x4000000,
  PF_NOPAUSE = 0x8000000,
};

// The effect pictures' ids start here in the field's texture-name list.
inline constexpr int32_t kEffectTextureBase = 89;
inline constexpr int32_t kParticleKinds = 123;

class CTParticleBase {
 public:
  CTParticleBase(uint8_t kind, uint16_t texSet, const VtgVector* position);
  CTParticleBase(uint8_t kind, uint16_t texSet, const VtgVector* position, const VtgVector* follow);
  CTParticleBase(const CTParticleBase&) = delete;
  CTParticleBase& operator=(const CTParticleBase&) = delete;
  virtual ~CTParticleBase();

  virtual void Step() {}
  // Runs the draw kind.
  virtual void Draw();
  virtual bool IsPooled() const { return false; }
  virtual void Recycle() {}
  virtual void SetUvRect(int32_t i, float u0, float v0, float u1, float v1);
  virtual void GetUvRect(int32_t i, VtgVector* out) const;
  virtual void SetUvRect3(int32_t i, float a, float b, float c);

  // Position, kind and alive flag, then the kind's initialisation call.
  void Init(uint8_t kind, const VtgVector* position);
  void InitFollowing(uint8_t kind, const VtgVector* position, const VtgVector* follow);
  // -1: untextured 32 x 32; otherwise an effect picture (index + 89).
  void SetTexture(int32_t index);
  void SetTextureIndex(int32_t index) { SetTexture(index); }
  void SetTextureSize();
  void ChangeTexture(uint16_t id);
  void SetRenderMode(uint32_t mode, int32_t keep);
  void SetBlendMode(uint32_t mode, int32_t keep) { SetRenderMode(mode, keep); }
  void SetDefaultKinds();
  void SetDefaultUpdateKind() { m_nKind = 118; }
  void SetKind118() { SetDefaultKinds(); }
  void CreateTrail(float segmentLength);
  void FreeTrail();
  bool IsOffScreen() const;
  bool IsAlive() const { return (m_nFlags & PF_ALIVE) != 0; }
  uint32_t RenderMode() const { return m_nFlags & PF_MODE_MASK; }
  // The 16-bit words at the start of the work area that creators overwrite
  // after creation (the explosion's attack kind, mode and record value).
  uint16_t GetWorkWord(int32_t i) const {
    uint16_t v;
    std::memcpy(&v, m_aWork + 2 * i, sizeof v);
    return v;
  }
  void SetWorkWord(int32_t i, uint16_t v) { std::memcpy(m_aWork + 2 * i, &v, sizeof v); }

  VtgVector m_vPosition{};
  VtgVector m_vOffset{};
  VtgVector m_vVelocity{};
  VtgVector m_vScale{1.0f, 1.0f, 1.0f, 1.0f};
  VtgVector m_vRotation{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector m_vColor{1.0f, 1.0f, 1.0f, 1.0f};
  VtgVector m_vUvRect[4]{};
  alignas(16) uint8_t m_aWork[256]{};
  CTPointChain* m_pTrail = nullptr;
  const VtgVector* m_pFollow = nullptr;
  uint8_t* m_pBuffer = nullptr;
  const float* m_pAlphaSource = nullptr;
  const void* m_pOwner = nullptr;
  float m_fWork = 0.0f;
  uint32_t m_nFlags = 0;
  uint16_t m_nTexSet = 0;
  uint16_t m_nTexWidth = 0;
  uint16_t m_nTexHeight = 0;
  uint8_t m_nKind = 0;
  uint8_t m_nDrawKind = 0;
  uint8_t m_nPhase = 0;
  uint8_t m_nCount = 0;
  uint8_t m_nCount2 = 0;
  void* m_pExtra = nullptr;
  uint8_t m_nSortGroup = 0;
  uint8_t m_nVariant = 0;
  uint8_t m_nPool = 0;
  // Raised each time a pool hands the particle out; a ParticleRef compares it.
  uint32_t m_nLife = 0;

 protected:
  // For the pooled particle: the fields stored, no initialisation call.
  struct NoInit {};
  explicit CTParticleBase(NoInit) {}
};

// The emitter's particle block, 64 bytes.
struct CTEmitBlock {
  VtgVector m_vEmitVelocity{};
  uint32_t textureIndex = 0;
  float risePerFrame = 0.0f;
  float velocityFactor = 1.0f;
  float scale = 1.0f;
  VtgVector m_vColorStep{};
  VtgVector m_vStep{};
};
static_assert(sizeof(CTEmitBlock) == 64);

class CTParticle final : public CTParticleBase {
 public:
  static constexpr int32_t kTracks = 5;

  CTParticle();
  ~CTParticle() override;

  void Step() override;
  bool IsPooled() const override { return true; }
  void Recycle() override;
  void Reset();
  void ApplyEmitBlock(const CTEmitBlock& block);
  void MoveEmitted();

  uint8_t m_bTrackClock = 1;
  int16_t m_aTrackFrame[kTracks]{};
  uint16_t m_nCurTrack = 0;
  uint16_t m_nLifeLimit = 0;
  uint16_t m_nAge = 0;
  float m_fSpinStep = 0.0f;
  float m_vSpiralCentre[2]{};
  float m_fOrbitRadius = 0.0f;
  float m_fWaveFreqStep = 0.0f;
  float m_fWaveAmpStep = 0.0f;
  float m_fPhase = 0.0f;
  VtgQuat m_qSpinStep{0.0f, 0.0f, 0.0f, 1.0f};
  CTEmitterSequencer* m_pSequencer = nullptr;
  std::vector<uint8_t> m_aTrackPending[kTracks];
  uint8_t m_aTrackCmd[kTracks]{};
  CTEmitBlock m_cEmitBlock{};
  uint16_t m_nLastTrack = 0;
  uint8_t m_aLoopCount[kTracks]{};
  uint8_t m_aLoopPass[kTracks]{};
  uint8_t m_aLoopStart[kTracks]{};
  uint8_t m_aRepeatMark[kTracks]{};
  CTEffectEmitter* m_pEmitter = nullptr;
  VtgVector m_vTargetPoint{};
  VtgVector m_vTilt{};
  const VtgVector* m_pEmitFollow = nullptr;
  VtgVector m_vEmitFollowPrev{};
  // Set while the particle sits in its pool's free stack.
  uint8_t m_bInPool = 0;
};

// Counts the managers made; 0 while none exists.
uint32_t CurrentParticleManager();

// A kept particle: answers null once the particle has ended, its pool has
// handed it to someone else or its manager has gone.
struct ParticleRef {
  CTParticleBase* particle = nullptr;
  uint32_t life = 0;
  uint32_t manager = 0;

  ParticleRef() = default;
  explicit ParticleRef(CTParticleBase* p) : particle(p), life(p ? p->m_nLife : 0), manager(CurrentParticleManager()) {}
  CTParticleBase* Get() const {
    if (!particle || manager == 0 || manager != CurrentParticleManager()) return nullptr;
    return particle->m_nLife == life && particle->IsAlive() ? particle : nullptr;
  }
  void Clear() { particle = nullptr; }
  // Ends the particle if it still lives, and forgets it.
  void Kill() {
    if (CTParticleBase* p = Get()) p->m_nFlags = 0;
    Clear();
  }
};

// What the effect emitter and its command sequencer hand the particles: the
// sequencer's step for one particle, and the emitter's unlink of a particle
// (with the emitter's follow-object flag). Null while no emitter is built.
struct CTEmitterHooks {
  void (*sequencerUpdate)(CTEmitterSequencer* sequencer, CTParticle* particle) = nullptr;
  void (*unlink)(CTEffectEmitter* emitter, CTParticle* particle) = nullptr;
  // The followed object's position when the emitter follows an object.
  const VtgVector* (*followedPoint)(CTEffectEmitter* emitter, const VtgVector* follow) = nullptr;
};
void SetEmitterHooks(const CTEmitterHooks& hooks);
