/*
 * Drives a particle from creation to end. Base construction hands over to a behaviour picked by
 * kind number, while a pooled particle is reset, loaded from an emit block, stepped and recycled.
 * A step runs the sequencer hook first, then the track clocks, the emitted motion and the age
 * limit. Sequencer and emitter are called through the shared g_hooks, and an unset hook is
 * skipped. Zero in m_nFlags marks an ended particle; its trail and buffer stay allocated until
 * Recycle, Reset or the destructor frees them.
 */
#include "particles/CTParticle.h"

#include <cstring>

#include "graphics/CMPictureList.h"
#include "graphics/CMTexNameList.h"
#include "math/CTPointChain.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleBehaviours.h"
#include "particles/ParticleKindsAttack.h"
#include "particles/ParticleKindsProjectile.h"
#include "particles/ParticleWorld.h"
#include "vtg/VtgTexCache.h"

namespace {
CTEmitterHooks g_hooks;
}  // namespace

void SetEmitterHooks(const CTEmitterHooks& hooks) { g_hooks = hooks; }

CTParticleBase::CTParticleBase(uint8_t kind, uint16_t texSet, const VtgVector* position) : m_nTexSet(texSet) {
  Init(kind, position);
}

CTParticleBase::CTParticleBase(uint8_t kind, uint16_t texSet, const VtgVector* position, const VtgVector* follow)
    : m_nTexSet(texSet) {
  InitFollowing(kind, position, follow);
}

CTParticleBase::~CTParticleBase() {
  // For a pooled particle Recycle has already run from ~CTParticle, so the trail and buffer are
  // null here and their frees do nothing.
  ReleaseFlyingBlock(*this);
  FreeTrail();
  // Kind 77 borrows its buffer.
  if ((m_nFlags & PF_OWNEXTRA) && m_nKind == 77) m_pBuffer = nullptr;
  delete[] m_pBuffer;
}

void CTParticleBase::Draw() { RunParticleBehaviour(m_nDrawKind, *this); }

void CTParticleBase::SetUvRect(int32_t i, float u0, float v0, float u1, float v1) {
  if (i >= 0 && i < 4) m_vUvRect[i] = {u0, v0, u1, v1};
}

void CTParticleBase::GetUvRect(int32_t i, VtgVector* out) const {
  if (i >= 0 && i < 4 && out) *out = m_vUvRect[i];
}

void CTParticleBase::SetUvRect3(int32_t i, float a, float b, float c) {
  if (i >= 0 && i < 4) m_vUvRect[i].x = a, m_vUvRect[i].y = b, m_vUvRect[i].z = c;
}

void CTParticleBase::Init(uint8_t kind, const VtgVector* position) {
  // These pointers are dropped, not freed, so Init may only run on a particle that owns no trail
  // or buffer.
  m_pBuffer = nullptr;
  m_pTrail = nullptr;
  m_pAlphaSource = nullptr;
  m_vPosition = position ? VtgVector{position->x, position->y, position->z, 0.0f} : VtgVector{0, 0, 0, 0};
  m_nKind = kind;
  m_nFlags = PF_ALIVE;
  m_nPhase = 0;
  m_vRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  m_nSortGroup = 0;
  RunParticleBehaviour(m_nKind, *this);
}

void CTParticleBase::InitFollowing(uint8_t kind, const VtgVector* position, const VtgVector* follow) {
  // Set before Init, because the kind's initialisation runs inside Init and may need the followed
  // point; Init itself leaves m_pFollow alone.
  m_pFollow = follow;
  Init(kind, position);
}

void CTParticleBase::SetTexture(int32_t index) {
  if (index == -1) {
    m_nTexWidth = m_nTexHeight = 32;
    m_nFlags |= PF_UNTEXTURED;
    return;
  }
  // Index 3 becomes set 92. ChangeTexture, by contrast, takes the final id and adds no base.
  m_nTexSet = uint16_t(index + kEffectTextureBase);
  SetTextureSize();
}

void CTParticleBase::SetTextureSize() {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  // A lookup that fails here or below returns early, so the particle keeps the width and height it
  // had.
  if (!mng || !mng->GetTextureNameTable() || m_nTexSet >= mng->GetNameCount()) return;
  const uint32_t page = mng->GetTextureNameTable()[m_nTexSet].word;
  const uint32_t index = mng->GetTextureEntry(int32_t(page), m_nTexSet);
  if (index >= CMPictureList::GetTextureCount()) return;
  const VtgTextureEntry* entry = CMPictureList::GetTexture(index);
  const VtgTexture* texture = entry ? entry->texture.get() : nullptr;
  if (!texture) return;
  m_nTexWidth = uint16_t(VtgTexture__GetLevelWidth(texture, 0));
  m_nTexHeight = uint16_t(VtgTexture__GetLevelHeight(texture, 0));
}

void CTParticleBase::ChangeTexture(uint16_t id) {
  if (id == m_nTexSet) return;
  m_nTexSet = id;
  SetTextureSize();
}

void CTParticleBase::SetRenderMode(uint32_t mode, int32_t keep) {
  m_nFlags = (m_nFlags & ~PF_MODE_MASK) | (mode & PF_MODE_MASK);
  // Mode 0x10 also turns the rotation by 90 degrees about x. The turn is multiplied on, so a
  // second call with keep 0 adds another 90 degrees; a nonzero keep changes only the mode bits.
  if (mode == 0x10 && keep == 0) {
    const VtgQuat turn{0.707107f, 0.0f, 0.0f, 0.707107f};
    VtgQuat r{m_vRotation.x, m_vRotation.y, m_vRotation.z, m_vRotation.w};
    VtgQuat out;
    VtgQuat__Mul(&out, &r, &turn);
    m_vRotation = {out.x, out.y, out.z, out.w};
  }
}

void CTParticleBase::SetDefaultKinds() {
  m_nDrawKind = 119;
  SetDefaultUpdateKind();
}

void CTParticleBase::CreateTrail(float segmentLength) {
  FreeTrail();
  m_pTrail = new CTPointChain;
  m_pTrail->Init(&m_vPosition, 16, segmentLength);
  m_pTrail->gravity = 0.0f;
}

void CTParticleBase::FreeTrail() {
  if (!m_pTrail) return;
  m_pTrail->Free();
  delete m_pTrail;
  m_pTrail = nullptr;
}

bool CTParticleBase::IsOffScreen() const {
  // Phase 0, PF_NOCULL and a failed projection all count as on screen. The limits are inclusive: x
  // 359 is still kept, 360 is off.
  if (m_nPhase == 0 || (m_nFlags & PF_NOCULL)) return false;
  int32_t x = 0, y = 0;
  float depth = 0.0f;
  if (!GetParticleWorld()->WorldToScreen(m_vPosition, &x, &y, &depth)) return false;
  return depth <= 0.0f || x < -359 || x > 359 || y < -271 || y > 271;
}

// The pool's particles are made without their kind's initialisation: the
// reset that follows sets every field it would.
CTParticle::CTParticle() : CTParticleBase(NoInit{}) {
  // Reset only masks bits of m_nFlags and does not touch the three vectors below, so the alive bit
  // and their start values have to be set here.
  m_nFlags = PF_ALIVE;
  m_vTargetPoint = m_vTilt = m_vEmitFollowPrev = {0.0f, 0.0f, 0.0f, 1.0f};
  Reset();
}

CTParticle::~CTParticle() { CTParticle::Recycle(); }

void CTParticle::Reset() {
  // Must come before the rotation is reset below, which gives the particle an identity rotation
  // whatever the mode did.
  SetRenderMode(8, 0);
  m_nFlags &= ~(PF_VISIBLE | PF_BLEND_MASK | PF_CUSTOMDRAW);
  m_vPosition = {0.0f, 0.0f, 0.0f, 0.0f};
  m_vColor = {1.0f, 1.0f, 1.0f, 1.0f};
  m_vScale.x = m_vScale.y = m_vScale.z = 1.0f;
  m_vOffset = m_vVelocity = m_vRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  for (VtgVector& r : m_vUvRect) r = {};
  m_vUvRect[0] = {0.0f, 0.0f, 1.0f, 1.0f};
  std::memset(m_aWork, 0, sizeof m_aWork);
  FreeTrail();
  delete[] m_pBuffer;
  m_pBuffer = nullptr;
  m_pFollow = nullptr;
  m_bTrackClock = 1;
  m_pOwner = nullptr;
  m_nCount = m_nCount2 = 0;
  m_nTexSet = m_nTexWidth = m_nTexHeight = 0;
  for (int16_t& f : m_aTrackFrame) f = 0;
  m_nCurTrack = m_nLifeLimit = m_nAge = 0;
  m_fSpinStep = m_vSpiralCentre[0] = m_vSpiralCentre[1] = 0.0f;
  m_fOrbitRadius = m_fWaveFreqStep = m_fWaveAmpStep = m_fPhase = 0.0f;
  m_qSpinStep = {0.0f, 0.0f, 0.0f, 1.0f};
  m_pSequencer = nullptr;
  for (uint8_t& c : m_aTrackCmd) c = 0;
  m_cEmitBlock = CTEmitBlock{};
  m_cEmitBlock.velocityFactor = m_cEmitBlock.scale = 1.0f;
  m_nLastTrack = 0;
  for (int32_t t = 0; t < kTracks; ++t) m_aLoopCount[t] = m_aLoopPass[t] = m_aLoopStart[t] = m_aRepeatMark[t] = 0;
  m_pEmitter = nullptr;
  m_pEmitFollow = nullptr;
  m_nVariant = 0;
  SetDefaultKinds();
  // Starts past phase 0, the phase in which IsOffScreen never reports a particle as off screen.
  m_nPhase = 1;
}

void CTParticle::Recycle() {
  ReleaseFlyingBlock(*this);
  ReleaseFireballEffect(*this);
  // The hook needs the emitter pointer, so it runs before the pointer is cleared; a cleared
  // pointer also keeps a second Recycle from unlinking twice.
  if (m_pEmitter && g_hooks.unlink) g_hooks.unlink(m_pEmitter, this);
  m_pEmitter = nullptr;
  FreeTrail();
  for (std::vector<uint8_t>& bits : m_aTrackPending) bits.clear();
  m_pSequencer = nullptr;
  delete[] m_pBuffer;
  m_pBuffer = nullptr;
  m_nFlags = 0;
}

void CTParticle::ApplyEmitBlock(const CTEmitBlock& block) {
  m_cEmitBlock = block;
  // The low 16 bits are read as signed: 0xFFFF becomes -1, which selects the untextured 32 x 32
  // form.
  SetTexture(int32_t(int16_t(block.textureIndex & 0xFFFF)));
  m_vScale.x = m_vScale.y = m_vScale.z = block.scale;
}

void CTParticle::MoveEmitted() {
  CTEmitBlock& b = m_cEmitBlock;
  // The rise is added apart from the velocity and is not scaled by velocityFactor; a positive
  // value moves the particle down.
  if (b.risePerFrame != 0.0f) m_vPosition.y += b.risePerFrame;
  // Scaled before it is applied, so the change compounds: velocity 2 with factor 0.5 moves the
  // particle 1, then 0.5, then 0.25.
  if (b.velocityFactor != 1.0f)
    b.m_vEmitVelocity = {b.m_vEmitVelocity.x * b.velocityFactor, b.m_vEmitVelocity.y * b.velocityFactor,
                         b.m_vEmitVelocity.z * b.velocityFactor, b.m_vEmitVelocity.w * b.velocityFactor};
  m_vPosition.x += b.m_vEmitVelocity.x;
  m_vPosition.y += b.m_vEmitVelocity.y;
  m_vPosition.z += b.m_vEmitVelocity.z;
  if (!m_pEmitFollow || !m_pEmitter) return;
  const VtgVector* followed = g_hooks.followedPoint ? g_hooks.followedPoint(m_pEmitter, m_pEmitFollow) : m_pEmitFollow;
  if (!followed) return;
  // Only the target's movement since the last step is added, so the particle keeps its own path
  // relative to it. m_vEmitFollowPrev must hold the target's position before the first step, or
  // the particle jumps by the whole difference.
  const float dx = followed->x - m_vEmitFollowPrev.x, dy = followed->y - m_vEmitFollowPrev.y,
              dz = followed->z - m_vEmitFollowPrev.z;
  if (dx == 0.0f && dy == 0.0f && dz == 0.0f) return;
  m_vPosition.x += dx, m_vPosition.y += dy, m_vPosition.z += dz;
  m_vTargetPoint.x += dx, m_vTargetPoint.y += dy, m_vTargetPoint.z += dz;
  m_vEmitFollowPrev = *followed;
}

void CTParticle::Step() {
  if (!m_pSequencer || !IsAlive()) return;
  if (m_nFlags & PF_CULLED) {
    // m_pEmitter stays set here, which lets a later Recycle still unlink the particle.
    m_nFlags = 0;
    return;
  }
  if (m_pTrail) m_pTrail->Update();
  // Runs before the clocks advance, so the first step after Reset sees frame 0 on each track.
  if (g_hooks.sequencerUpdate) g_hooks.sequencerUpdate(m_pSequencer, this);
  if (m_bTrackClock)
    for (int32_t t = 0; t <= m_nLastTrack && t < kTracks; ++t) ++m_aTrackFrame[t];
  MoveEmitted();
  // A limit of 0 means no end by age. With limit 3, three steps raise the age from 0 to 3 and the
  // fourth ends the particle.
  if (m_nLifeLimit == 0) return;
  if (m_nAge < m_nLifeLimit) {
    ++m_nAge;
  } else {
    m_nFlags = 0;
    if (m_pEmitter && g_hooks.unlink) g_hooks.unlink(m_pEmitter, this);
    m_pEmitter = nullptr;
  }
}
