// Attack windows, the attacks and the blow, the damage number and the
// particles of a hit.
#include <cmath>

#include "actors/CTDiscWorld.h"
#include "actors/CTHitReaction.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "core/PowerState.h"
#include "core/Random.h"
#include "core/Trace.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"
#include "vtg/VtgModel.h"

namespace actors {

namespace {

// No 3D sound bound: nothing plays.
int32_t Se3DUnbound(int32_t, const VtgVector&) { return 0; }

ParticleSpawner g_spawner = MakeRequestedParticle;
Se3DPlayer g_se3d = Se3DUnbound;
// The mask of the last attack step; the slash streak strikes with it.
uint32_t g_attackMask = 0;

constexpr VtgVector kDamageColours[3] = {{0.2f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.5f, 1.0f}, {0.3f, 1.0f, 0.3f, 1.0f}};

// Frame f = trunc(p x s) + 1 lies in [trunc(start x s), trunc(end x s)].
bool IsOpen(const HitWindow& w, float phase, float scale, int32_t* first, int32_t* last) {
  // An end of zero marks an unused slot, and first and last stay as the caller set them.
  if (w.end == 0.0f) return false;
  // With scale 30, a window from 0.5 to 0.75 spans frames 15 to 22. Phase 0.48 gives frame 15,
  // which is open, and phase 0.75 gives frame 23, which is closed.
  const int32_t f = static_cast<int32_t>(phase * scale) + 1;
  *first = static_cast<int32_t>(w.start * scale);
  *last = static_cast<int32_t>(w.end * scale);
  return *first <= f && f <= *last;
}

}  // namespace

// Null puts the default back, so SpawnParticle can call through the pointer without a check.
// SetSe3DPlayer keeps the same rule.
void SetParticleSpawner(ParticleSpawner spawner) { g_spawner = spawner ? spawner : MakeRequestedParticle; }
bool SpawnParticle(const CTParticleRequest& request) { return g_spawner(request); }
void SetSe3DPlayer(Se3DPlayer player) { g_se3d = player ? player : Se3DUnbound; }
int32_t PlaySe3D(int32_t id, const VtgVector& at) { return g_se3d(id, at); }

// Bit i of attackWindowBits records that window i has opened, and bit i + 8 that it was found
// closed after that. The return value is the record's window while it is open, otherwise null.
const HitWindow* CTValObj::ActivateHitWindow(int32_t index, int32_t i) {
  const AttackRecord* r = GetAttackRecord(index);
  if (!r || i < 0 || i >= kHitWindowCount) return nullptr;
  const HitWindow& w = r->windows[i];
  int32_t first = 0, last = 0;
  if (IsOpen(w, GetMotionPhase(), attackFrameScale, &first, &last)) {
    attackWindowBits |= static_cast<uint16_t>(1u << i);
    // A window of one frame strikes without marking its targets.
    if (CMActorHits* hits = GetActorHits(); hits && hitSphere) {
      // Both bounds belong to the window: 15 to 15 is a single frame, 15 to 16 is already two.
      if (last - first >= 1)
        hits->ChangeFlags(hitSphere, 0x4000, 0);
      else
        hits->ChangeFlags(hitSphere, 0, 0x4000);
    }
    return &w;
  }
  if (attackWindowBits & (1u << i)) attackWindowBits |= static_cast<uint16_t>(1u << (i + 8));
  return nullptr;
}

// Makes the same test as ActivateHitWindow but changes no bits or sphere flags, so it can be asked
// at any time. Where windows overlap the lowest index wins; -1 means none is open or there is no
// record.
int32_t CTValObj::FindActiveHitWindow(int32_t index) {
  const AttackRecord* r = GetAttackRecord(index);
  if (!r) return -1;
  const float phase = GetMotionPhase();
  for (int32_t i = 0; i < kHitWindowCount; ++i) {
    int32_t first = 0, last = 0;
    if (IsOpen(r->windows[i], phase, attackFrameScale, &first, &last)) return i;
  }
  return -1;
}

bool CTValObj::IsPastCancelTime(int32_t index) {
  const AttackRecord* r = GetAttackRecord(index);
  return r && r->cancelTime <= GetMotionPhase();
}

float CTValObj::GetComboTime(int32_t index) {
  const AttackRecord* r = GetAttackRecord(index);
  if (!r || attackFrameScale == 0.0f) return 0.0f;
  // Rounds the time down to a whole frame. With scale 30, a comboTime of 0.52 gives 15.6, cut to
  // frame 15, and so 0.5. The zero test above guards this division.
  return static_cast<float>(static_cast<int32_t>(r->comboTime * attackFrameScale)) / attackFrameScale;
}

void CTValObj::AddPendingDamage(int32_t damage, uint8_t kind) {
  // Blows landing before the number appears are added into one sum. Negative damage adds nothing,
  // yet still restarts the delay and sets the kind. The sum stops at 65535 instead of wrapping:
  // 65000 plus 1000 is stored as 65535.
  const int32_t sum = damageValue + (damage > 0 ? damage : 0);
  damageValue = static_cast<uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
  damageDelay = 30;
  damageKind = kind;
}

void CTValObj::ShowPendingDamage() {
  if (damageValue == 0 || damageDelay == 0) return;
  // Counts one step per call, so the number appears on the thirtieth call after the last blow. The
  // sum is then zeroed, and the first test above keeps this idle until new damage comes.
  if (--damageDelay != 0) return;
  VtgVector eye;
  if (!GetCameraPosition(&eye)) eye = position;
  SpawnDamageNumber(damageValue, damageKind, position, 0, eye);
  damageValue = 0;
}

void SpawnDamageNumber(int32_t value, int32_t colourKind, const VtgVector& position, uint32_t flags,
                       const VtgVector& eye) {
  // The small y keeps the length above zero when the eye is straight above the position or equal
  // to it, as in ShowPendingDamage without a camera. The division below relies on that.
  VtgVector v{eye.x - position.x, 0.001f, eye.z - position.z, 0};
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  v.x /= length, v.y /= length, v.z /= length;
  // The view direction turned a quarter in the x-z plane, two units long: the distance from one
  // digit to the next.
  const VtgVector step{-v.z * 2.0f, v.y * 2.0f, v.x * 2.0f, 0};
  // The row is moved ten units towards the eye and starts one step before the middle, so the
  // hundreds digit stands on the middle line.
  VtgVector place{position.x + v.x * 10.0f - step.x, position.y + v.y * 10.0f - 3.0f - step.y,
                  position.z + v.z * 10.0f - step.z, 1};
  // The loop has four places, and the clamp keeps each quotient a single digit from 0 to 9.
  if (value > 9999) value = 9999;
  if (value < 0) value = 0;
  if (TraceOn(TraceTopic::kStatus))
    TraceLine(TraceTopic::kStatus, "damage=%d colour=%d pos=%.2f,%.2f,%.2f", value, colourKind, position.x,
              position.y, position.z);
  // An unknown colour kind takes entry 1 instead of reading past the table.
  const VtgVector& colour = kDamageColours[colourKind >= 0 && colourKind < 3 ? colourKind : 1];
  bool shown = false;
  for (int32_t divisor = 1000; divisor >= 1; divisor /= 10) {
    const int32_t digit = value / divisor;
    value -= digit * divisor;
    // Leading zeros are skipped, but the last place is drawn even for a value of 0. For 305 the
    // thousands place stays empty, then 3, 0 and 5 use texture sets 6, 3 and 8.
    if (digit != 0 || shown || divisor == 1) {
      shown = true;
      CTParticleRequest p;
      p.kind = 5;
      p.textureSet = digit + 3;
      p.position = place;
      p.colour = colour;
      p.flags = flags;
      SpawnParticle(p);
    }
    // The place also moves on past a skipped zero, so the units digit stands in the same spot
    // whatever the length of the number.
    place.x += step.x, place.y += step.y, place.z += step.z;
  }
}

}  // namespace actors

namespace actors {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;

struct BoneKey {
  int16_t key;
  const char* node;
};
// Links the boneKey of a hit window to a node name of the model. A key missing from this table
// makes GetBonePosition fail, and a limb window using it then strikes nothing.
constexpr BoneKey kBoneKeys[] = {{31, "ken"},
                                 {13, "Bip01 L Foot"},
                                 {15, "Bip01 R Foot"},
                                 {21, "Bip01 L ForeArm"},
                                 {22, "Bip01 R ForeArm"},
                                 {17, "Bip01 L UpperArm"},
                                 {19, "Bip01 R UpperArm"},
                                 {23, "Bip01 L Hand"},
                                 {24, "Bip01 R Hand"},
                                 {8, "Bip01 L Calf"},
                                 {10, "Bip01 R Calf"}};

// By the element of the technique, 0..4.
constexpr VtgVector kElementColours[5] = {{0.2f, 1.0f, 1.0f, 1.5f},
                                          {1.0f, 1.0f, 0.0f, 1.5f},
                                          {0.0f, 1.0f, 0.0f, 1.5f},
                                          {1.0f, 0.38f, 0.21f, 1.5f},
                                          {1.0f, 1.0f, 1.0f, 1.5f}};

// The attack kind depends on whether the window strikes with the blade (limb 0) or a limb. The
// sphere flag goes with a blade blow, and with a limb blow only if flagOnLimb is set.
struct CodeKind {
  uint32_t blade, limb, sphereFlag;
  bool flagOnLimb;
};

// The tests run upwards, so each one relies on the smaller codes having returned already; keep
// their order. Code 18 reads kinds[1] and gives 7 for blade and limb alike. Codes above 49 are
// treated like 0 to 7.
CodeKind KindOfCode(uint32_t code) {
  if (code <= 7) return {1, 12, 0, false};
  if (code <= 15) return {3, 14, 0, false};
  if (code == 16) return {6, 14, kSphereBladeExtra, false};
  if (code <= 20) {
    static const uint32_t kinds[4] = {3, 7, 2, 5};
    return {kinds[code - 17], kinds[code - 17], kSphereBladeExtra, true};
  }
  if (code <= 23) return {8, 8, 0, false};
  if (code <= 31) return {7, 17, 0, false};
  if (code <= 39) return {2, 13, 0, false};
  if (code <= 47) return {5, 16, 0, false};
  if (code == 48) return {1, 12, kSphereKnockOn, true};
  if (code == 49) return {1, 12, kSphereSlamDown, true};
  return {1, 12, 0, false};
}

VtgVector Translation(const VtgMatrix& m) { return m.col[3]; }

void Spawn(int32_t kind, int32_t textureSet, const VtgVector& at, float roll = 0.0f, float size = 0.0f,
           float colourW = 1.0f) {
  CTParticleRequest p;
  p.kind = kind;
  p.textureSet = textureSet;
  p.position = at;
  p.roll = roll;
  // A size of zero leaves the request's own default in place.
  if (size != 0.0f) p.size = {size, size, size, 0};
  p.colour = VtgVector{1.0f, 1.0f, 1.0f, colourW};
  SpawnParticle(p);
}

}  // namespace

bool CTValObj::GetBonePosition(int32_t boneKey, VtgVector* out) {
  if (!model || !motion.worldMatrices) return false;
  for (const BoneKey& b : kBoneKeys) {
    if (b.key != boneKey) continue;
    const int node = VtgModelFile__FindNodeIndex(model, b.node);
    if (node < 0) return false;
    VtgMatrix m;
    // The node's matrix is relative to the model, so the actor's world matrix has to be applied to
    // get a point in the world. On each failing path out is left untouched.
    VtgMath__MtxMul(&m, &world, &motion.worldMatrices[node]);
    *out = Translation(m);
    return true;
  }
  return false;
}

// Sorts the blow into quarters around face: 1 when the two headings lie within 45 degrees, 0 when
// they are 135 degrees or more apart, and 2 or 3 for the sides by the sign of the difference.
int32_t CTValObj::GetHitDirection(uint8_t attackByte, float face, float power) {
  face = WrapAngle(face);
  // Any of the two low bits turns the heading a quarter, and bit 4 picks the side. Byte 1 adds a
  // quarter, byte 5 takes one away, and byte 4 alone changes nothing.
  if (attackByte & 3) power = (attackByte & 4) ? power - kHalfPi : power + kHalfPi;
  power = WrapAngle(power);
  const float d = GetAngleDelta(face, power);
  const float a = std::fabs(d);
  if (a < kPi / 4.0f) return 1;
  if (a < 3.0f * kPi / 4.0f) return d >= 0.0f ? 3 : 2;
  return 0;
}

// Spans the blade's recent sweep, from the middle of an older blade sample to a point three units
// short of the newer sample's tip.
void CTValObj::BuildBladeCapsule(CTActorAttack* attack) {
  ChangeSphereFlags(kSphereBlade, 0);
  // The trail is a ring of eight, and the mask wraps the index. With trailIndex 2, n is 1 and o is
  // 6, three samples earlier.
  const int32_t n = (trailIndex + 7) & 7, o = (trailIndex + 4) & 7;
  const VtgVector start{(trailBase[o].x + trailTip[o].x) * 0.5f, (trailBase[o].y + trailTip[o].y) * 0.5f,
                        (trailBase[o].z + trailTip[o].z) * 0.5f, 0.0f};
  VtgVector along{trailTip[n].x - trailBase[n].x, trailTip[n].y - trailBase[n].y, trailTip[n].z - trailBase[n].z, 0};
  const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
  // A blade of no length leaves the direction at zero, and the end point is then the tip itself.
  if (length > 0.0f) along.x /= length, along.y /= length, along.z /= length;
  const VtgVector end{trailTip[n].x - 3.0f * along.x, trailTip[n].y - 3.0f * along.y, trailTip[n].z - 3.0f * along.z,
                      0};
  attack->start[0] = start.x, attack->start[1] = start.y, attack->start[2] = start.z, attack->start[3] = 0.0f;
  attack->vector[0] = end.x - start.x, attack->vector[1] = end.y - start.y, attack->vector[2] = end.z - start.z;
  attack->vector[3] = 0.0f;
}

// Runs one attack step: each open window of the technique strikes once with the given mask, then
// the motion's events run. Returns 1 if any window struck something.
int32_t CTValObj::UpdateAttackWindows(int32_t index, uint32_t mask) {
  if (currentTechnique != index) {
    discThrown = 0;
    currentTechnique = index;
  }
  CMActorHits* hits = GetActorHits();
  bool any = false, hitSomething = false;
  for (int32_t i = 0; i < kHitWindowCount; ++i) {
    const HitWindow* w = ActivateHitWindow(index, i);
    if (!w) continue;
    any = true;
    const bool blade = w->limb == 0;
    const CodeKind k = KindOfCode(w->code);
    // Clears what an earlier window or step left on the sphere, so that a knock-on or slam flag
    // does not carry over to this blow. BuildBladeCapsule sets the blade flag again for blade
    // windows.
    ChangeSphereFlags(0, kSphereBladeExtra | kSphereKnockOn | kSphereSlamDown | kSphereBlade);
    if (k.sphereFlag && (blade || k.flagOnLimb)) ChangeSphereFlags(k.sphereFlag, 0);
    CTActorAttack attack{};
    // Turns yaw into a heading whose cosine is x and sine is z. RunMotionEvent and ReceiveBlow use
    // the same convention.
    attack.power = WrapAngle(-kHalfPi - yaw);
    attack.kind = blade ? k.blade : k.limb;
    attack.extraByte = static_cast<uint8_t>(w->code & 7);
    // Bit 0x80 marks a blow heading more than a quarter turn away from the listener's direction.
    // SpawnHitEffect mirrors its roll for it.
    if (std::fabs(GetAngleDelta(attack.power, GetListenerYaw() + kHalfPi)) > kHalfPi) attack.extraByte |= 0x80;
    const int32_t hit = FindActiveHitWindow(index);
    if (status) {
      if (index < kBasicAttackFirst)
        status->SetAttack(1, index, chainStep, hit);
      else
        status->SetAttack(4, 3, chainStep, hit);
    }
    bool struck = false;
    if (blade) {
      BuildBladeCapsule(&attack);
      struck = hits && hitSphere && hits->AttackCapsule(hitSphere, mask, attack);
      if (ThrowsDisc(w->code)) {
        // An open window comes through here on every step, so the flag holds it to one throw.
        if (!discThrown) {
          discThrown = 1;
          ThrowMoonDisc(i, currentTechnique);
        }
      } else {
        trailFlash = 1.12f;
      }
    } else {
      VtgVector at;
      // Without the bone there is no blow, but the window has already counted as open and the
      // status already knows the attack.
      if (!GetBonePosition(w->boneKey, &at)) continue;
      attack.start[0] = at.x, attack.start[1] = at.y, attack.start[2] = at.z;
      attack.vector[3] = swordInHand ? 5.0f : 6.0f;
      struck = hits && hitSphere && hits->AttackSphere(hitSphere, mask, attack);
      const bool sheathedPlayer = (rec.flags & AF_PLAYER) && (rec.flags & AF_SHEATHED);
      // Keys 13 and 15 are the two feet. Their particles take the colour of the technique's
      // element, and an element outside 0 to 4 uses the first colour.
      if ((w->boneKey == 13 || w->boneKey == 15) && !(rec.flags & AF_ENEMY) && !sheathedPlayer && status) {
        const int32_t e = status->TechniqueElement(index + 1);
        SetHandParticleColour(w->boneKey == 13 ? 0 : 1, kElementColours[e >= 0 && e < 5 ? e : 0]);
      }
    }
    if (struck) {
      rec.hitStop = 1;
      hitSomething = true;
    }
  }
  // Once no window is open the next one may throw a disc again; changing the technique also resets
  // this.
  if (!any) discThrown = 0;
  // Must be stored before the events run, because the slash streak in RunMotionEvent reads it.
  g_attackMask = mask;
  RunMotionEvents(index);
  return hitSomething ? 1 : 0;
}

void CTValObj::RunMotionEvents(int32_t index) {
  const MotionEvent* events = GetMotionEvents(index);
  if (!events) return;
  const float phase = GetMotionPhase();
  for (int32_t j = 0; j < kMotionEventCount; ++j) {
    const MotionEvent& e = events[j];
    // A time of zero marks an empty slot. An event fires on the first step at or after its time,
    // so one at 0.35 still fires when the phase jumps from 0.3 to 0.4. Its bit then stops it from
    // firing again.
    if (e.time == 0.0f || (motionEventsFired & (1u << j)) || e.time > phase) continue;
    motionEventsFired |= static_cast<uint8_t>(1u << j);
    if (e.kind != 0) RunMotionEvent(e);
    if (e.sound != 0) PlaySe3D(e.sound, rec.rootPos);
  }
}

void CTValObj::RunMotionEvent(const MotionEvent& e) {
  const float h = WrapAngle(-kHalfPi - yaw);
  const VtgVector along{std::cos(h), 0.0f, std::sin(h), 0.0f};
  const bool menu = rec.flags & AF_MENU_MODEL;
  const VtgVector& base = trailBase[(trailIndex + 7) & 7];
  CTParticleRequest p;
  p.textureSet = 49;
  p.flags = menu ? 0x01000100u : 0u;
  switch (e.kind) {
    case 1: {
      // The slash streak: a wide one, and one that strikes with the mask,
      // both lying in the swing's plane.
      const VtgVector& tip = trailTip[(trailIndex + 7) & 7];
      const VtgVector& before = trailBase[(trailIndex + 6) & 7];
      const VtgVector u{tip.x - base.x, tip.y - base.y, tip.z - base.z, 0};
      const VtgVector w{tip.x - before.x, tip.y - before.y, tip.z - before.z, 0};
      // The cross product of the blade and the line from the previous base to the present tip is
      // perpendicular to the swing's plane. Both streaks are turned by it.
      VtgVector normal{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x, 0};
      const VtgQuat quarter{0.707107f, 0.0f, 0.0f, 0.707107f};
      VtgQuat swing;
      MakeQuatFromDirection(&swing, &normal, yaw + 1.2566f);
      p.kind = 60;
      p.position = base;
      p.velocity = along;
      p.size = {12.0f, 12.0f, 12.0f, -0.5f};
      p.colour = {0.21f, 0.49f, 0.7f, 0.0f};
      p.roll = yaw + 1.2566f;
      p.oriented = 1;
      VtgQuat__Mul(&p.orientation, &swing, &quarter);
      SpawnParticle(p);
      // The copy is needed because Slerp writes its result into p.orientation. The request is used
      // again, so position, velocity, colour and roll carry over, while owner, parameter and mask
      // are set only for the second streak.
      const VtgQuat first = p.orientation;
      VtgQuat__Slerp(&p.orientation, &quarter, &first, 0.02f);
      p.size = {11.0f, 11.0f, 11.0f, -0.2f};
      p.owner = this;
      p.parameter = 4.0f;
      p.mask = g_attackMask;
      SpawnParticle(p);
      break;
    }
    case 2:
    case 3: {
      // The particle appears ahead of the actor along its heading, five units for kind 2 and two
      // for kind 3, which is also coloured green.
      const float reach = e.kind == 2 ? 5.0f : 2.0f;
      p.kind = 121;
      p.position = {position.x + along.x * reach, position.y, position.z + along.z * reach, 1.0f};
      p.owner = this;
      if (e.kind == 3) p.colour = {0.0f, 1.0f, 0.0f, 1.0f};
      SpawnParticle(p);
      break;
    }
    default:
      // Any other kind is passed on as an effect kind, and menu models leave it out.
      if (!menu) CreateEffectAtNode(e.kind);
      break;
  }
}

void CTValObj::OnHit(void* attackerSphere, void* victim) {
  if (CTValObj* v = AsActor(victim)) v->TakeHit(attackerSphere);
}

// Takes a blow in a fixed order: damage first, then the facts are gathered, DecideHitReaction
// chooses, and its answer is applied to record, motion and sphere. Death, voice, particles and
// sound follow, as they depend on the hp left and on the reaction.
void CTValObj::ReceiveBlow(void* attackerSphere) {
  CMActorHits* hits = GetActorHits();
  if (!hits || !hitSphere) return;
  ActorRecord& r = rec;
  const int32_t kind = hits->GetAttackKind(hitSphere);
  const uint32_t h = hits->GetFlags(hitSphere);
  // Kind 9 gets through invulnerability, though its damage can still be held back below by
  // kSphereNoDamage9.
  if (kind != 9 && (h & kSphereInvulnerable)) return;
  if (classSoundHandle != -1) {
    if (CMSoundMng* sound = GetSoundMng()) sound->StopSe(classSoundHandle);
    classSoundHandle = -1;
  }
  ChangeSphereFlags(kSphereNoHits, 0);
  trailFlash = 0.0f;
  // Read before the damage is taken. Together with in.hasHp it later singles out the blow that
  // took the last hp. An actor without a status counts as having hp.
  const bool hadHp = !status || status->hp > 0;
  // Sets the closed bits of windows 0 to 3, the same bits ActivateHitWindow sets when a window has
  // passed.
  attackWindowBits |= 0x0F00;

  CTValObj* attacker = attackerSphere ? AsActor(hits->GetOwner(attackerSphere)) : nullptr;
  const VtgMatrix* am = attackerSphere ? hits->GetOwnerMatrix(attackerSphere) : nullptr;
  const uint32_t attackerFlags = attackerSphere ? hits->GetFlags(attackerSphere) : 0;

  if (!(kind == 9 && (h & kSphereNoDamage9)) && status) {
    // A large enemy, the map or a projectile strikes with its own status.
    CTCharStatus* by = attacker ? attacker->status : attackerSphere ? hits->GetOwnerStatus(attackerSphere) : nullptr;
    const int32_t d = status->TakeDamage(by);
    AddPendingDamage(d, (r.flags & AF_PLAYER) ? 0 : 1);
  }
  if (r.state == 4 || r.state == 5) {
    downHitWindow = 30;
    ++downHitCount;
  }
  const float face = -kHalfPi - yaw;
  const float power = hits->GetAttackPower(hitSphere);
  const uint8_t attackByte = hits->GetAttackByte(hitSphere);
  HitInput in;
  in.kind = kind;
  in.victimSphere = h;
  in.attackerSphere = attackerFlags;
  in.record = r.flags;
  in.dir = GetHitDirection(attackByte, face, power);
  // Has to come before faceAway is worked out below, which reads moveYaw.
  r.moveYaw = power;
  in.airborne = r.airFrames >= 5;
  in.kindClass = hits->GetKindClass(hitSphere);
  // Asked before any PlaySlot call below, so it is the motion the blow interrupted.
  const int32_t slot = PlayingSlot();
  in.heavyMotion = (slot >= 8 && slot <= 11) || slot == 18;
  in.knockdownEnabled = knockdownEnabled;
  in.staggerEnabled = staggerEnabled;
  in.hasHp = !status || status->hp > 0;
  in.sin = IsCharCodeSin();
  in.faceAway = std::fabs(GetAngleDelta(face, r.moveYaw)) > kHalfPi;
  in.haveAttacker = am != nullptr;
  in.victimY = position.y;
  in.attackerY = am ? am->col[3].y : 0.0f;
  in.vy = r.velocity.y;
  in.getUpRoll = GetRandomB(30);
  const HitReaction re = DecideHitReaction(in);

  ChangeSphereFlags(re.sphereSet, re.sphereClear);
  // Clearing comes last, so a flag named in both masks ends up cleared.
  r.flags = (r.flags | re.recordSet) & ~re.recordClear;
  // A negative slot keeps the present motion. In the fields below, too, a negative value means no
  // change, and zero does so for motionScale.
  if (re.slot >= 0) {
    if (re.once)
      PlaySlot(re.slot, re.motionSpeed, 0.1f, 0.0f, true);
    else if (re.crossFade)
      PlaySlot(re.slot, re.motionSpeed, 0.1f, re.startPhase, true);
    else
      PlaySlot(re.slot, re.motionSpeed, -1.0f, re.startPhase, true);
  }
  if (re.motionScale != 0.0f) SetMotionSpeed(re.motionScale);
  if (re.setSpeed) r.speed = re.speed;
  r.velocity.y = re.vy;
  if (re.hitFlag8Timer >= 0) r.hitFlag8Timer = static_cast<uint8_t>(re.hitFlag8Timer);
  if (re.hitFlagTimer >= 0) hitFlagTimer = static_cast<uint8_t>(re.hitFlagTimer);
  if (re.hitStop >= 0) r.hitStop = static_cast<uint8_t>(re.hitStop);
  if (re.getUp >= 0) r.stateCounter = static_cast<uint8_t>(re.getUp);
  // Turns the stored heading of the blow by half a turn; the local power keeps the old heading,
  // which the sparks below still use.
  if (re.turnAround) hits->SetAttackPower(hitSphere, WrapAngle(power + kPi));
  if (re.resetDownHits) downHitCount = 0;
  if (re.faceAttacker && am) {
    // The inverse of the heading formula. For an attacker straight along +x, atan2 gives 0 and yaw
    // becomes minus a quarter turn, whose heading is 0 again.
    yaw = WrapAngle(-kHalfPi - std::atan2(am->col[3].z - position.z, am->col[3].x - position.x));
    SetDesiredYaw(yaw);
  }
  if (re.state >= 0) r.state = re.state;
  if (re.stagger) {
    // Down and lying from now on, as the lying state counts.
    dropsDone = (r.flags & AF_SPAWNED) ? 1 : 0;
    lyingTime = 0.0f;
    PinRootToIdle(r);
  }
  bool launched = re.launched;
  if (re.clearTarget) SetTarget(nullptr), r.target = nullptr;

  // The player's death.
  if ((r.flags & AF_PLAYER) && !in.hasHp) {
    // Motion 7 is played only if the model has that many motions. This block comes after the
    // reaction, so its state and timer replace what the reaction set.
    if (motion.motionCount > 7) motion.PlayBlendOnce(7, 1.0f, 0.1f);
    r.flags |= kRecordDown;
    r.state = 7;
    SetTarget(nullptr), r.target = nullptr;
    launched = true;
    r.hitFlag8Timer = 255;
    PinRootToIdle(r);
    TakeDeathLock(g_powerState.suspendState.load() != 0, GetStatusLinks().versusFlag());
  }

  ChangeSphereFlags(0, 0x8080);
  if (in.hasHp) {
    PlayVoice(0, nullptr, re.reactionIndex);
  } else {
    // Falling fast when it dies: no more blows reach it.
    if (deathHold && r.velocity.y > 1.5f) r.hitFlag8Timer = 255;
    // The death voice goes first, and the ordinary hit voice stands in when it does not play.
    if (!PlayVoice(3, nullptr, 0)) PlayVoice(0, nullptr, re.reactionIndex);
  }

  float hp4[4] = {};
  hits->GetHitPoint(hitSphere, hp4);
  const float a = GetListenerYaw() + kHalfPi;
  const VtgVector centre = Translation(worldCopy);
  // The effect point lies a fifth of the way from the actor's centre to the hit point, then five
  // units along the listener's direction. With centre x at 10 and hit x at 20 it starts from 12.
  const VtgVector p{0.8f * centre.x + 0.2f * hp4[0] + 5.0f * std::cos(a), 0.8f * centre.y + 0.2f * hp4[1],
                    0.8f * centre.z + 0.2f * hp4[2] + 5.0f * std::sin(a), 1.0f};
  if (re.shrugged) {
    SpawnHitEffect(attackByte, p, 9);
  } else {
    motion.SetSpeedScaleFlag(0);
    // A launched actor keeps its root mode and anchors. Any other starts its root again from
    // idleRoot.
    if (!launched) {
      r.flags = (r.flags & ~AF_ROOT_MODE) | 0x20000000 | AF_REBASE_ROOT;
      rootAnchor = rootPrev = idleRoot;
    }
    SetMotionLoop(false);
    // Replaces the hitStop the reaction may have set above; a shrugged blow keeps that one.
    r.hitStop = 2;
    // The reaction shows in this frame, unless the field is leaving the map.
    COFieldProc* field = GetFieldProc();
    if ((!field || field->IsSettled()) && model && motion.motionCount) {
      motion.Update();
      motion.ApplyPose();
    }
  }
  const HitEffectChoice e = ChooseHitEffect(kind, re.blocked, hadHp && !in.hasHp, re.kindClass, in.dir);
  r.flags = (r.flags | e.recordSet) & ~e.recordClear;
  SpawnHitEffect(attackByte, p, e.effect);
  if (e.sparks) {
    // The low three bits count eighths of a turn. Value 0 gives a direction straight along +y,
    // which the next test turns round and halves to -0.5.
    const float s = WrapAngle(static_cast<float>(attackByte & 7) * 2.0f * kPi / 8.0f - kPi - kHalfPi);
    VtgVector d{std::cos(s), std::sin(s), 0, 0};
    if (d.y > 0.1f) d.x *= -0.5f, d.y *= -0.5f;
    // Turned in its x-z plane by the blow's heading less a quarter.
    const float t = power - kHalfPi;
    const VtgVector turned{d.x * std::cos(t) - d.z * std::sin(t), d.y, d.x * std::sin(t) + d.z * std::cos(t), 0};
    for (int32_t i = 0; i < 4; ++i) {
      CTParticleRequest q;
      q.kind = 9;
      q.textureSet = 2;
      q.position = p;
      q.velocity = {turned.x + GetRandomFloat(1.0f) - 0.5f, turned.y + GetRandomFloat(1.0f) - 0.5f,
                    turned.z + GetRandomFloat(1.0f) - 0.5f, 0};
      q.colour = {1.0f, 0.6f, 0.0f, 1.2f};
      SpawnParticle(q);
    }
  }
  // The id is tested first, so a blow without a sound does not use up a guard slot.
  if (e.sound.id && TakeGuardSlot(e.sound.slot, static_cast<uint8_t>(e.sound.guard))) PlaySe3D(e.sound.id, r.rootPos);
  // Whatever the reaction or the launch set, the vertical speed does not leave here below -2.
  if (r.velocity.y < -2.0f) r.velocity.y = -2.0f;
}

void CTValObj::SpawnHitEffect(uint8_t attackByte, const VtgVector& p, int32_t effect) {
  int32_t n = attackByte & 7;
  // Mirrors the eighths for a blow marked with 0x80: 3 becomes 5, and 0 becomes 8, a full turn and
  // so the same roll.
  if (attackByte & 0x80) n = 8 - n;
  const float roll = WrapAngle(static_cast<float>(n) * 2.0f * kPi / 8.0f + 3.0f * kPi / 4.0f);
  switch (effect) {
    case 0:
    case 5:
      Spawn(13, 15, p);
      Spawn(13, 14, p, roll, 0.0f, 1.4f);
      break;
    case 1: {
      Spawn(8, 16, p, 0.0f, 10.0f);
      for (int32_t i = 0; i < 6; ++i) Spawn(9, 2, p);
      const bool solid = SphereFlags() & kSphereSolid;
      // The guard slot holds back only the sound; the particles above appear for each blow. Solid
      // spheres have their own slot and sound.
      if (TakeGuardSlot(solid ? 7 : 6, 4)) PlaySe3D(solid ? 21 : 63, rec.rootPos);
      break;
    }
    case 2:
      Spawn(13, 26, p, roll, 8.0f);
      break;
    case 3: {
      Spawn(13, 15, p);
      CTParticleRequest q;
      q.kind = 13, q.textureSet = 16, q.position = p, q.roll = kPi / 4.0f, q.colour = VtgVector{1.0f, 1.0f, 1.0f, 1.34f}, q.parameter = 0.9f;
      SpawnParticle(q);
      PlaySe3D(23, rec.rootPos);
      break;
    }
    case 4:
      Spawn(14, 17, p);
      PlaySe3D(25, rec.rootPos);
      break;
    case 6:
      Spawn(14, 17, p);
      PlaySe3D(27, rec.rootPos);
      break;
    case 7:
      // This one stands at the actor's root and not at the effect point.
      Spawn(91, 57, rec.rootPos);
      break;
    case 8: {
      const VtgVector low{p.x, p.y - 3.0f, p.z, 1.0f};
      Spawn(14, 58, low);
      Spawn(14, 59, low, 0.0f, 45.0f);
      break;
    }
    case 9:
      Spawn(8, 16, p, 0.0f, 10.0f);
      break;
    default:
      break;
  }
}

void* CTValObj::ThrowMoonDisc(int32_t window, int32_t index) {
  CTDiscThrow t;
  // These techniques throw the larger wave that strikes by itself.
  if (index >= 120 && index <= 149) {
    t.kind = 11;
    t.scale = {0.3f, 0.3f, 0.4f, 0.0f};
  }
  t.window = window;
  GetBladeMatrix(&t.base);
  // Without a status, or with an element outside 0 to 4, the disc takes element 0.
  const int32_t e = status ? status->TechniqueElement(index + 1) : 0;
  t.element = e >= 0 && e < 5 ? e : 0;
  t.keep = (rec.flags & AF_MENU_MODEL) != 0;
  void* disc = GetDiscWorld().ThrowMoonDisc(*this, t);
  // Only a menu model's disc is remembered; other throws leave heldDisc as it was and just return
  // the disc.
  if (t.keep) heldDisc = disc;
  return disc;
}

}  // namespace actors
