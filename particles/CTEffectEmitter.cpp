/*
 * Emits particles from a shape around a position and keeps hold of them until they end. An emitter
 * is set up from plain values through Setup or from a record through BuildFromRecord. Update then
 * moves it with its followed point, asks EmitCount how many particles are due and calls EmitOne
 * for each. Stop ends emission, and a later Update makes the emitter inactive once its particles
 * and child effects are gone, while KillAll does so at once. Particles and children point back to
 * the emitter, and EndParticles and StopChildren clear those links.
 */
#include "particles/CTEffectEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/Random.h"
#include "iface/CMEffectMng.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void SequencerStep(CTEmitterSequencer* sequencer, CTParticle* particle) { sequencer->Update(particle); }
void Unlink(CTEffectEmitter* emitter, CTParticle* particle) { emitter->RemoveParticle(particle); }
const VtgVector* Followed(CTEffectEmitter*, const VtgVector* follow) { return follow; }

void InstallHooks() {
  // The static makes the hooks be set once, by the first emitter built; the other constructors
  // delegate to the default one, so they need no call of their own.
  static const bool installed = [] {
    SetEmitterHooks({SequencerStep, Unlink, Followed});
    return true;
  }();
  (void)installed;
}

bool InRange(const void* p, const void* begin, const void* end) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  return a >= reinterpret_cast<uintptr_t>(begin) && a < reinterpret_cast<uintptr_t>(end);
}

float Length3(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

CTEffectEmitter::CTEffectEmitter() : m_pShape(&CTEffectEmitter::ShapePoint) {
  InstallHooks();
  Clear();
}

CTEffectEmitter::CTEffectEmitter(uint16_t flagBits, const VtgVector& position, const VtgVector& direction, float rate,
                                 uint16_t emitterLifetime, uint16_t particleLifetime)
    : CTEffectEmitter() {
  m_cHeader = CTEmitterHeader{};
  // Reset before Setup, which writes the emit velocity into this block; the other way round the
  // velocity would be lost. Scale and velocity factor become 1, where Clear left 0.
  m_cBlock = CTEmitBlock{};
  m_cBlock.scale = m_cBlock.velocityFactor = 1.0f;
  Setup(flagBits, position, direction, rate, emitterLifetime, particleLifetime);
  m_cHeader.flags = (m_cHeader.flags & ~(EMF_MODE_MASK | EMF_BLEND_MASK | EMF_STOPKILLS)) | 0x8;
  m_bKeepRunning = 0;
  m_nTrackCount = 0;
  m_nIntervalCounter = m_nAge = 0;
  m_pFollow = nullptr;
  m_pAttach = nullptr;
}

CTEffectEmitter::CTEffectEmitter(const CTEmitterHeader& header, std::span<const CTEmitterKey> keys)
    : CTEffectEmitter() {
  BuildFromRecord(header, keys);
}

CTEffectEmitter::~CTEffectEmitter() { KillAll(); }

void CTEffectEmitter::Clear() {
  particles_.clear();
  children_.clear();
  const VtgVector unit{0.0f, 0.0f, 0.0f, 1.0f};
  m_vSpreadDir = m_vFollowOffset = m_vParticleOffset = m_vParticleTilt = unit;
  m_cBlock = CTEmitBlock{};
  m_cBlock.scale = m_cBlock.velocityFactor = 0.0f;
  VtgMath__MtxIdentity(&m_mAlign);
  m_nIntervalCounter = m_nAge = 0;
  m_pFollow = nullptr;
  m_pAttach = nullptr;
  m_nTrackCount = 0;
  m_bKeepRunning = 0;
  m_cHeader.flags &= ~EMF_STOPKILLS;
}

void CTEffectEmitter::BuildFromRecord(const CTEmitterHeader& header, std::span<const CTEmitterKey> keys) {
  m_cHeader = header;
  // A copy, because MakeAlignMatrix normalises its argument in place and the length of the
  // header's direction is still needed as the emit speed.
  VtgVector axis = m_cHeader.direction;
  if (!EmitterTextureSetFits(m_cHeader.textureSet)) {
    NoteLimit(EML_TEXTURE);
    SetParticleParams(0xFFFF, m_cHeader.rise, m_cHeader.velocityFactor, m_cHeader.scale);
  } else {
    SetParticleParams(m_cHeader.textureSet, m_cHeader.rise, m_cHeader.velocityFactor, m_cHeader.scale);
  }
  // The block's velocity is the header direction, as in the code form.
  m_cBlock.m_vEmitVelocity = m_cHeader.direction;
  SetShape(uint16_t(m_cHeader.flags & EMF_SHAPE_MASK));
  MakeAlignMatrix(&axis);
  m_bActive = 1;
  m_bStopping = 0;
  MakeSpreadDirection();
  // A stored 60 becomes 30 and 3 becomes 1. A 1 is left alone, since halving it would give 0,
  // which stands for no limit.
  if (m_cHeader.particleLifetime >= 2) m_cHeader.particleLifetime = (m_cHeader.particleLifetime >> 1) & 0xFFFF;
  if (m_cHeader.emitterLifetime >= 2) m_cHeader.emitterLifetime = (m_cHeader.emitterLifetime >> 1) & 0xFFFF;
  // The rate and interval stay as stored, but a fraction without a usable
  // interval would never be emitted: such an interval is recomputed.
  if (!(m_cHeader.rate > 0.0f)) m_cHeader.rate = 0.0f;
  if (!(m_cHeader.interval > 0.0f)) SetRate(m_cHeader.rate);
  for (const CTEmitterKey& key : keys) DecodeCommand(key.tag, key.data);
}

void CTEffectEmitter::Setup(uint16_t flagBits, const VtgVector& position, const VtgVector& direction, float rate,
                            uint16_t emitterLifetime, uint16_t particleLifetime) {
  VtgVector axis = direction;
  m_cHeader.flags = (m_cHeader.flags & ~EMF_SHAPE_MASK) | flagBits;
  m_cHeader.position = position;
  m_cHeader.direction = direction;
  m_cHeader.emitterLifetime = emitterLifetime;
  m_cHeader.particleLifetime = particleLifetime;
  m_cBlock.m_vEmitVelocity = direction;
  SetShape(uint16_t(m_cHeader.flags & EMF_SHAPE_MASK));
  MakeAlignMatrix(&axis);
  m_bActive = 1;
  m_bStopping = 0;
  SetRate(rate);
}

void CTEffectEmitter::SetRate(float rate) {
  // NaN and negative rates emit nothing; the whole part fits 16 bits.
  if (!(rate > 0.0f)) rate = 0.0f;
  m_cHeader.rate = rate;
  const uint16_t n = uint16_t(std::min(rate, 65535.0f));
  const float f = std::fabs(rate - float(n));
  if (f == 0.0f) {
    m_cHeader.interval = 0.0f;
    return;
  }
  float s = 0.0f;
  if (f >= 0.1f) s = 10.0f;
  else if (f >= 0.01f) s = 100.0f;
  else if (f >= 0.001f) s = 1000.0f;
  else if (f >= 0.0001f) s = 10000.0f;
  else if (f >= 0.00001f) s = 100000.0f;
  if (s == 0.0f) {
    m_cHeader.interval = 65535.0f;
    return;
  }
  // The factor s cancels out, leaving 1 / f cut to a whole number: a rate of 2.25 has f = 0.25, so
  // 10 / 2.5 gives an interval of 4, and a rate of 0.3 gives 3.
  const float frames = s / (f * s);
  m_cHeader.interval = float(uint16_t(std::min(frames, 65535.0f)));
}

void CTEffectEmitter::SetParticleParams(uint16_t textureSet, float rise, float velocityFactor, float scale) {
  m_cBlock.textureIndex = textureSet;
  m_cBlock.risePerFrame = rise * 2.0f;
  m_cBlock.velocityFactor = velocityFactor;
  m_cBlock.scale = scale;
}

void CTEffectEmitter::MakeAlignMatrix(VtgVector* d) {
  VtgMath__MtxIdentity(&m_mAlign);
  const float len = Length3(*d);
  if (len == 0.0f || !std::isfinite(len)) return;
  *d = {d->x / len, d->y / len, d->z / len, 0.0f};
  // The turn starts from whichever vertical the direction leans towards, so it is at most 90
  // degrees: (1, 0, 0) is reached from (0, -1, 0) by a quarter turn. A direction straight up or
  // down keeps the identity.
  const VtgVector r{0.0f, d->y > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
  if (d->x == 0.0f && d->z == 0.0f && d->w == 0.0f && (d->y == 1.0f || d->y == -1.0f)) return;
  VtgVector axis;
  VtgMath__Vec3Cross(&axis, &r, d);
  const float alen = Length3(axis);
  if (alen == 0.0f) return;
  axis = {axis.x / alen, axis.y / alen, axis.z / alen, 0.0f};
  // Rounding can push the dot product just past 1, where acos would give NaN.
  const float angle = std::acos(std::clamp(VtgMath__Vec3Dot(&r, d), -1.0f, 1.0f));
  VtgQuat q;
  MakeQuatAxisAngle(&q, &axis, angle);
  QuatToMatrix(&m_mAlign, &q);
}

void CTEffectEmitter::MakeSpreadDirection() {
  float a = m_cHeader.spread / 180.0f;
  // Brings angles over half a turn to the negative side: a spread of 270 gives 1.5, then -0.5, so
  // straight down is turned by -90 degrees.
  if (a > 1.0f) a -= 2.0f;
  m_vSpreadDir = {0.0f, -1.0f, 0.0f, 1.0f};
  RotateXY(&m_vSpreadDir, a * kPi);
}

void CTEffectEmitter::Update() {
  if (children_.empty() && particles_.empty() && m_bStopping) {
    m_bActive = 0;
    return;
  }
  const uint32_t flags = m_cHeader.flags;
  // Done before the stopping test, so a stopped emitter keeps following while its last particles
  // live.
  if (!(flags & EMF_CARRIER) && (flags & EMF_FOLLOW) && m_pFollow) {
    const VtgVector& t = *m_pFollow;
    m_cHeader.position = {t.x + m_vFollowOffset.x, t.y + m_vFollowOffset.y, t.z + m_vFollowOffset.z,
                          t.w + m_vFollowOffset.w};
  }
  if (m_bStopping) return;
  if (!(flags & EMF_NOEMIT)) {
    const uint16_t n = EmitCount();
    for (uint16_t i = 0; i < n; ++i)
      if (!EmitOne()) break;  // the pools are empty: no use asking again this frame
    if (flags & EMF_INTERVAL) ++m_nIntervalCounter;
  }
  if (m_cHeader.emitterLifetime != 0) {
    ++m_nAge;
    if (m_nAge >= m_cHeader.emitterLifetime) Stop(0);
  }
}

uint16_t CTEffectEmitter::EmitCount() {
  const float rate = m_cHeader.rate > 0.0f ? m_cHeader.rate : 0.0f;
  uint16_t n = uint16_t(std::min(rate, 65535.0f));
  const float fraction = rate - float(n);
  if (m_cHeader.flags & EMF_INTERVAL) {
    // With an interval of 4 the first extra particle comes on the fifth update and then on every
    // fourth, because Update raises the counter again right after this reset. A rate of 2.25 thus
    // emits 2, and 3 on those updates.
    if (m_cHeader.interval > 0.0f && m_cHeader.interval <= float(m_nIntervalCounter)) {
      m_nIntervalCounter = 0;
      ++n;
    }
  } else if (GetRandomFloat(1.0f) <= fraction) {
    // Without EMF_INTERVAL the fraction is a chance: a rate of 2.25 emits a third particle in
    // about one update out of four.
    ++n;
  }
  return n;
}

bool CTEffectEmitter::EmitOne() {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  CTParticle* p = mng ? mng->CreateBlankBright() : nullptr;
  if (!p) return false;
  particles_.push_back(p);
  m_cSequencer.Attach(p, m_nTrackCount);
  p->m_pEmitter = this;
  if (m_bKeepRunning) p->m_nFlags |= PF_NOPAUSE;
  const uint32_t flags = m_cHeader.flags;
  if (flags & EMF_CARRIER) {
    // Invisible and unlimited: such particles only carry the program.
    p->m_nFlags &= ~PF_VISIBLE;
    p->m_nLifeLimit = 0;
    return true;
  }
  p->SetRenderMode(flags & EMF_MODE_MASK, 0);
  p->m_nFlags = (p->m_nFlags & ~PF_BLEND_MASK) | (flags & EMF_BLEND_MASK);
  p->m_nLifeLimit = uint16_t(m_cHeader.particleLifetime);
  if (flags & EMF_SCREENSCALE) p->m_nFlags |= PF_SCREENSCALE;
  if (flags & EMF_GROUNDALIGNED) p->m_nFlags |= PF_GROUNDALIGNED;
  const VtgVector& at = m_cHeader.position;
  if (flags & EMF_FACETARGET) {
    p->m_vTargetPoint = {at.x + m_vParticleOffset.x, at.y + m_vParticleOffset.y, at.z + m_vParticleOffset.z,
                         at.w + m_vParticleOffset.w};
    p->m_nFlags |= PF_FACETARGET;
    if (Length3(m_vParticleTilt) != 0.0f) p->m_vTilt = m_vParticleTilt;
  }
  if (flags & EMF_NOCULL) p->m_nFlags |= PF_NOCULL;
  const VtgVector point = (this->*m_pShape)();
  if (m_cHeader.spread != 0.0f && m_cHeader.spread != 360.0f) {
    // A radius of 0 has no rim: every particle leaves from the centre.
    const float t = m_cHeader.radius != 0.0f ? Length3(point) / m_cHeader.radius : 0.0f;
    // The direction blends from straight down at the centre to m_vSpreadDir at the rim: with a
    // radius of 10, a point 5 away has t = 0.5 and gets an even mix.
    VtgVector d{m_vSpreadDir.x * t, m_vSpreadDir.y * t + -1.0f * (1.0f - t), m_vSpreadDir.z * t,
                m_vSpreadDir.w * t + (1.0f - t)};
    // Turns the direction to the side the point lies on: a point on +X gives atan2 = pi/2 and so a
    // yaw of 0. Results outside -pi to pi are wrapped back.
    double yaw = std::atan2(double(point.x), double(point.z)) - std::numbers::pi / 2;
    if (yaw < -std::numbers::pi) yaw += 2 * std::numbers::pi;
    else if (yaw > std::numbers::pi) yaw -= 2 * std::numbers::pi;
    RotateXZ(&d, float(yaw));
    const float len = Length3(d);
    if (len != 0.0f) VtgMath__Vec3Normalize(&d, &d);
    // Only the length of the block's velocity is used. The result is written back, so each
    // particle replaces the direction and passes the speed on to the next.
    const float speed = Length3(m_cBlock.m_vEmitVelocity);
    m_cBlock.m_vEmitVelocity = {d.x * speed, d.y * speed, d.z * speed, d.w * speed};
  }
  p->m_vPosition = {at.x + point.x, at.y + point.y, at.z + point.z, at.w + point.w};
  if ((flags & EMF_PARTICLESFOLLOW) && m_pFollow) {
    p->m_pEmitFollow = m_pFollow;
    p->m_vEmitFollowPrev = *m_pFollow;
  }
  if (flags & EMF_TRAIL) {
    p->SetDefaultKinds();
    p->CreateTrail(2.0f);
    p->m_nFlags |= PF_CUSTOMDRAW;
  }
  p->ApplyEmitBlock(m_cBlock);
  return true;
}

void CTEffectEmitter::EndParticles() {
  for (CTParticle* p : particles_) {
    // Flags of 0 mark the particle as ended; the manager returns it to its pool when its list next
    // runs. The pointers are cleared now because the emitter may be gone by then.
    p->m_nFlags = 0;
    p->m_pEmitter = nullptr;
    p->m_pSequencer = nullptr;
  }
  particles_.clear();
}

void CTEffectEmitter::Stop(uint8_t force) {
  m_bStopping = 1;
  const uint32_t flags = m_cHeader.flags;
  if ((flags & EMF_CARRIER) && force == 0) {
    // Carriers live on: their program may still place, sound or spawn.
  } else if (flags & EMF_STOPKILLS) {
    EndParticles();
  } else if (m_cHeader.particleLifetime == 0) {
    // Particles with a lifetime run out by themselves. Unlimited ones are ended here unless the
    // emitter has a lifetime of its own and the stop is not forced, as when Update calls Stop(0)
    // on reaching that lifetime.
    if (m_cHeader.emitterLifetime == 0 || force != 0) EndParticles();
  }
  StopChildren();
}

void CTEffectEmitter::KillAll() {
  m_bActive = 0;
  EndParticles();
  StopChildren();
}

void CTEffectEmitter::StopChildren() {
  // Taken first: stopping an effect may end it and have it call RemoveChild.
  std::vector<CTEffect*> children;
  children.swap(children_);
  CMEffectMng* mng = CMEffectMng::Get();
  for (CTEffect* e : children) {
    e->m_pParentEmitter = nullptr;
    if (mng) mng->StopEffect(e);
  }
}

void CTEffectEmitter::RemoveChild(CTEffect* effect) {
  auto it = std::find(children_.begin(), children_.end(), effect);
  if (it == children_.end()) return;
  effect->m_pParentEmitter = nullptr;
  children_.erase(it);
}

void CTEffectEmitter::AddChild(CTEffect* effect) {
  if (!effect) return;
  effect->m_pParentEmitter = this;
  children_.push_back(effect);
}

void CTEffectEmitter::RemoveParticle(CTParticle* particle) {
  // The last entry takes the freed place, so the order of particles_ changes and this must not be
  // called while looping over it.
  auto it = std::find(particles_.begin(), particles_.end(), particle);
  if (it == particles_.end()) return;
  *it = particles_.back();
  particles_.pop_back();
}

void CTEffectEmitter::SetAttachNode(const VtgVector* reference) {
  m_pAttach = reference;
  for (CTEffect* e : children_)
    if (e->m_pEmitter) e->m_pEmitter->SetAttachNode(reference);
}

// Call while the points in [begin, end) can still be read: each pointer into that range is moved
// to a copy that keeps the point's last value.
void CTEffectEmitter::DetachPointsIn(const void* begin, const void* end) {
  auto moved = [&](const VtgVector* p) -> const VtgVector* {
    if (!p || !InRange(p, begin, end)) return p;
    detached_.push_back(*p);
    // The address is handed out, so detached_ must keep its elements in place when it grows.
    return &detached_.back();
  };
  const VtgVector* oldFollow = m_pFollow;
  m_pFollow = moved(m_pFollow);
  m_pAttach = moved(m_pAttach);
  for (CTParticle* p : particles_) {
    if (!p->m_pEmitFollow || !InRange(p->m_pEmitFollow, begin, end)) continue;
    // Particles that followed the emitter's own point share its copy; others get one of their own.
    p->m_pEmitFollow = p->m_pEmitFollow == oldFollow ? m_pFollow : moved(p->m_pEmitFollow);
  }
}
