/*
 * Runs a chest from the blow that opens it to the pickup it leaves, and a pillar that tumbles and
 * strikes on a timer. A blow reaches the chest through the callback in its hit record and only
 * changes the state; Update then turns the lid and, one call after it finishes, hands the pickup
 * to the host's main list. Placement on the ground also waits for Update, whenever the matrix is
 * marked dirty. The pillar reuses inherited fields: velocity holds its orientation and rotation
 * the spin added at each step.
 */
#include "field/CTItemChest.h"

#include <cmath>

#include "core/Random.h"
#include "field/CTHitObj.h"
#include "field/CTPickupItem.h"
#include "field/WorldHost.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CMSaveBlock.h"
#include "rules/ItemTables.h"
#include "vtg/VtgModelDraw.h"

namespace field {

namespace {

constexpr float kPi = 3.14159265358979f;

void ChestHit(CTHitObj* attacker, void* chest) { CTItemChest::OnHit(attacker, chest); }

void ScaleAxes(VtgMatrix* m, const VtgVector& s) {
  const VtgVector k{s.x, s.y, s.z, 1.0f};
  VtgMath__MtxScale(m, m, &k);
}

}  // namespace

CTItemChest::CTItemChest(VtgModelFile* m, CMPictureList*) : CTObj(m, 0, GetWorldHost()->ResidentChain(), nullptr) {
  scale = {1.0f, 1.0f, 1.0f, 1.0f};
  owner = GetWorldHost();
  CMPackage* chain = GetWorldHost()->ResidentChain();
  const auto* collision =
      static_cast<const VtgCollision*>(chain ? CMPackage::FindData(chain, "ha_goukaba_x.vtc") : nullptr);
  auto* record = new CTHitObj;
  if (collision)
    record->SetModel(&worldMatrix, 12, collision, 1.0f, this, ChestHit);
  else  // without its collision model the chest can still be struck
    record->SetSphere(&worldMatrix, 12, this, 0.0f, ChestHit);
  // Must follow the setup calls, since it replaces the radius of 0 given to the sphere form. The
  // hit queries also use it to skip records too far away.
  record->radius = 2.0f * boundRadius;
  if (HitObjList* list = CTHitObj::Registry()) {
    HitObjList::Node* result = nullptr;
    HitObjList::Node* front = list->First();
    HitObjList::Insert(result, *list, front, record);
  }
  hit = record;
  traceId = NextWorldObjectId();
}

// The record can outlive the chest in the registry. Clearing the active flag takes it out of the
// queries, and clearing owner and callback keeps an attack from calling into a deleted chest.
CTItemChest::~CTItemChest() {
  if (CTHitObj* record = hit.Get()) {
    record->flags &= ~kHitActive;
    record->ownerObject = nullptr;
    record->hitCallback = nullptr;
  }
}

int32_t CTItemChest::OnHit(CTHitObj*, void* object) {
  auto* chest = static_cast<CTItemChest*>(object);
  // kHitNoAttack makes the attack filter pass over the record, so a second blow cannot restart the
  // opening.
  if (CTHitObj* record = chest->hit.Get()) record->flags = (record->flags & ~kHitStruck) | kHitNoAttack;
  chest->state = kOpening;
  return 1;
}

void CTItemChest::SetContent(uint32_t flag) {
  flagNo = flag;
  if (!TestEventFlag(int32_t(flag))) return;
  if (CTHitObj* record = hit.Get()) record->flags |= kHitNoAttack;
  // The state stays kClosed, so Update neither plays the opening nor drops the content again.
  RotateNode(kLid, 'X', -kPi / 2.0f);
}

// Sets the chest on the ground below it, tilted to the surface, and rebuilds the matrix.
void CTItemChest::Place() {
  // y grows downwards, so this lifts the start of the ray in case the chest sits slightly in the
  // floor. It is undone when no ground is found.
  position.y -= 5.0f;
  const VtgVector down{0.0f, 1.0f, 0.0f, 0.0f};
  CTHitResult result{};
  VtgQuat q;
  // Passing the chest's own record excludes it; otherwise the ray could land on the chest itself.
  if (CTHitObj::QueryGround(hit.Get(), 0xF4FF7FFFu, &position, &down, &result)) {
    VtgVector normal = result.HitNormal();
    const float l = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (l > 0.0f) normal = {normal.x / l, normal.y / l, normal.z / l, 0.0f};
    MakeQuatFromUnitDirection(&q, &normal, rotation.y);
    position.y = result.HitPoint().y;
  } else {
    const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f};
    MakeQuatAxisAngle(&q, &up, rotation.y);
    position.y += 5.0f;
  }
  // Up to here rotation.y was the yaw in radians. It is used above before the quaternion takes the
  // field over.
  rotation = {q.x, q.y, q.z, q.w};
  rotationIsQuat = 1;
  QuatToMatrix(&worldMatrix, &q);
  worldMatrix.col[3].x += position.x, worldMatrix.col[3].y += position.y, worldMatrix.col[3].z += position.z;
  ScaleAxes(&worldMatrix, scale);
  matrixDirty = 0;
}

int32_t CTItemChest::Update() {
  if (state == kOpening) {
    // From 0 the lid takes 39 steps. The angle passed on is 0 at the ends and -0.1 at the middle,
    // so the lid starts and stops softly.
    spare += 0.026f;
    if (spare >= 1.0f) spare = 1.0f, state = kOpen;
    RotateNode(kLid, 'X', -0.05f * (1.0f - std::cos(2.0f * kPi * spare)));
  } else if (state == kOpen) {
    // Set before anything else so that the drop happens once, even when the item has no model
    // name.
    state = kEmptied;
    CTWorldHost* host = GetWorldHost();
    if (const char* name = GetItemModelName(int32_t(itemNo))) {
      CMPackage* chain = host->ResidentChain();
      auto* p = new CTPickupItem(static_cast<VtgModelFile*>(chain ? CMPackage::FindData(chain, name) : nullptr));
      p->position = {position.x, position.y - 10.0f, position.z, position.w};
      p->dropVelocity = {0.0f, -1.0f, 0.0f, 0.0f};
      p->scale.x = p->scale.y = p->scale.z = 0.28f;
      p->keep = 1;
      p->boundRadius *= 0.2f;
      p->itemNo = itemNo;
      p->flagNo = uint16_t(flagNo & 0xFFFF);
      // The list takes the pickup over; without a list it must be deleted here or it would leak.
      if (ObjList* list = host->MainList())
        list->Append(p);
      else
        delete p;
    }
  }
  if (matrixDirty) Place();
  TraceWorldObject(traceId, "chest", position, state);
  return 0;
}

void CTItemChest::DrawOpaque(VtgPacket* packet) {
  if (model) VtgModel__Draw(packet, model, motion ? motion->worldMatrices : nullptr, &worldMatrix, nullptr);
}

CTStonePillar::CTStonePillar(VtgModelFile* m, CMPictureList*) : CTObj(m) {
  riseSpeed = -3.5f;
  const float a = GetRandomFloat(2.0f * kPi) - kPi;
  const float b = GetRandomFloat(2.0f * kPi) - kPi;
  // A unit vector built from two angles. Orientation and spin share it as their axis, so the
  // pillar keeps turning about one line.
  const VtgVector u{std::cos(a) * std::sin(b), std::cos(b), std::sin(a) * std::sin(b), 0.0f};
  VtgQuat q;
  MakeQuatAxisAngle(&q, &u, GetRandomFloat(2.0f * kPi) - kPi);
  velocity = {q.x, q.y, q.z, q.w};
  MakeQuatAxisAngle(&q, &u, 0.02f + GetRandomFloat(0.02f));
  rotation = {q.x, q.y, q.z, q.w};
  traceId = NextWorldObjectId();
}

// While the host is leaving, the pillar stands still. Otherwise it returns 1 once spare passes
// 100, on step 101 when counted from 0.
int32_t CTStonePillar::Update() {
  CTWorldHost* host = GetWorldHost();
  if (host->IsLeaving()) return 0;
  // Negative is upwards. From -3.5 the first step rises 3.4, the speed reaches 0 after 35 steps,
  // and then the pillar falls.
  riseSpeed += 0.1f;
  position.y += riseSpeed;
  float g = GetRandomFloat(2.0f * kPi) - kPi;
  if (g > kPi) g -= 2.0f * kPi;
  if (g <= -kPi) g += 2.0f * kPi;
  // Particles appear on a ring around the pillar, up to 2.5 above or below its position, on every
  // second step.
  const float r = scale.x * 4.0f;
  const float dy = GetRandomFloat(5.0f) - 2.5f;
  const VtgVector point{position.x + std::cos(g) * r, position.y + dy, position.z + std::sin(g) * r, 1.0f};
  if (counter & 1) SpawnParticle(96, (GetRandom(0) & 1) ? 1 : 77, &point);
  const VtgQuat o{velocity.x, velocity.y, velocity.z, velocity.w}, spin{rotation.x, rotation.y, rotation.z, rotation.w};
  VtgQuat turned;
  VtgQuat__Mul(&turned, &o, &spin);
  velocity = {turned.x, turned.y, turned.z, turned.w};
  position.w = 1.0f;
  QuatToMatrixWithPos(&worldMatrix, &turned, &position);
  ScaleAxes(&worldMatrix, scale);
  // Strikes on every fourth step with a radius that grows with the scale: a scale of 2 gives 16.
  if (++counter % 4 == 0) host->BossAttackSphere(position, scale.x * 5.0f + 6.0f, 17);
  spare += 1.0f;
  TraceWorldObject(traceId, "pillar", position, int32_t(counter));
  return spare > 100.0f ? 1 : 0;
}

void CTStonePillar::DrawOpaque(VtgPacket* packet) {
  BindLight(packet, nullptr);
  if (model) VtgModel__Draw(packet, model, nullptr, &worldMatrix, nullptr);
}

}  // namespace field
