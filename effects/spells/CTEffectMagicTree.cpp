/*
 * Runs a tree spell in which points placed round the caster carry sparks and links, and
 * lightning-like sprites are reshaped every frame by rewriting their vertices. Update waits
 * without a state until Start picks one by level; from then on each call steps the tint, runs the
 * state, ages the strikes and advances the frame, in that order. Effects and particles are handed
 * addresses of balls_ entries inside this object, so those entries must stay in place while in
 * use, and the destructor cleans up before it calls Detach for the object's whole size.
 */
#include "effects/spells/CTEffectMagicTree.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/EffectClasses.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"
#include "particles/EmitterShapes.h"
#include "particles/ParticleSpawn.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTint[4] = {0.00078264f, 0.00588235f, 0.0156863f, 1.0f};
constexpr float kTintStep[3] = {0.00078264f, 0.00588235f, 0.0156863f};
// Drawn anew at the start of every strike update.
uint8_t g_flipU = 0, g_flipV = 0;
float g_swayAmplitude = 20.0f;
}  // namespace

CTEffectMagicTree::CTEffectMagicTree(const VtgMatrix* owner, uint8_t level) : CTEffectMagic(owner, level, 40, kTint) {}

CTEffectMagicTree::~CTEffectMagicTree() {
  Cleanup();
  Detach(sizeof *this);
}

int32_t CTEffectMagicTree::Update() {
  if (!state_) {
    // The 41st call starts the level but still returns; the state first runs on the next call, at
    // frame 0.
    if (++frame_ == 41) {
      Start();
      frame_ = 0;
    }
    return 0;
  }
  spell::StepTint(tint_, kTintStep, level_);
  if ((this->*state_)()) return 2;
  // Timers advance after the state has used them, so a strike is first drawn with timer 0, in the
  // same update that created it.
  for (int i = 0; i < kStrikes; ++i)
    if (strikes_[i]) ++strikeTimers_[i];
  ++frame_;
  return 0;
}

void CTEffectMagicTree::Start() {
  CMEffectMngImp* m = spell::Mng();
  switch (level_) {
    case 0:
      state_ = &CTEffectMagicTree::StateL1;
      for (int i = 0; i < 5; ++i) {
        balls_[i] = *Caster();
        if (m) m->CreateEffect(179, &balls_[i], nullptr);
      }
      break;
    case 1:
      state_ = &CTEffectMagicTree::StateL2;
      break;
    default:
      state_ = &CTEffectMagicTree::StateL3;
      for (int i = 0; i < kBalls; ++i) {
        balls_[i] = *Caster();
        balls_[i].y -= 32.0f;
        if (m) m->CreateEffect(184, &balls_[i], nullptr);
      }
      break;
  }
  spell::StartCommon(100.0f, 0.05f, 79, level_);
}

int32_t CTEffectMagicTree::StateL1() {
  const int32_t f = int32_t(frame_);
  if (phase_ == 0) {
    for (int i = 0; i < 5; ++i) {
      // The five balls leave the caster 72 degrees apart, 0.375 units an update. Frames 0 to 40
      // make 41 moves, about 15.4 units in all.
      float a = float(i) * 2.0f * kPi / 5.0f;
      if (a > kPi) a -= 2.0f * kPi;
      balls_[i].x += std::sin(a) * 15.0f * 0.025f;
      balls_[i].z += std::cos(a) * 15.0f * 0.025f;
    }
    if (f == 40) {
      spell::Piece(owner_, 180);
      phase_ = 1;
    }
  } else {
    if (f % 3 == 0)
      for (int i = 0; i < 5; ++i) SpawnSpark(i);
    if (f == 60) spell::Hit(nullptr, 30.0f);
    if (f == 90) {
      if (CMEffectMngImp* m = spell::Mng()) m->StopKind(180, 0, 0);
      Cleanup();
      return 1;
    }
  }
  AgeSparks();
  return 0;
}

int32_t CTEffectMagicTree::StateL2() {
  // A turn is used up even when no slot or sprite is free, so the limit of eight counts attempts
  // and not strikes shown.
  if (strikeWait_ >= 10 && strikeCount_ < 8) {
    const VtgVector offset = RandomPointOnRing(*VtgMath__GetIdentityMatrix(), false, 30.0f);
    const int slot = FindFreeStrike();
    if (slot >= 0) {
      CreateStrike(slot);
      if (CTSpriteParticle* s = strikes_[slot]) {
        // CreateStrike has just put the sprite back over the caster, so the offset is added once
        // to a fresh position.
        s->m_vPosition.x += offset.x, s->m_vPosition.y += offset.y, s->m_vPosition.z += offset.z;
      }
    }
    strikeWait_ = 0;
    ++strikeCount_;
  }
  for (int i = 0; i < kStrikes; ++i)
    if (strikes_[i]) UpdateStrike(i);
  if (frame_ == 120) {
    spell::Hit(nullptr, 50.0f);
    for (int i = 0; i < kStrikes; ++i) KillStrike(i);
    return 1;
  }
  ++strikeWait_;
  return 0;
}

int32_t CTEffectMagicTree::StateL3() {
  // Each row names two balls to be joined, and no pair appears twice.
  static constexpr int kPairs[16][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 4}, {1, 5}, {1, 7},
                                        {2, 3}, {2, 6}, {2, 8}, {3, 4}, {3, 5}, {3, 7}, {4, 6}, {4, 8}};
  const int32_t f = int32_t(frame_);
  switch (phase_) {
    case 0:
      for (int i = 0; i < kBalls; ++i) PlaceCageBall(i);
      if (f == 30) {
        // By frame 30 PlaceCageBall returns early for every ball, so the links are made between
        // points that have come to rest.
        for (const auto& p : kPairs) LinkBalls(p[0], p[1]);
        spell::Piece(owner_, 180);
        spell::Hit(nullptr, 30.0f);
        phase_ = 1;
      }
      break;
    case 1:
      if (f % 4 == 0)
        for (int i = 0; i < kBalls; ++i) SpawnSpark(i);
      if (strikeWait_ >= 9 && strikeCount_ < 8) {
        // Each turn moves 45 degrees on, so eight turns go once round an ellipse reaching 35 in x
        // and 30 in z.
        const float ox = 35.0f * std::sin(strikeAngle_), oz = 30.0f * std::cos(strikeAngle_);
        const int slot = FindFreeStrike();
        if (slot >= 0) {
          CreateStrike(slot);
          if (CTSpriteParticle* s = strikes_[slot]) s->m_vPosition.x += ox, s->m_vPosition.z += oz;
        }
        strikeWait_ = 0;
        ++strikeCount_;
        strikeAngle_ += kPi / 4.0f;
        while (strikeAngle_ > kPi) strikeAngle_ -= 2.0f * kPi;
      } else if (f >= 135) {
        phase_ = 2;
      }
      for (int i = 0; i < kStrikes; ++i)
        if (strikes_[i]) UpdateStrike(i);
      ++strikeWait_;
      break;
    default:
      // Only the first linkCount_ entries were filled; a link whose particle is gone is passed
      // over.
      for (int i = 0; i < linkCount_; ++i)
        if (CTParticleBase* p = links_[i].Get()) p->m_vColor.w -= 0.1f;
      if (f == 150) {
        if (CMEffectMngImp* m = spell::Mng()) {
          m->StopKind(184, 0, 0);
          m->StopKind(180, 0, 0);
          m->StopKind(176, 0, 0);
        }
        Cleanup();
        return 1;
      }
      break;
  }
  AgeSparks();
  return 0;
}

void CTEffectMagicTree::PlaceCageBall(int i) {
  const int32_t f = int32_t(frame_);
  // Ball 0 stays where Start put it. The others slide down a circle of radius 30 and stop in
  // groups, which leaves them at different heights: balls 1 to 4 are last moved on frame 9, 5 to 8
  // on frame 19 and 9 on frame 29.
  if (i == 0) return;
  if (i <= 4 && f >= 10) return;
  if (i >= 5 && i <= 8 && f >= 20) return;
  if (i == 9 && f >= 30) return;
  // About 6 degrees a frame. On frame 9 that is 54 degrees, so y is about -22.6 and the sideways
  // reach 24.3; on frame 19 it is 114 degrees, with y about 7.2 and a reach of 27.4.
  float t = float(f) * 0.10472f;
  if (t > kPi) t -= 2.0f * kPi;
  const float y = -5.0f - 30.0f * std::cos(t), s = 30.0f * std::sin(t);
  VtgVector o{0, y, 0, 0};
  switch (i) {
    case 1:
    case 5: o.z = s; break;
    case 2:
    case 6: o.x = s; break;
    case 3:
    case 7: o.z = -s; break;
    case 4:
    case 8: o.x = -s; break;
    default: break;
  }
  const VtgVector& c = *Caster();
  balls_[i] = VtgVector{c.x + o.x, c.y + o.y, c.z + o.z, c.w + o.w};
}

void CTEffectMagicTree::SpawnSpark(int i) {
  // Picks a point inside a sphere of radius R round the ball, each axis limited by what the
  // earlier ones left. If GetRandomFloat(v) yields 0 to v, then with R = 40 and x = 0, z lies
  // within 20 of the ball, and at z = 20 y lies within about 17.3.
  const float s = level_ == 0 ? 1.0f : 2.0f, R = 40.0f * s;
  const float x = GetRandomFloat(R) - R / 2.0f;
  const float zr = std::sqrt(R * R - x * x);
  const float z = GetRandomFloat(zr) - zr / 2.0f;
  const float yr = std::sqrt(std::max(0.0f, R * R - x * x - z * z));
  float y = GetRandomFloat(yr) - yr / 2.0f;
  if (!(GetRandom(100) < 51)) y = -y;
  if (!CMParticleMngImp::Instance()) return;
  const VtgVector at{balls_[i].x + x, balls_[i].y + y, balls_[i].z + z, balls_[i].w};
  CTParticle* p = SpawnFollowingParticle(50, 43, &at, &balls_[i]);
  if (!p) return;
  // At the first level the value grows with time, 1 at frame 36 and 2.5 at frame 90.
  p->m_vScale.w = level_ == 0 ? float(frame_) / 36.0f : 3.0f;
  p->m_nCount = 0;
  p->m_nFlags |= 0x08000000u;
  sparks_.emplace_back(p);
  sparkAges_.push_back(0);
}

void CTEffectMagicTree::AgeSparks() {
  // The two vectors run in parallel, so both are erased at the same index, and i stays put because
  // the next spark has moved into that place. A spark is already aged in the update that made it:
  // one from frame 42 goes at frame 47. With new ones every third frame, StateL1 keeps at most two
  // batches.
  for (size_t i = 0; i < sparks_.size();) {
    ++sparkAges_[i];
    CTParticleBase* p = sparks_[i].Get();
    if (p) p->m_vColor.w = 0.1666667f;
    if (sparkAges_[i] >= 6) {
      if (p) p->m_nFlags = 0;
      sparks_.erase(sparks_.begin() + ptrdiff_t(i));
      sparkAges_.erase(sparkAges_.begin() + ptrdiff_t(i));
    } else {
      ++i;
    }
  }
}

void CTEffectMagicTree::LinkBalls(int a, int b) {
  if (linkCount_ >= kLinks || !CMParticleMngImp::Instance()) return;
  CTParticle* p = SpawnFollowingParticle(50, 43, &balls_[a], &balls_[b]);
  if (!p) return;
  p->m_nCount = 0;
  p->m_vScale.w = 2.0f;
  p->m_nFlags |= 0x08000000u;
  // The count moves only when a particle was obtained, so the filled entries stay together at the
  // front.
  links_[linkCount_++] = ParticleRef(p);
}

int CTEffectMagicTree::FindFreeStrike() const {
  for (int i = 0; i < kStrikes; ++i)
    if (!strikes_[i]) return i;
  return -1;
}

void CTEffectMagicTree::CreateStrike(int slot) {
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  CTSpriteParticle* s = particles ? particles->CreateSprite(2, 8, 12, 0, 0) : nullptr;
  strikes_[slot] = s;
  // Reset even if the sprite failed; the slot is then still null and counts as free.
  strikeTimers_[slot] = 0;
  if (!s) return;
  s->m_nFlags |= 0x08000020u;
  s->m_vScale = VtgVector{0.1f, 0.5f, 1.0f, s->m_vScale.w};
  s->m_vPosition = *Caster();
  s->m_vPosition.y -= 64.0f;
  s->m_nMatrixMode = 4;
}

void CTEffectMagicTree::UpdateStrike(int slot) {
  CTSpriteParticle* s = strikes_[slot];
  const int32_t t = strikeTimers_[slot];
  g_flipU = GetRandom(100) < 51;
  g_flipV = GetRandom(100) < 51;
  const int32_t n = s->m_nVertexCount;
  // The first vertex's alpha stands for the whole sprite, because every pair gets the same value
  // below. It decays by 0.7 an update, and about one time in five it jumps to 1.3, which gives
  // 1.3, 0.91, 0.637 and so on: a flicker.
  float a = 0.7f * (s->m_pColours ? s->m_pColours[0].w : 0.0f);
  if (GetRandom(100) < 20) a = 1.3f;
  if (s->m_pPositions) {
    // Vertices j and j + 1 are the two sides of the ribbon. Both take the same sway and jitter, so
    // its width is kept, and x starts from the rest position each time so the shifts do not pile
    // up.
    for (int32_t j = 0; j + 1 < n; j += 2) {
      const float v = float(j) / float(n / 2);
      // The slot number shifts the wave by a quarter turn, so neighbouring slots do not sway
      // alike.
      const float sway = g_swayAmplitude * std::sin(-0.0125664f * float(j) * float(t) + float(slot) * kPi / 2.0f);
      const float jitter = GetRandomFloat(50.0f) - 30.0f;
      s->m_pPositions[j].x = s->m_pRestPositions[j].x + sway + jitter;
      s->m_pPositions[j + 1].x = s->m_pRestPositions[j + 1].x + sway + jitter;
      // The ribbon is drawn out over the first updates: the last pair, j = n - 2, is at 16 * t,
      // from 0 up to 160 at t = 10, and keeps that height afterwards.
      if (t < 11) s->m_pPositions[j].y = s->m_pPositions[j + 1].y = 16.0f * float(j) * float(t) / float(n - 2);
      // The swap changes the stored coordinates, so a mirrored ribbon stays mirrored until the
      // next swap, while the other coordinate is worked out anew each time.
      if (g_flipU) std::swap(s->m_pTexCoords[j].x, s->m_pTexCoords[j + 1].x);
      s->m_pTexCoords[j].y = s->m_pTexCoords[j + 1].y = g_flipV ? v : 1.0f - v;
      s->m_pColours[j].w = s->m_pColours[j + 1].w = a;
    }
  }
  // The ribbon has just reached full length. The timer passes 10 once for each strike, so the
  // impact pieces and the player notice come once, at the strike's x and z and the caster's
  // height.
  if (t == 10) {
    // The pieces keep their own copy of the point: the matrix is ours only for this call.
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    m.col[3] = VtgVector{s->m_vPosition.x, Caster()->y, s->m_vPosition.z, 1.0f};
    if (CMEffectMngImp* mng = spell::Mng()) {
      // The serial is kept beside the pointer so that StopStrikeSpark can ask whether this very
      // effect is still alive.
      if (CTEffect* e = mng->CreateEffectExAt(176, m)) strikeSparks_[slot] = {e, e->GetSerial()};
      mng->CreateEffectExAt(182, m);
      mng->CreateEffectExAt(186, m);
      mng->NotifyPlayer(&m.col[3], 10.0f, 0);
    }
  }
  // Frees the slot for FindFreeStrike. This stays last, since s must not be used after it.
  if (t == 40) KillStrike(slot);
}

void CTEffectMagicTree::StopStrikeSpark(int slot) {
  CMEffectMngImp* m = spell::Mng();
  // The spark may have ended and its address been reused: only a live one is stopped.
  if (m && strikeSparks_[slot].effect && m->IsAlive(strikeSparks_[slot])) m->StopEffectNoResult(strikeSparks_[slot].effect);
  strikeSparks_[slot] = {};
}

void CTEffectMagicTree::KillStrike(int slot) {
  StopStrikeSpark(slot);
  KillSprite(strikes_[slot]);
  strikeTimers_[slot] = 0;
}

// StateL1 and StateL3 call this when they finish and the destructor calls it again, so it has to
// bear repeating; emptying the spark lists leaves nothing there for the second pass.
void CTEffectMagicTree::Cleanup() {
  for (ParticleRef& r : sparks_) r.Kill();
  sparks_.clear();
  sparkAges_.clear();
  for (ParticleRef& r : links_) r.Kill();
  for (CTSpriteParticle*& s : strikes_) KillSprite(s);
  static constexpr int32_t kKinds[6][2] = {{179, 10}, {184, 10}, {180, 10}, {176, 8}, {182, 8}, {186, 8}};
  if (CMEffectMngImp* m = spell::Mng())
    for (const auto& k : kKinds) m->StopKind(k[0], uint16_t(k[1]), 0);
}

CTEffect* NewEffectMagicTree(int32_t kind, const VtgMatrix* owner, const void*) {
  // Kinds 40 to 42 become levels 0 to 2; without a matrix no spell is made.
  if (!owner) return nullptr;
  return new CTEffectMagicTree(owner, uint8_t(kind - 40));
}
