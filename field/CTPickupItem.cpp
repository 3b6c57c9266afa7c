/*
 * Steps a dropped reward from its launch to being collected or fading out, as a state machine
 * driven by Update. The y axis points down, so gravity adds to dropVelocity.y and a negative value
 * throws the item up. Update moves the item, tests for a collector and rebuilds worldMatrix; the
 * draw calls then use the alpha, glow and matrix it left. frameCount has two uses: landings while
 * falling, then steps while resting. TestCollection sends a refused item back to kFalling and
 * hands an accepted one to Take.
 */
#include "field/CTPickupItem.h"

#include <cmath>

#include "core/Random.h"
#include "field/COFieldProcImp.h"
#include "field/CTHitObj.h"
#include "field/WorldHost.h"
#include "iface/DefeatFlags.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModelDraw.h"

namespace field {

namespace {

float DistanceSquared(const VtgVector& a, const VtgVector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

// The event flag a defeated-placement bit 467 adds, by map.
int32_t MapRewardFlag(int32_t map) {
  switch (map) {
    case 25:
      return 392;
    case 29:
      return 396;
    case 34:
      return 388;
    case 56:
      return 390;
    case 57:
      return 417;
    default:
      return -1;
  }
}

}  // namespace

uint8_t& PickupSoundCooldown() { return GetFieldGlobals().pickupCooldown; }

CTPickupItem::CTPickupItem(VtgModelFile* m) : CTObj(m) {
  boundRadius = boundRadius * scale.x * 0.1f;
  dropVelocity = {};
  glow = 0.0f;
  count = 1;
  finished = 0;
  SetAlphaTestThreshold(0.01f);
  frameCount = 0;
  alpha = 0.1f;
  rotation.y = 0.0f;
  keep = 0;
  flagNo = 0;
  state = kFalling;
  traceId = NextWorldObjectId();
}

int32_t CTPickupItem::Update() {
  CTWorldHost* host = GetWorldHost();
  if (host->IsLeaving()) return 0;
  if (!groundSet_) {
    groundY = position.y;  // never set by the maker: the spawn height
    groundSet_ = true;
  }
  switch (state) {
    case kFalling: {
      dropVelocity.y += 0.12f;
      position.x += dropVelocity.x, position.y += dropVelocity.y, position.z += dropVelocity.z;
      const VtgVector start{position.x, position.y - 5.0f, position.z, 1.0f};
      const VtgVector down{0.0f, 1.0f, 0.0f, 0.0f};
      CTHitResult hit{};
      const bool found = CTHitObj::QueryGround(nullptr, kGroundMask, &start, &down, &hit) != 0;
      // Checked once, on the first falling step after classFlag is set: returning 1 removes an
      // item that has no ground below it, lies under the ground, or would land more than 5 above
      // collector 0.
      if (classFlag) {
        classFlag = 0;
        const VtgVector* player = host->CollectorPosition(0);
        if (!found || hit.HitPoint().y < position.y || (player && hit.HitPoint().y < player->y - 5.0f)) return 1;
      }
      if (found) groundY = hit.HitPoint().y;
      alpha = std::fmin(alpha + 0.1f, 1.0f);
      // The item is put just above the ground and rebounds at half its fall speed, so landing at
      // 1.2 sends it up at 0.6. The fourth landing starts the rest with frameCount already at 4.
      if (position.y > groundY) {
        position.y = groundY - 0.01f;
        dropVelocity.y *= -0.5f;
        dropVelocity.x *= 0.7f;
        dropVelocity.z *= 0.7f;
        if (++frameCount == 4) state = kResting, alpha = 1.0f;
      }
      matrixDirty = 1;
      break;
    }
    case kResting: {
      const int32_t c = frameCount;
      if (c % 32 == 0) {
        glow = 16.0f;
        alpha = 0.99f;  // this one step in the translucent pass
      } else {
        glow = 0.0f;
        alpha = 1.0f;
      }
      if (c % 8 == 0) Sparkle();
      // Tested for equality, so a kept item counts past 301 and stays. Any other starts to fade
      // after 297 resting steps.
      if (++frameCount == 301 && !keep) glow = 0.0f, state = kVanishing;
      matrixDirty = 1;
      break;
    }
    case kVanishing:
      alpha -= 0.04f;
      if (alpha <= 0.0f) finished = 1;
      matrixDirty = 1;
      break;
    case kCollected:
      position.x += dropVelocity.x, position.y += dropVelocity.y, position.z += dropVelocity.z;
      alpha -= 0.08f;
      glow -= 4.0f;
      dropVelocity.y += 0.4f;
      if (alpha <= 0.0f) finished = 1;
      rotation.y = WrapAngle(rotation.y + 0.4f);
      matrixDirty = 1;
      break;
    default:
      break;
  }
  rotation.y = WrapAngle(rotation.y + 0.1f);
  // An item can be taken from its third landing on, and also while it fades out.
  if (frameCount >= 3 && state < kCollected) TestCollection();
  if (matrixDirty) {
    VtgMatrix m;
    VtgMath__MtxRotateY(&m, VtgMath__GetIdentityMatrix(), rotation.y);
    const VtgVector p{position.x, position.y, position.z, 0.0f};
    VtgMath__MtxTranslate(&m, &m, &p);
    const VtgVector s{scale.x, scale.y, scale.z, 1.0f};
    VtgMath__MtxScale(&worldMatrix, &m, &s);
    matrixDirty = 0;
  }
  TraceWorldObject(traceId, "pickup", position, state);
  return int32_t(finished);
}

void CTPickupItem::Sparkle() {
  CTWorldHost* host = GetWorldHost();
  const float r1 = GetRandomFloat(4.0f), r2 = GetRandomFloat(4.0f), r3 = GetRandomFloat(4.0f);
  VtgVector at{position.x + r1 - 2.0f, position.y + r2 - 5.0f, position.z + r3 - 2.0f, 1.0f};
  const VtgVector eye = host->Eye();
  // The tiny y keeps the length above zero when the eye is straight overhead. The sparkle moves 5
  // units toward the eye, almost level: for x 30 and z 40 the length is 50, k is 0.1 and the shift
  // is 3 and 4.
  VtgVector d{eye.x - at.x, 0.001f, eye.z - at.z, 0.0f};
  const float k = 5.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  at.x += d.x * k, at.y += d.y * k, at.z += d.z * k;
  if (CTParticle* p = SpawnParticle(24, 20, &at)) {
    p->m_vVelocity.y = 0.02f, p->m_vVelocity.z = 3.0f, p->m_vVelocity.w = 1.0f;
    p->m_vScale.x = p->m_vScale.y = p->m_vScale.z = 3.5f;
  }
}

void CTPickupItem::TestCollection() {
  CTWorldHost* host = GetWorldHost();
  int32_t who = 0;
  const VtgVector* at = host->CollectorPosition(0);
  if (const VtgVector* second = host->CollectorPosition(1);
      second && (!at || DistanceSquared(position, *second) < DistanceSquared(position, *at)))
    who = 1, at = second;
  if (!at) return;
  CTCharStatus* collector = host->CollectorStatus(who);
  if (!collector) return;
  // Height counts at 0.3 of its size, so an item 20 above and 10 aside measures about 11.7 and is
  // within reach.
  VtgVector d{position.x - at->x, (position.y - at->y) * 0.3f, position.z - at->z, 0.0f};
  if (!(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 13.0f)) return;
  const int32_t item = int32_t(itemNo);
  if (host->IsVersus()) {
    collector->ApplyItemEffect(item, 1);
    // Items 3 to 7 become summon numbers 0 to 4.
    if (item >= 3 && item <= 7) {
      const int32_t quick = collector->GetQuickSlotItem(collector->quickCursor);
      host->StartBeastSummon(who, item - 3, quick);
      collector->SetAttack(5, quick, 0, 0);
    }
    Take();
    if (who == 0) host->NotifyItemGet(item, count);
    return;
  }
  // Zero means the reward was refused: the item hops up and, with frameCount back at 1, must land
  // twice more before it is tested again.
  if (collector->GiveRewardCounted(item, count) == 0) {
    frameCount = 1;
    state = kFalling;
    dropVelocity.y = -1.41421f;
    return;
  }
  Take();
  SetEventFlag(flagNo);
  if (!TestDefeatFlag(flagNo)) SetDefeatFlag(flagNo, true);
  // Tested after the flag above is set, so an item whose own flagNo is 467 counts at once. Map 25
  // gives event flag 392; a map without an entry gives -1 and adds nothing.
  if (TestDefeatFlag(467))
    if (const int32_t flag = MapRewardFlag(host->MapNo()); flag >= 0) SetEventFlag(flag);
  host->NotifyItemGet(item, count);
}

void CTPickupItem::Take() {
  // A fading item may have set finished earlier in this same step; clearing it lets the collected
  // motion play before removal.
  finished = 0;
  alpha = 1.0f;
  state = kCollected;
  dropVelocity.y = -2.82842f;
  glow = 200.0f;
  // The cooldown is shared by the pickups, so several taken in one step make one sound.
  if (PickupSoundCooldown() == 0) {
    GetWorldHost()->PlaySe3D(77, 0, position);
    PickupSoundCooldown() = 4;
  }
}

void CTPickupItem::Draw(VtgPacket* packet) {
  brightness = glow + 0.6f;
  BindLight(packet, nullptr);
  if (model) VtgModel__Draw(packet, model, nullptr, &worldMatrix, nullptr);
}

void CTPickupItem::DrawOpaque(VtgPacket* packet) {
  if (alpha == 1.0f) Draw(packet);
}
void CTPickupItem::DrawTranslucent(VtgPacket* packet) {
  if (alpha < 1.0f) Draw(packet);
}

}  // namespace field
