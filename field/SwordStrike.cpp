/*
 * Decides what a thrown sword does to the thing it struck and makes the matching prop.
 * SortSwordStrike only classifies the record's owner as seal, boss or actor and picks the outcome;
 * StrikeWithSword acts on that answer. The boss lookup is a replaceable function shared by all
 * strikes.
 */
#include "field/SwordStrike.h"

#include "actors/CTValObj.h"
#include "field/CTBreakObj.h"
#include "field/CTEnemySlot.h"
#include "field/CTHitObj.h"
#include "field/CTSwordProp.h"
#include "field/WorldHost.h"
#include "graphics/CMPackage.h"
#include "particles/ParticleSpawn.h"

namespace field {

namespace {

SwordBossLookup g_bossLookup = &FindEnemySwordTarget;

// The hit callback serves as the type check: the cast is made only when the record reports to
// CTBreakObj::OnHit.
CTBreakObj* Seal(CTHitObj* r) {
  if (r->hitCallback != &CTBreakObj::OnHit || !r->ownerObject) return nullptr;
  auto* o = static_cast<CTBreakObj*>(r->ownerObject);
  return o->IsSeal() ? o : nullptr;
}

bool TakesTheSword(uint8_t recordKind) { return recordKind == 0 || recordKind == 3 || recordKind == 4 || recordKind == 7; }

VtgVector Translation(const VtgMatrix* m) { return {m->col[3].x, m->col[3].y, m->col[3].z, 1.0f}; }

}  // namespace

// Null selects the default, so the lookup can't be left unset through here.
void SetSwordBossLookup(SwordBossLookup lookup) { g_bossLookup = lookup ? lookup : &FindEnemySwordTarget; }

StruckTarget SortSwordStrike(CTHitObj* struck) {
  StruckTarget t;
  if (!struck) return t;
  CTBreakObj* seal = Seal(struck);
  CTSwordBoss* boss = g_bossLookup && struck->ownerObject ? g_bossLookup(struck->ownerObject) : nullptr;
  // A large enemy of another kind is dropped as a boss but may still count as an actor below.
  if (boss && boss->GetStatusKind() != kSwordBossKind) boss = nullptr;
  actors::CTValObj* actor = actors::CTValObj::AsActor(struck->ownerObject);
  // Only actors carry a record; the seals and the boss are taken without one.
  if ((!seal && !boss && !actor) || !TakesTheSword(struck->kind)) return t;
  const bool refuses = (struck->flags & kHitRefusesSword) || (boss && (boss->GetLargeEnemyFlags() & kBossRefusesSword));
  // With neither seal nor boss, the early return above guarantees an actor, so the dereference
  // holds. Refusal beats taking: a seal whose record has the refusing flag makes the sword bounce.
  const bool takes = seal || boss || (actor->rec.flags & kRecordSwordStuck);
  t.outcome = takes && !refuses ? SwordStrike::kSticks : SwordStrike::kBounces;
  if (seal) {
    t.seal = true;
    t.sealMatrix = seal->sealMatrix;
    t.position = seal->position;
  } else if (boss) {
    t.boss = boss;
    t.position = Translation(boss->GetWorldMatrix());
  } else {
    t.position = actor->position;
  }
  return t;
}

SwordStrike StrikeWithSword(CTHitObj* struck, CTDiscOwner* thrower, const VtgVector& at, const VtgVector& drift,
                            float yaw, CTSwordProp** made) {
  const StruckTarget t = SortSwordStrike(struck);
  // Leaves *made untouched, so a caller that reads it must initialise it first.
  if (t.outcome == SwordStrike::kFliesOn) return t.outcome;
  CTWorldHost* host = GetWorldHost();
  CMPackage* chain = host->ResidentChain();
  const char* name = thrower ? thrower->GetSwordModelName() : nullptr;
  // Without a chain, a thrower or a model name this is null, and the prop is still requested with
  // it.
  auto* model = static_cast<VtgModelFile*>(chain && name ? CMPackage::FindData(chain, name) : nullptr);
  CTSwordProp* prop = nullptr;
  if (t.outcome == SwordStrike::kBounces) {
    // A bounce is given the target's own position, not the point of the strike.
    prop = CTSwordProp::MakeBouncing(model, thrower, t.position, drift, yaw);
  } else if (t.seal || !t.boss) {
    // A seal, or an actor: its body when its record names the node, else
    // the sword stands where it struck.
    prop = CTSwordProp::MakeStuck(model, thrower, at, yaw, t.sealMatrix, t.follow, -1, t.follow != nullptr, struck);
    // Y grows downward, so this lies 5 units above the strike.
    const VtgVector above{at.x, at.y - 5.0f, at.z, 1.0f};
    if (t.seal) SpawnParticle(14, 17, &above);
  } else {
    prop = CTSwordProp::MakeStuck(model, thrower, at, yaw, nullptr, t.boss, t.boss->QuerySlot(13), false, struck);
  }
  if (made) *made = prop;
  return t.outcome;
}

}  // namespace field
