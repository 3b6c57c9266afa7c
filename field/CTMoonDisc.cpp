/*
 * Advances model effects one step per Update: the kind picks a behaviour, which moves the disc,
 * changes its size and alpha, writes worldMatrix and returns 1 once the effect is over. A maker
 * sets kind, owner, drift, scale and baseMatrix after construction; slash waves and thrown swords
 * are makers too and launch smaller discs through MakeChild. Behaviours reuse the same fields
 * differently: spare is a size in one and a timer in another, and drift is a velocity or a blend
 * level with a pulse phase. PreloadPhases has to run before DrawOpaque can pick element pictures.
 */
#include "field/CTMoonDisc.h"

#include <cmath>

#include "core/Random.h"
#include "field/CTHitObj.h"
#include "field/SwordStrike.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgRenderQueue.h"

namespace field {

namespace {

constexpr float kPi = 3.14159265358979f;
// Indexed by element, and the order is not numeric: element 1 is tuki5 and element 3 is tuki2.
constexpr const char* kPhaseNames[5] = {"tuki1", "tuki5", "tuki4", "tuki2", "tuki3"};
int16_t g_phaseSlots[5] = {-1, -1, -1, -1, -1};
int32_t g_phaseWord = -1;
uint32_t g_auraSteps = 0;

// Passes 1 for w, which leaves scale.w free for other use; Symbol keeps its growth step there.
void Scale(VtgMatrix* m, const VtgVector& s) {
  const VtgVector k{s.x, s.y, s.z, 1.0f};
  VtgMath__MtxScale(m, m, &k);
}

void Translated(VtgMatrix* m, const VtgVector& at) { m->col[3] = {at.x, at.y, at.z, 1.0f}; }

float Length(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

CTMoonDisc::CTMoonDisc(VtgModelFile* m) : CTObj(m) {
  brightness = 1.0f;
  // Init leaves alpha at 1, but several behaviours take exactly 0 as the sign of their first
  // update and raise it to 1 then.
  alpha = 0.0f;
  VtgMath__MtxIdentity(&baseMatrix);
  if (m) {
    // These write into the model's own layers, so discs sharing the model share the settings.
    SetMaterialMode(17);
    SetMaterialByte51(24);
    SetAlphaTestThreshold(0.01f);
    SetMaterialByte45(7);
  }
  traceId = NextWorldObjectId();
}

void CTMoonDisc::PreloadPhases() {
  CMPictureList* pictures = GetWorldHost()->PictureChain();
  for (int i = 0; i < 5; ++i) g_phaseSlots[i] = int16_t(CMPictureList::FindSlotOrNone(pictures, kPhaseNames[i]));
  g_phaseWord = -1;
}

int32_t CTMoonDisc::PhaseSlot(int32_t e) { return e >= 0 && e < 5 ? g_phaseSlots[e] : -1; }
const char* CTMoonDisc::ElementTexture(int32_t e) { return e >= 0 && e < 5 ? kPhaseNames[e] : kPhaseNames[0]; }

VtgVector CTMoonDisc::Followed() const {
  // target is a plain pointer that cannot tell whether its object is gone, so discOwner is tested
  // before it is read.
  return target && discOwner ? *target : VtgVector{position.x, position.y, position.z, 1.0f};
}

// The owner left the state, or went.
bool CTMoonDisc::OwnerLeft(int32_t wanted) {
  CTDiscOwner* o = discOwner.Get();
  return !o || o->GetState() != wanted;
}

void CTMoonDisc::BaseScaledAt(const VtgVector& at) {
  worldMatrix = baseMatrix;
  Scale(&worldMatrix, scale);
  Translated(&worldMatrix, at);
}

CTMoonDisc* CTMoonDisc::MakeChild(int32_t childKind, const char* modelName, ObjList* into) {
  CMPackage* chain = GetWorldHost()->ResidentChain();
  auto* d = new CTMoonDisc(static_cast<VtgModelFile*>(chain ? CMPackage::FindData(chain, modelName) : nullptr));
  d->kind = childKind;
  if (into) {
    into->Append(d);
  } else {
    // Without a list nobody would own the disc, so it is deleted and the caller gets null.
    delete d;
    return nullptr;
  }
  return d;
}

int32_t CTMoonDisc::Update() {
  if (kind < 0 || kind >= kKinds) return 0;
  int32_t r = 0;
  switch (kind) {
    case 0:
      r = Ring();
      break;
    case 1:
      r = ThrownSword();
      break;
    case 2:
    case 3:
      r = Aura();
      break;
    case 4:
      r = SecondAura();
      break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      r = Symbol();
      break;
    case 10:
    case 11:
      r = SlashWave();
      break;
    case 12:
      r = WaveChild(0.82f, 0.035f);
      break;
    case 13:
      r = WaveChild(0.88f, 0.04f);
      break;
    case 14:
      r = BossDisc();
      break;
    case 15:
      r = PlayerMarker();
      break;
    default:
      r = BossSpinner();
      break;
  }
  TraceWorldObject(traceId, "disc", position, state);
  return r;
}

int32_t CTMoonDisc::Ring() {
  if (alpha == 0.0f) alpha = 1.0f;
  position.x += drift.x, position.y += drift.y, position.z += drift.z;
  // spare is the ring's size here. Alpha falls from 1 and is used up on the 13th update (13 x 0.08
  // = 1.04), when x and y have reached 0.52 and z 0.26.
  spare += 0.04f;
  scale = {spare, spare, spare * 0.5f, scale.w};
  alpha -= 0.08f;
  worldMatrix = baseMatrix;
  Translated(&worldMatrix, position);
  Scale(&worldMatrix, scale);
  return alpha <= 0.0f ? 1 : 0;
}

int32_t CTMoonDisc::Aura() {
  if (kind == 3) rotation.y += 0.02f;
  rotation.y = WrapAngle(rotation.y - 0.06f);
  // Read before the state can change below, so the update that notices the owner leaving still
  // pulses normally and the fade begins on the next one. While fading, the aura stays where it
  // was.
  const bool fading = state != 0;
  if (!fading) {
    spare += 0.02f;
    VtgMatrix m;
    VtgMath__MtxRotateZYX(&m, VtgMath__GetIdentityMatrix(), &rotation);
    const VtgVector at = Followed();
    position = at;
    Translated(&m, at);
    worldMatrix = m;
    Scale(&worldMatrix, scale);
    scale.y += (2.0f - scale.y) * 0.2f;
    if (drift.x < 1.0f) drift.x += 0.2f;
    if (OwnerLeft(113)) state = 1;
  }
  return PulseAura(fading, 2.66f, 0.19f);
}

int32_t CTMoonDisc::SecondAura() {
  CTWorldHost* host = GetWorldHost();
  rotation.y = WrapAngle(rotation.y + 0.01f);
  const bool fading = state != 0;
  if (!fading) {
    spare += 0.02f;
    const VtgVector at = Followed();
    CTDiscOwner* o = discOwner.Get();
    const VtgVector n = o ? o->GetGroundNormal() : VtgVector{0.0f, 1.0f, 0.0f, 0.0f};
    position = {at.x - n.x, at.y - n.y, at.z - n.z, 1.0f};
    const VtgQuat q = o ? o->GetSlopeQuat() : VtgQuat{0.0f, 0.0f, 0.0f, 1.0f};
    VtgMatrix m, yaw;
    QuatToMatrixWithPos(&m, &q, &position);
    VtgMath__MtxRotateY(&yaw, VtgMath__GetIdentityMatrix(), rotation.y);
    VtgMath__MtxMul(&worldMatrix, &m, &yaw);
    Scale(&worldMatrix, scale);
    const float grow = (1.6f - scale.x) * 0.2f;
    scale.x += grow, scale.z += grow;
    // Shared by all second auras, so two active together reach the particle steps sooner.
    ++g_auraSteps;
    if (g_auraSteps % 32 == 0) SpawnParticle(19, 19, &position);
    if (g_auraSteps % 16 == 0) SpawnParticle(20, 21, &position);
    if (drift.x < 1.0f) drift.x += 0.1f;
    if (OwnerLeft(113)) {
      host->RestoreAmbient();
      state = 1;
    }
  }
  return PulseAura(fading, 0.2f, 0.33f);
}

// drift.x is the level and drift.y the phase of the sine. sin + 2 lies between 1 and 3, so at full
// level alpha runs from gain to three times gain: 0.19 to 0.57 for Aura, 0.33 to 0.99 for
// SecondAura. Fading from full takes about five steps.
int32_t CTMoonDisc::PulseAura(bool fading, float phaseStep, float gain) {
  if (fading) {
    drift.x -= 0.2f;
    if (drift.x <= 0.0f) return 1;
  }
  drift.y = WrapAngle(drift.y + phaseStep);
  alpha = drift.x * (std::sin(drift.y) + 2.0f) * gain;
  return 0;
}

// spare is a delay: the symbol keeps its distance at alpha 0 until spare passes 1. The step per
// kind staggers them, so kind 6 passes on its 2nd update and kind 9 on its 31st (30 x 0.0333 =
// 0.999). State 0 waits and fades in, 1 holds, 2 grows and fades out.
int32_t CTMoonDisc::Symbol() {
  CTDiscOwner* o = discOwner.Get();
  if (o) rotation.y = WrapAngle(o->GetYaw() - kPi);
  switch (kind) {
    case 5:
      rotation.x = 0.0f, spare += 0.025f;
      break;
    case 6:
      rotation.x = WrapAngle(rotation.x - 0.024f), spare += 1.0f;
      break;
    case 7:
      rotation.x = WrapAngle(rotation.x + 0.016f), spare += 0.1f;
      break;
    case 8:
      rotation.x = WrapAngle(rotation.x + 0.016f), spare += 0.05f;
      break;
    default:
      rotation.x = WrapAngle(rotation.x - 0.024f), spare += 0.0333f;
      break;
  }
  if (state < 2) {
    // Turns the yaw into an angle in the x-z plane. With an owner yaw of 0, a is pi/2 and the
    // initial drift.w of -8 puts the symbol 8 units towards negative z. After the delay drift.w
    // loses a fifth per step (-8, -6.4, -5.12), drawing the symbol in.
    const float a = WrapAngle(-kPi / 2.0f - rotation.y);
    position = Followed();
    if (spare > 1.0f) drift.w += (0.0f - drift.w) * 0.2f;
    position.x += std::cos(a) * drift.w;
    position.y += -13.0f;
    position.z += std::sin(a) * drift.w;
  }
  VtgMatrix m;
  VtgMath__MtxRotateZ(&m, VtgMath__GetIdentityMatrix(), rotation.x);
  VtgMath__MtxRotateY(&m, &m, rotation.y);
  Translated(&m, position);
  worldMatrix = m;
  Scale(&worldMatrix, scale);
  if (state == 0 && spare > 1.0f) {
    alpha = std::fmin(alpha + 0.02f, 1.0f);
    if (alpha >= 1.0f) state = 1;
  }
  // Primes the growth step for state 2, where the scale gains 0.45, 0.35, 0.25, 0.15 and then 0.05
  // each time. From alpha 1 that fade takes 8 steps (8 x 0.126 = 1.008).
  if (state == 0) scale.w = 0.55f;
  if (state < 2 && OwnerLeft(114)) state = 2;
  if (state == 2) {
    if (scale.w > 0.1f) scale.w -= 0.1f;
    alpha -= 0.126f;
    scale.x = scale.y = scale.z = scale.x + scale.w;
    if (alpha <= 0.0f) return 1;
  }
  return 0;
}

int32_t CTMoonDisc::SlashWave() {
  if (alpha == 0.0f) alpha = 1.0f;
  // shade counts updates here; the 46th releases the wave even if the owner still holds it.
  if (++shade == 46) state = 2;
  CTDiscOwner* o = discOwner.Get();
  // An owner that went lets its waves fly off.
  const bool released = !o || o->IsReleased(8 + slot);
  if (state < 2 && !released) {
    state = 1;
    o->GetBladeMatrix(&baseMatrix);
    worldMatrix = baseMatrix;
    Scale(&worldMatrix, scale);
    position = {baseMatrix.col[3].x, baseMatrix.col[3].y, baseMatrix.col[3].z, 1.0f};
    const VtgVector d = o->GetBladeDirection();
    const float l = Length(d);
    // Refreshed while attached, so the wave has its flight velocity ready on release. A zero
    // direction gives zero drift instead of a division by zero.
    drift = l > 0.0f ? VtgVector{d.x / l * 2.0f, d.y / l * 2.0f, d.z / l * 2.0f, drift.w} : VtgVector{0, 0, 0, drift.w};
  } else {
    scale.z += 0.02f;
    drift.x *= 0.88f, drift.y *= 0.88f, drift.z *= 0.88f;
    position.x += drift.x, position.y += drift.y, position.z += drift.z;
    BaseScaledAt(position);
    alpha -= 0.1f;
  }
  // Kind 10 sheds a child every 8th update and kind 11 every 4th, both starting with the first.
  if ((counter & (kind == 10 ? 7 : 3)) == 0) {
    ObjList* into = childList ? childList : GetWorldHost()->OverlayList();
    if (CTMoonDisc* c = MakeChild(12, "tuki2.vtr", into)) {
      c->baseMatrix = baseMatrix;
      c->position = position;
      c->element = element;
      const float s = kind == 10 ? 0.05f : 0.5f;
      c->scale = {s, s, s, c->scale.w};
      const float l = Length(drift);
      const VtgVector u = l > 0.0f ? VtgVector{drift.x / l, drift.y / l, drift.z / l, 0.0f} : VtgVector{};
      // The child lags behind the wave: at a speed of 2 it gets 2 x 0.92 - 0.2 = 1.64.
      c->drift = {drift.x * 0.92f - u.x * 0.2f, drift.y * 0.92f - u.y * 0.2f, drift.z * 0.92f - u.z * 0.2f, c->drift.w};
    }
  }
  if (kind == 11 && alpha > 0.3f && o)
    if (CTHitObj* record = o->GetHitRecord()) {
      o->SetAttack(0);
      CTHitAttack attack{{position.x, position.y, position.z, 0.0f},
                         {0.0f, 0.0f, 0.0f, 5.0f},
                         WrapAngle(-kPi / 2.0f - o->GetYaw()),
                         26,
                         2};
      const uint32_t mask = (record->flags & 2) && o->GetVersusSide() != 1 ? 0x00100C78u : 0x00100C8Bu;
      CTHitObj::AttackSphere(record, mask, &attack, nullptr, nullptr, 0);
      o->SetCurrentAttack();
    }
  counter++;
  return alpha <= 0.0f ? 1 : 0;
}

int32_t CTMoonDisc::WaveChild(float dragFactor, float grow) {
  if (alpha == 0.0f) alpha = 1.0f;
  drift.x *= dragFactor, drift.y *= dragFactor, drift.z *= dragFactor;
  position.x += drift.x, position.y += drift.y, position.z += drift.z;
  // Built before the scale grows, so the maker's size is the first one shown. Alpha lasts 15
  // updates (15 x 0.07 = 1.05).
  BaseScaledAt(position);
  alpha -= 0.07f;
  scale.x = scale.y = scale.z = scale.x + grow;
  return alpha <= 0.0f ? 1 : 0;
}

int32_t CTMoonDisc::BossDisc() {
  brightness = 0.3f;
  if (alpha == 0.0f) alpha = 1.0f;
  position = Followed();
  BaseScaledAt(position);
  alpha -= 0.04f;
  return alpha <= 0.0f ? 1 : 0;
}

int32_t CTMoonDisc::PlayerMarker() {
  if (const VtgVector* p = GetWorldHost()->CollectorPosition(0)) position = {p->x, p->y + 3.0f, p->z, 1.0f};
  VtgMath__MtxIdentity(&worldMatrix);
  Translated(&worldMatrix, position);
  Scale(&worldMatrix, scale);
  alpha = 0.5f;
  return 0;
}

int32_t CTMoonDisc::BossSpinner() {
  position = Followed();
  worldMatrix = baseMatrix;
  Scale(&worldMatrix, scale);
  VtgMath__MtxRotateZ(&worldMatrix, &worldMatrix, rotation.z);
  Translated(&worldMatrix, position);
  rotation.z = WrapAngle(rotation.z + 0.8f);
  scale.z += (5.0f - scale.z) * 0.1f;
  int32_t r = 0;
  // Slot 0 fades the spinner in to alpha 0.3; any other value shrinks and fades it out. Nothing
  // here changes slot, so the end has to be set from outside.
  if (slot == 0) {
    alpha = std::fmin(alpha + 0.01f, 0.3f);
    if (scale.x < 0.2f) scale.x += 0.02f;
  } else {
    if (scale.x > 0.02f) scale.x -= 0.02f;
    alpha -= 0.01f;
    r = alpha <= 0.0f ? 1 : 0;
  }
  scale.y = scale.x;
  return r;
}

// element counts updates, spare is the age and slot the stage: 0 flying and able to hit, 1 ending,
// 2 trail already ended. The flight matrix is built before a hit can change drift, so the model
// turns one update later.
int32_t CTMoonDisc::ThrownSword() {
  CTWorldHost* host = GetWorldHost();
  CTDiscOwner* o = discOwner.Get();
  if (alpha == 0.0f) alpha = 1.0f;
  const VtgVector old = position;
  position.x += drift.x, position.y += drift.y, position.z += drift.z;
  VtgMatrix flight;
  MakeMatrixFromDirection(&flight, &drift);
  Translated(&flight, position);
  const int32_t step = element;  // steps before this one
  // The trail and the end burst belong to the thrower while it is there.
  if (step == 0)
    if (CTParticle* t = SpawnFollowingParticle(34, 28, &position, &position)) {
      t->m_pOwner = o ? owner : nullptr;
      trail = ParticleRef(t);
    }
  if (step % 4 == 0 && alpha > 0.5f)
    if (CTMoonDisc* ring = MakeChild(0, "wakka.vtr", host->OverlayList())) {
      // The tiny scale holds only until the ring's first update, where Ring derives the size from
      // spare.
      ring->drift = {drift.x * 0.1f, drift.y * 0.1f, drift.z * 0.1f, ring->drift.w};
      ring->baseMatrix = flight;
      ring->position = position;
      ring->scale = {0.003f, 0.003f, 0.003f, ring->scale.w};
      ring->owner = owner;
    }
  element++;
  if (step >= 2 && slot == 0 && o) {
    if ((o->GetThrowWord() & 0x40) && spare > 8.0f) {
      // Raising spare to 999 cuts the flight short: with the default lifetime of 20, the test
      // below goes straight to the fade.
      alpha *= 0.5f;
      spare = 999.0f;
    } else if (CTHitObj* record = o->GetHitRecord()) {
      o->SetAttack(4);
      VtgVector from = old;
      if (step == 2) from = {old.x - drift.x, old.y - drift.y, old.z - drift.z, old.w};
      CTHitAttack attack{{from.x, from.y, from.z, 0.0f}, {drift.x, drift.y, drift.z, 0.0f}, 0.0f, 9, 0};
      const uint32_t mask = o->GetVersusSide() == 1 ? 0x00100C8Bu : 0x00100C78u;
      if (CTHitObj* struck = CTHitObj::AttackCapsule(record, mask, &attack, nullptr, nullptr)) {
        alpha *= 0.5f;
        spare = 999.0f;
        // A drift of 10 becomes -0.1, a slight recoil; if the sword flies on it becomes 0.4, still
        // forwards, and slot stays 0. Otherwise slot 1 stops further strikes and ends the trail in
        // this same update, without the end burst.
        drift.x *= -0.01f, drift.y *= -0.01f, drift.z *= -0.01f;
        if (StrikeWithSword(struck, o, position, drift, rotation.y) == SwordStrike::kFliesOn)
          drift.x *= -4.0f, drift.y *= -4.0f, drift.z *= -4.0f;
        else
          slot = 1;
      }
    }
  }
  // Makes DrawOpaque pass over the sword's own model.
  classFlag = 1;
  spare += 1.0f;
  worldMatrix = flight;
  Scale(&worldMatrix, scale);
  if (spare < lifetime) {
    scale.z += 0.7f;
    return 0;
  }
  if (slot == 0 && alpha < 0.3f) {
    slot = 1;
    const VtgVector at{worldMatrix.col[3].x, worldMatrix.col[3].y, worldMatrix.col[3].z, 1.0f};
    if (CTParticle* end = SpawnParticle(15, 18, &at)) end->m_pOwner = discOwner.Get() ? owner : nullptr;
  }
  if (slot == 1) {
    slot = 2;
    if (CTParticleBase* t = trail.Get()) t->m_nPhase = 2;  // the trail's end
  }
  alpha -= 0.2f;
  return alpha <= 0.0f ? 1 : 0;
}

void CTMoonDisc::DrawOpaque(VtgPacket* packet) {
  if (classFlag || !model) return;
  if (kind >= 10 && kind <= 13) {
    const int32_t s = PhaseSlot(element);
    // Texture slot and material mode belong to the model, which discs of different elements can
    // share, so both are set again before each draw. An absent picture leaves the slot as it was.
    if (s >= 0) SetMeshValueByTexture(model, "tuki1", uint32_t(s));
    SetMaterialMode(ElementPreset(element));
  }
  VtgContext* ctx = packet ? packet->context.get() : nullptr;
  if (kind == 16 && ctx) VtgContext__SetDrawFlag(ctx, 1);
  if (!unlit) BindLight(packet, nullptr);
  VtgModel__Draw(packet, model, nullptr, &worldMatrix, nullptr);
  if (kind == 16 && ctx) VtgContext__SetDrawFlag(ctx, 0);
}

}  // namespace field
