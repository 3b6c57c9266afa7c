// Status tests, the feet's contacts with the ground and the water, and the
// dust, splashes and sounds of a step.
#include <algorithm>

#include "actors/CTActorProps.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "core/Random.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "rules/ItemTables.h"
#include "vtg/VtgModel.h"

namespace actors {

namespace {

// UpdateFootsteps does nothing for a record without this bit.
constexpr uint32_t kUpdated = 0x00000010;
// One flag shared by all actors, not one per actor: while it is set, IsDead and IsHpZero answer
// false for every CTValObj.
bool g_activationScene = false;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;

// Here down counts the frames a foot has been lifted. With +y pointing down, a more negative d is
// a higher foot. From -1.6 to -1.0 the count holds, so a foot hovering near the edge neither
// counts nor lands. Four frames at -2.0, one at -1.3 and one at -0.5 give a step and reset the
// count to 0. stepped is never cleared here, so callers start it at false.
void CountFoot(uint8_t& down, float d, bool* stepped) {
  if (d < -1.6f) {
    // Holding at 255 keeps the count from wrapping to 0, which would lose the step of a foot
    // lifted that long.
    if (down < 255) ++down;
  } else if (d > -1.0f) {
    // A foot lifted for three frames or fewer was only shuffling.
    if (down >= 4) *stepped = true;
    down = 0;
  }
}

// Rows the table does not give take row 0's points until real ones exist.
constexpr BladeRow kRow0{{0, 0, 0, 1}, {0, -99.0f, 0, 1}};
constexpr BladeRow kRow1to6{{0, 0, 0, 1}, {0, -93.5f, 0, 1}};
constexpr BladeRow kRow40to42{{0, -10.2f, 0, 1}, {0.1f, -139.6f, 0, 1}};
// Entries are positional: an entry's place is the row number GetBladeRow takes, so inserting one
// shifts every later row.
constexpr BladeRow kBladeTable[kBladeRows] = {
    kRow0,
    kRow1to6,
    kRow1to6,
    kRow1to6,
    kRow1to6,
    kRow1to6,
    kRow1to6,
    {{0, 0, 0, 1}, {0, -97.8f, 0, 1}},                // 7
    {{0, 0, 0, 1}, {0.2f, -98.7f, 0, 1}},             // 8
    {{0, 0, 0, 1}, {0, -101.4f, 0, 1}},               // 9
    {{0, 0, 0, 1}, {0, -94.2f, 0, 1}},                // 10
    {{-2.4f, -14.4f, 0, 1}, {-1.8f, -103.1f, 0, 1}},  // 11
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    {{0, 0, 0, 1}, {0, -118.3f, 0, 1}},  // 21
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    {{0.9f, -0.8f, 0, 1}, {-9.4f, -185.9f, 0, 1}},  // 28
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    kRow0,
    {{30.8f, 16.9f, 0, 1}, {-40.2f, -3.6f, 0, 1}},  // 39
    kRow40to42,
    kRow40to42,
    kRow40to42,
    {{-2.3f, 0, 0, 1}, {2.1f, -110.5f, 0, 1}},  // 43
};

}  // namespace

// A row outside the table, negative or too large, gets row 0. The reference points into the
// constant table and stays valid.
const BladeRow& GetBladeRow(int32_t row) { return (row >= 0 && row < kBladeRows) ? kBladeTable[row] : kBladeTable[0]; }

// When the chain is null or the name is not found, this returns false and the old prop stays as it
// was. sword.model keeps the very pointer FindData returned.
bool CTValObj::CreateSwordProp(const char* name) {
  auto* found = packageChain ? static_cast<VtgModelFile*>(CMPackage::FindData(packageChain, name)) : nullptr;
  if (!found) return false;
  // The new prop takes over the old one's place in the hand.
  const uint8_t inHand = sword.shown;
  sword.shown = 0;
  sword.model = found;
  sword.shown = inHand;
  VtgModel__SwapBlendPreset(&found->root, 16, 17);
  return true;
}

bool ActivationScene() { return g_activationScene; }
void SetActivationScene(bool on) { g_activationScene = on; }

// An actor counts as dead when its status is no longer alive, or is alive with 0 HP. State 8 or a
// null status gives false.
bool CTValObj::IsDead() {
  if (g_activationScene || rec.state == 8 || !status) return false;
  if (!status->IsAlive()) return true;
  return status->GetHp() == 0;
}

// Unlike IsDead, this looks at HP alone: a status that is not alive but has HP left gives false.
bool CTValObj::IsHpZero() {
  if (g_activationScene || rec.state == 8 || !status) return false;
  return status->GetHp() == 0;
}

void CTValObj::UpdateFeet(ActorRecord& r) {
  if (motion.worldMatrices) {
    VtgMatrix m;
    // Multiplying by the actor's world matrix puts the node in world space, where column 3 is its
    // position. A negative node leaves the old position in place.
    const auto place = [&](int16_t node, VtgVector& out) {
      if (node < 0) return;
      VtgMath__MtxMul(&m, &world, &motion.worldMatrices[node]);
      out = m.col[3];
    };
    place(leftFootNode, r.leftFootPos);
    place(rightFootNode, r.rightFootPos);
    place(leftCalfNode, leftCalfPos);
    place(rightCalfNode, rightCalfPos);
  }
  // Contacts are counted even without matrices, from the positions last stored.
  UpdateFeetContacts(r);
}

// The order matters. Ground steps are tested against the old cooldown, then the cooldowns drop,
// and only then can a water contact set 4. So 4 marks a contact made in this very update, and
// ground steps of that foot stay silent for the next four updates.
void CTValObj::UpdateFeetContacts(ActorRecord& r) {
  const VtgVector* feet[2] = {&r.leftFootPos, &r.rightFootPos};
  footStep[0] = footStep[1] = 0;
  for (int i = 0; i < 2; ++i) {
    bool stepped = false;
    CountFoot(footDown[i], feet[i]->y - position.y, &stepped);
    if (stepped && footCooldown[i] == 0) footStep[i] = 1;
  }
  for (uint8_t& c : footCooldown)
    if (c) --c;
  if (!(r.flags & AF_IN_WATER)) return;
  for (int i = 0; i < 2; ++i) {
    bool stepped = false;
    CountFoot(footWaterDown[i], feet[i]->y - r.waterLevel, &stepped);
    if (stepped) footCooldown[i] = 4;
  }
}

void CTValObj::SpawnFootDust(uint8_t surface, const VtgVector& at) {
  CTParticleRequest p;
  p.position = at;
  p.owner = this;
  if (rec.flags & AF_IN_WATER) {
    // Only every fourth frame spawns a particle in water.
    if (rec.frame & 3) return;
    p.kind = 23;
    p.textureSet = GetRandom(2) ? 24 : 23;
    SpawnParticle(p);
    return;
  }
  if (surface == 2 || surface == 8 || surface == 9) return;  // rock, boards and bridges raise no dust
  p.kind = 1;
  p.textureSet = 1;
  // Map 38's ground raises a yellower dust.
  p.colour = FieldMapNumber() == 38 ? VtgVector{0.7f, 0.6f, 0.0f, 0.0f} : VtgVector{0.7f, 0.6f, 0.5f, 0.0f};
  SpawnParticle(p);
}

// Must follow UpdateFeetContacts in the same frame, since it reads footStep and the fresh value 4
// in footCooldown. Particles need moving to be true, but a step on dry ground sounds even without
// it.
void CTValObj::UpdateFootsteps(bool moving) {
  ActorRecord& r = rec;
  if (!(r.flags & kUpdated) || (r.flags & AF_CULLED)) return;
  const bool water = (r.flags & AF_IN_WATER) != 0;
  const float depth = position.y - r.waterLevel;  // +y points down
  const VtgVector* feet[2] = {&r.leftFootPos, &r.rightFootPos};
  bool sounded = false;
  for (int i = 0; i < 2; ++i) {
    if (!footStep[i] && footCooldown[i] != 4) continue;
    const VtgVector& foot = *feet[i];
    if (moving) {
      if (water) {
        // t grows with depth and reaches 1 at about 8.3. It slides the splash from under the root
        // out to the foot and widens it: depth 5 gives t 0.6 and size 2.7.
        const float t = std::clamp(depth * 0.12f, 0.0f, 1.0f);
        CTParticleRequest p;
        p.kind = 22;
        p.textureSet = 22;
        p.position = {r.rootPos.x + (foot.x - r.rootPos.x) * t, foot.y, r.rootPos.z + (foot.z - r.rootPos.z) * t, 1};
        const float size = 2.0f * t + 1.5f;
        p.size = {size, size, size, 0};
        p.owner = this;
        // The rings and the drop belong to a splash that was made.
        if (SpawnParticle(p)) {
          CTParticleRequest q;
          q.position = {foot.x, r.waterLevel, foot.z, 1};
          q.owner = this;
          q.kind = 23;
          for (int k = 0; k < 3; ++k) {
            q.textureSet = GetRandom(2) ? 24 : 23;
            SpawnParticle(q);
          }
          q.kind = 39;
          q.textureSet = 36;
          const float s = motion.GetSpeedScaleFlag() ? 0.5f : 0.35f;
          q.size = {s, s, s, 0};
          SpawnParticle(q);
        }
      } else {
        SpawnFootDust(r.surfaceType, foot);
      }
    }
    // Both feet can raise particles in one call, but only the first to step makes a sound.
    if (sounded) continue;
    sounded = true;
    int32_t id = 0;
    if (water) {
      if (moving) id = depth > 3.0f ? 7 : 6;
    } else if (const uint32_t t = statusType & 0x7FFFFFFF; t >= 72 && t <= 74) {
      id = 110;
    } else {
      id = r.surfaceType == 8 ? 8 : r.surfaceType == 9 ? 9 : 5;
    }
    if (id) PlaySe3D(id, foot);
  }
}

// The item starts from the left hand, or from the actor's position when the model, the bone or the
// matrices are lacking.
void CTValObj::ShowItemModel() {
  VtgVector at = position;
  if (const int node = model ? VtgModelFile__FindNodeIndex(model, "Bip01 L Hand") : -1;
      node >= 0 && motion.worldMatrices) {
    VtgMatrix m;
    VtgMath__MtxMul(&m, &world, &motion.worldMatrices[node]);
    at = m.col[3];
  }
  GetActorProps()->ThrowItem(*this, GetItemModelName(22), at, WrapAngle(-kHalfPi - yaw));
}

void CTValObj::ShowEventSword() {
  GetActorProps()->ShowEventSword(*this, "ken_21.vtr", 10.0f, -2.670354f);
  rec.flags |= AF_EVENT_SWORD;
  SpawnHitEffect(8, rec.rootPos, 0);
}

void CTValObj::StartActivation(const char* modelName, int32_t arg) {
  CTActorProps* props = GetActorProps();
  props->StartActivation(*this, modelName, arg, 1.5f, WrapAngle(yaw - kPi));
  props->SetFieldMode(1);
  motion.keepUpdating = 1;
  // From here IsDead and IsHpZero answer false until SetActivationScene(false) is called; nothing
  // in this method ends the scene.
  SetActivationScene(true);
  ChangeSphereFlags(0x8, 0x80);
  rec.hitFlag8Timer = 8;
  props->ScaleLightColours(0.5f);
  PlaySe3D(51, position);
}

// A live gauge is kept, so repeated calls do not stack gauges. If the spawn fails, hpGauge stays
// empty and a later call tries again.
void CTValObj::CreateHpGauge() {
  if (hpGauge.Get()) return;
  CTParticleRequest p = FollowingRequest(97, 0, &position, &alpha, status);
  ParticleRef made;
  p.made = &made;
  if (SpawnParticle(p)) hpGauge = made;
}

// Zeroes the particle's flags instead of deleting it, then clears the handle so that CreateHpGauge
// can make a new one.
void CTValObj::RemoveHpGauge() {
  if (CTParticleBase* gauge = hpGauge.Get()) gauge->m_nFlags = 0;
  hpGauge.Clear();
}

}  // namespace actors
