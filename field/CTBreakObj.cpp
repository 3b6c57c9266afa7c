/*
 * Runs the field objects that can be broken: plain ones, a gate with hit points and seals that
 * open to an element, plus the crack animation laid over a seal. A blow reaches OnHit and then
 * Break, which chooses the effect by kind and calls Shatter to throw the fragments; in versus play
 * the blow is stored and handled in the next Update. FirstStep does the set-up that depends on
 * kind and position, so both must be in place before the first Update. The struck bit on the hit
 * record links the two halves: where Break leaves it set, Update ends the object or, in versus,
 * hides it for a later return. Seals and their cracks share no pointer and keep in time through
 * event flags.
 */
#include "field/CTBreakObj.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "core/CMHeapMng.h"
#include "core/Random.h"
#include "field/COFieldProcImp.h"
#include "field/CTHitObj.h"
#include "field/WorldHost.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModelDraw.h"

namespace field {

namespace {

constexpr float kPi = 3.14159265358979f;
// All bits of the first mask are also in the fall mask, so the surface found at the start can be
// found again by Fall. The break mask is the fall mask without 0xC00.
constexpr uint32_t kGroundFirstMask = 0x00100C00u, kGroundFallMask = 0x74F04C00u, kGroundBreakMask = 0x74F04000u;

// The field's ground query: from 1.0 above the point straight down.
bool GroundAt(uint32_t mask, const VtgVector& point, float* y) {
  // On a miss *y is left untouched. Break depends on this, because it fills in a default height
  // and ignores the result.
  const VtgVector start{point.x, point.y - 1.0f, point.z, 1.0f}, down{0.0f, 1.0f, 0.0f, 0.0f};
  CTHitResult result{};
  if (!CTHitObj::QueryGround(CTHitObj::FieldRecord(), mask, &start, &down, &result)) return false;
  *y = result.HitPoint().y;
  return true;
}

void AppendToRegistry(CTHitObj* record) {
  if (HitObjList* list = CTHitObj::Registry()) list->Append(record);
}

int32_t BreakSound(int32_t kind) {
  switch (kind) {
    case 659:
      return 208;
    case 660:
    case 678:
      return 207;
    case 661:
    case 668:
    case 670:
      return 204;
    case 662:
      return 206;
    case 665:
      return 209;
    default:
      return kind >= 679 && kind <= 685 ? 209 : 202;
  }
}

// The element each seal opens to, kinds 697..701.
constexpr int32_t kSealElement[5] = {2, 1, 0, 3, 4};

const char* TraceKind(int32_t kind) {
  if (kind >= CTBreakObj::kFirstSeal && kind <= CTBreakObj::kLastSeal) return "seal";
  return kind == CTBreakObj::kGate ? "gate" : "breakable";
}

void* FindInChain(const char* name) {
  CMPackage* chain = GetWorldHost()->ResidentChain();
  return chain && name ? CMPackage::FindData(chain, name) : nullptr;
}

}  // namespace

// One counter for the whole field, not one per object, so several objects broken by the same blow
// do not all play their sound.
uint8_t& BreakSoundCooldown() { return GetFieldGlobals().breakCooldown; }

// Only what does not depend on kind is prepared here. The collision record is handed to the
// registry and is held through a reference that can become null, which is why the other methods
// test hit.Get() each time.
CTBreakObj::CTBreakObj(VtgModelFile* m, CMPictureList*, void* fieldObject, const char* hitModelName,
                       const char* const* fragmentNames, int32_t count, const FragmentPlacement* records,
                       uint8_t ignored, float s)
    : CTObj(m) {
  placements = records;
  owner = fieldObject;
  scale = {s, s, s, 1.0f};
  ignoredByte = ignored;
  auto* record = new CTHitObj;
  const auto* collision = static_cast<const VtgCollision*>(hitModelName ? FindInChain(hitModelName) : nullptr);
  if (collision) {
    record->SetModel(&worldMatrix, 10, collision, s, this, OnHit);
    record->radius = boundRadius * s * 1.1f;
  } else {
    // A name that cannot be found makes Update end the object, while no name at all is a valid
    // request for a plain sphere. The record needs a shape in both cases.
    missingModel = hitModelName ? 1 : 0;
    record->SetSphere(&worldMatrix, 4, this, 4.5f, OnHit);
  }
  AppendToRegistry(record);
  hit = record;
  if (fragmentNames && count > 0) {
    fragmentCount = count < kMaxFragments ? count : kMaxFragments;
    for (int32_t i = 0; i < fragmentCount; ++i)
      fragmentModels[i] = static_cast<VtgModelFile*>(FindInChain(fragmentNames[i]));
  } else {
    // With no fragments to throw, the record is marked from the beginning with the bit that Break
    // sets after a blow.
    record->flags |= kHitNoAttack;
  }
  firstStep = 1;
  onGround = 0;
  SetAlphaTestThreshold(0.01f);
  traceId = NextWorldObjectId();
}

CTBreakObj::~CTBreakObj() {
  // The registry frees the records once they are inactive; nothing may call back into this object.
  for (CTRef<CTHitObj>* r : {&hit, &sealHit})
    if (CTHitObj* record = r->Get()) {
      record->flags &= ~kHitActive;
      record->ownerObject = nullptr;
      record->hitCallback = nullptr;
      // The seal's sphere points at sealMatrix, which is freed just below, while the record itself
      // may live on in the registry.
      if (record->ownerMatrix.get() == sealMatrix) record->ownerMatrix = static_cast<const VtgMatrix*>(nullptr);
    }
  if (sealMatrix) GetHeapMng()->Free(sealMatrix);
  sealMatrix = nullptr;
}

// Outside versus the break happens inside the callback. In versus only the last attacker of the
// frame is kept, and a call without an attacker, such as the one from Fall, is ignored.
void CTBreakObj::OnHit(CTHitObj* attacker, void* object) {
  auto* self = static_cast<CTBreakObj*>(object);
  if (GetWorldHost()->IsVersus()) {
    if (attacker) self->pendingHitter = attacker, self->pending = 1;
    return;
  }
  self->Break(attacker);
}

// Opens a seal when the matching element is used; other elements do nothing. The flag is the one
// the crack waits for: kind 699 sets 371, and its crack has index 2 and tests 369 + 2. The seal
// itself shatters when the 164 updates have run down.
void CTBreakObj::OnElement(CTBreakObj* self, int32_t element) {
  if (!self || !self->IsSeal() || kSealElement[self->kind - kFirstSeal] != element) return;
  self->breakTimer = 164;
  SetEventFlag(self->kind - 328);
  if (CTHitObj* s = self->sealHit.Get()) s->flags |= kHitIgnored;
}

void CTBreakObj::FirstStep() {
  if (IsSeal()) {
    status = new CTCharStatus(kind, 0);
    if (CTHitObj* h = hit.Get()) {
      // A seal is hit through the separate sphere made below, so the first record is cut loose
      // from the object's matrix and reduced to radius 0.
      h->ownerMatrix = static_cast<const VtgMatrix*>(nullptr);
      h->radius = 0.0f;
    }
    sealMatrix = static_cast<VtgMatrix*>(GetHeapMng()->Alloc(sizeof(VtgMatrix), 16, 0));
    if (sealMatrix) {
      VtgMatrix s, t, r, st;
      const VtgVector k{scale.x, scale.y, scale.z, 1.0f};
      MakeScaleMatrix(&s, &k);
      VtgMath__MtxIdentity(&t);
      t.col[3] = {position.x, position.y, position.z, 1.0f};
      VtgMath__MtxRotateZYX(&r, VtgMath__GetIdentityMatrix(), &rotation);
      VtgMath__MtxMul(&st, &s, &t);
      VtgMath__MtxMul(sealMatrix, &st, &r);
      char name[24];
      std::snprintf(name, sizeof name, "monhakai%d.vtr", kind - 696);
      auto* crack = new CTSealCrack(static_cast<VtgModelFile*>(FindInChain(name)));
      crack->sealIndex = uint8_t(kind - kFirstSeal);
      // The crack copies the matrix before the offset is applied, and the sphere keeps a pointer
      // to it afterwards. Swapping these steps would shift the crack by 30 and 48 units.
      crack->worldMatrix = *sealMatrix;
      if (ObjList* overlays = GetWorldHost()->OverlayList())
        overlays->Append(crack);
      else
        delete crack;
      sealMatrix->col[3].y -= 30.0f;
      sealMatrix->col[3].z -= 48.0f;
      auto* sphere = new CTHitObj;
      sphere->SetSphere(sealMatrix, 4, this, 8.0f, OnHit);
      AppendToRegistry(sphere);
      sealHit = sphere;
    }
  } else if (kind == kGate) {
    status = new CTCharStatus(kGate, 0);
  } else {
    ProbeShadow();
    if (shade) brightness = 0.6f;
  }
  firstStep = 0;
  if (float y; GroundAt(kGroundFirstMask, position, &y)) onGround = 1, groundY = y, spare = 0.0f;
}

// Compares the floor below with the one noted in FirstStep. The exact comparison works because an
// unchanged floor gives the same result; once the support is gone, the height differs and the
// object begins to fall.
void CTBreakObj::Fall() {
  float y;
  if (!GroundAt(kGroundFallMask, position, &y) || y == groundY) return;
  // spare is the falling speed here. After ten updates it is 0.6 and the object has dropped 3.3
  // units.
  spare += 0.06f;
  position.y += spare;
  matrixDirty = 1;
  if (!(position.y > y + 0.1f)) return;
  CTHitObj* h = hit.Get();
  if (!h) return;
  h->attackPower = 0.0f;
  h->attackKind = 1;
  // Landing counts as a blow that struck the record, so the broken object goes.
  if (!GetWorldHost()->IsVersus()) h->flags |= kHitStruck;
  OnHit(nullptr, this);
}

// Makes the seal marks glow by rewriting the 16 palette entries of their texture as greys. spare
// is the phase, and it advances even when the texture is not found.
void CTBreakObj::PulseMarks() {
  CMPictureList* pictures = GetWorldHost()->PictureChain();
  int32_t slot = CMPictureList::FindSlotOrNone(pictures, kind == kLastSeal ? "ck1_markS_02n" : "ck1_markS_01n");
  if (slot < 0 && kind == kLastSeal) slot = CMPictureList::FindSlotOrNone(pictures, "ck1_markS_01n");
  spare = WrapAngle(spare + 0.2f);
  if (slot < 0) return;
  const VtgTextureEntry* entry = CMPictureList::GetTexture(uint32_t(slot));
  if (!entry) return;
  // k runs from 0 to 18. At phase 0 it is 9, so entry 10 becomes grey 90. At 18 the last entry
  // would be 270 and is held at 255, as it would otherwise spill into the next colour byte. Entry
  // 0 stays black.
  const int32_t k = int32_t((std::sin(spare) + 1.0f) * 9.0f);
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t v = uint32_t(k * int32_t(i) > 255 ? 255 : k * int32_t(i));
    CMPictureList::SetClutEntry(entry, i, 0xFF000000u | v << 16 | v << 8 | v);
  }
}

void CTBreakObj::HideForRespawn() {
  respawning = 1;
  respawnTimer = 0;
  // The struck bit has to go, or the next Update would hide the object again and restart the wait.
  if (CTHitObj* h = hit.Get()) h->flags = (h->flags | kHitIgnored) & ~kHitStruck;
  alpha = 0.0f;
}

// Used in versus only. A hidden object waits 450 updates and then until neither collector is
// within 20 units; after that it fades in by 0.02 per update, about 50 in all.
void CTBreakObj::RespawnStep() {
  if (!respawning) {
    alpha = std::fmin(alpha + 0.02f, 1.0f);
    return;
  }
  // Stops at the top of its range; wrapping to 0 would begin the wait again while someone keeps
  // standing nearby.
  if (respawnTimer < 0xFFFF) respawnTimer++;
  if (respawnTimer < 450) return;
  CTWorldHost* host = GetWorldHost();
  for (int32_t i = 0; i < 2; ++i)
    if (const VtgVector* p = host->CollectorPosition(i)) {
      const float x = p->x - position.x, y = p->y - position.y, z = p->z - position.z;
      if (std::sqrt(x * x + y * y + z * z) < 20.0f) return;
    }
  if (CTHitObj* h = hit.Get()) h->flags &= ~(kHitNoAttack | kHitIgnored | kHitStruck);
  respawning = 0;
}

// Returns 1 when the object is finished. A stored blow is handled first, so its result is already
// visible to the struck test further down in the same call.
int32_t CTBreakObj::Update() {
  CTWorldHost* host = GetWorldHost();
  if (pending) {
    pending = 0;
    CTHitObj* attacker = pendingHitter.Get();  // null once the attacker's record went
    pendingHitter = nullptr;
    Break(attacker);
  }
  if (firstStep)
    FirstStep();
  else if (onGround)
    Fall();
  if (IsSeal()) PulseMarks();
  // The last seal can also be opened by flag 357. Setting 373 starts its crack as OnElement would,
  // and testing it first keeps the timer from being restarted on each update.
  if (kind == kLastSeal && TestEventFlag(357) && !TestEventFlag(373)) {
    SetEventFlag(373);
    breakTimer = 164;
  }
  // Lifts the block that Break put on further blows, 2 updates after a hit on a seal and 4 after
  // one on the gate.
  if (rearmTimer && --rearmTimer == 0)
    for (CTRef<CTHitObj>* r : {&hit, &sealHit})
      if (CTHitObj* record = r->Get()) record->flags &= ~kHitNoAttack;
  if (matrixDirty) BuildWorldMatrix();
  bool timerRan = false;
  if (breakTimer && --breakTimer == 0) {
    Shatter(nullptr, 0.0f);
    host->PlaySe3D(209, 0, position);
    if (CTHitObj* h = hit.Get()) h->flags |= kHitStruck;
    timerRan = true;
  }
  if (host->IsVersus()) RespawnStep();
  TraceWorldObject(traceId, TraceKind(kind), position, respawning ? 2 : firstStep ? 0 : 1);
  CTHitObj* h = hit.Get();
  // timerRan puts the end off by one update after a timed shatter. The struck bit set above is
  // then picked up by the next call.
  if (!timerRan && h && (h->flags & kHitStruck)) {
    if (CTHitObj* s = sealHit.Get()) s->flags &= ~kHitActive;
    if (host->IsVersus()) {
      HideForRespawn();
      return 0;
    }
    h->flags &= ~kHitActive;
    return 1;
  }
  if (missingModel) {
    if (h) h->flags &= ~kHitActive;
    return 1;
  }
  return 0;
}

// Without placements or a record there is nothing to break. A plain object always breaks, the gate
// when its hit points are used up, and a seal never from a blow: it only gives a spark.
void CTBreakObj::Break(CTHitObj* attacker) {
  CTHitObj* h = hit.Get();
  if (!placements || !h) return;
  h->flags |= kHitNoAttack;
  CTWorldHost* host = GetWorldHost();
  if (IsSeal()) {
    rearmTimer = 2;
    for (CTHitObj* r : {sealHit.Get(), h}) {
      if (!r || !(r->flags & kHitStruck) || r->attackKind == 9) continue;
      host->SpawnHitSpark(r->vector, 1);
      if (CTParticle* p = SpawnParticle(13, 60, &r->vector)) p->m_vScale = {15.0f, 15.0f, 15.0f, p->m_vScale.w};
    }
    // Clearing the struck bit is what keeps a seal alive, since Update would otherwise end it
    // after the first blow.
    for (CTHitObj* r : {sealHit.Get(), h})
      if (r) r->flags &= ~kHitStruck;
    return;
  }
  if (kind == kGate) {
    rearmTimer = 4;
    int32_t damage = 0, sound = 808;
    if (h->attackKind != 9 && h->attackKind != 10) {
      // A blow with no attacker (a fall) does no damage.
      damage = attacker ? host->TakeDamage(status, attacker) : 0;
      host->SpawnDamageNumber(position, damage);
      sound = damage <= 0 ? 20 : 26;
    }
    host->PlaySe(sound);
    host->SpawnHitSpark(h->vector, damage <= 0 ? 1 : 0);
    h->flags &= ~kHitStruck;
    // The struck bit is already cleared, so the broken gate is not ended by Update. It stays in
    // place with alpha 0 and its record ignored.
    if (!status || status->GetHp() > 0) return;
    h->flags |= kHitIgnored;
    alpha = 0.0f;
  }
  float speed = 0.5f, lift = -0.02f;
  switch (h->attackKind) {
    case 18:
      speed = 1.5f;
      break;
    case 19:
      speed = 2.5f;
      break;
    case 20:
      speed = 4.0f;
      break;
    default:
      switch (CTHitObj::GetKindClass(h)) {
        case 1:
          speed = 2.5f, lift = -0.5f;
          break;
        case 2:
          speed = 1.0f, lift = -1.0f;
          break;
        default:
          break;
      }
  }
  // attackPower is read as a heading in radians. Fall stores 0, so a landing throws the pieces
  // along x: about 0.5, -0.02, 0 at the default speed. A negative lift points up.
  const float a = WrapAngle(h->attackPower);
  const VtgVector direction{std::cos(a) * speed, lift, std::sin(a) * speed, 0.0f};
  float floorY = position.y;
  GroundAt(kGroundBreakMask, position, &floorY);
  DropItems(kind, 0);
  if (BreakSoundCooldown() == 0) {
    host->PlaySe3D(BreakSound(kind), 0, position);
    BreakSoundCooldown() = 5;
  }
  if (kind == 666) SpawnParticle(59, 1, &position);  // made without a follow target
  Shatter(&direction, floorY);
}

// Makes one fragment per placement. With a direction they burst outwards from a blow; without one,
// as when a seal's timer ends, they topple after a delay of 6.
void CTBreakObj::Shatter(const VtgVector* direction, float floorY) {
  if (!placements) return;
  CTWorldHost* host = GetWorldHost();
  ObjList* list = host->MainList();
  VtgQuat turn;
  const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f};
  MakeQuatAxisAngle(&turn, &up, WrapAngle(rotation.y + kPi));
  for (int32_t i = 0; i < fragmentCount; ++i) {
    auto* f = new CTFragment(fragmentModels[i], nullptr, owner, scale.x);
    if (list) list->Append(f);
    const float r = GetRandomFloat(2.0f * kPi) - kPi;
    const FragmentPlacement& p = placements[i];
    // The same point is taken twice: with w = 1 the matrix gives its place in the world, with w =
    // 0 only its turned and scaled offset from the centre, which sets how the piece flies.
    const VtgVector local{p.local.x, p.local.y, p.local.z, 1.0f}, along{p.local.x, p.local.y, p.local.z, 0.0f};
    VtgVector world, offset;
    VtgMath__MtxApplyVec4(&world, &worldMatrix, &local);
    VtgMath__MtxApplyVec4(&offset, &worldMatrix, &along);
    f->position = {world.x, world.y, world.z, 1.0f};
    VtgVector v;
    if (direction) {
      const float s = GetRandomFloat(0.7f) + 0.5f;
      const float vx = offset.x * 0.09f + std::cos(r) * s;
      // A piece whose offset.y is below 8 starts upwards. At -12 the first term is -1.2, and the
      // random part adds to that.
      const float vy = (offset.y - 8.0f) * 0.06f - GetRandomFloat(1.0f);
      const float vz = offset.z * 0.09f + std::sin(r) * s;
      v = {vx + direction->x, vy + direction->y, vz + direction->z, 0.0f};
    } else {
      // The higher a piece sits, the faster it tips forward: local y of -20 gives -1.8 upwards and
      // 3.3 along z, while a piece at 0 gets -0.6 and -0.3.
      v = {0.0f, p.local.y * 0.06f - 0.6f, -p.local.y * 0.18f - 0.3f, 0.0f};
      f->box.registry = CTHitObj::Registry();
    }
    f->launchVelocity = v;
    f->rotation = {turn.x, turn.y, turn.z, turn.w};
    if (direction) {
      f->LaunchPlaced(p, floorY);
    } else {
      f->DropPlaced(p, floorY);
      f->startDelay = 6;
    }
    f->brightness = brightness;
    f->Physics();
    // With no list to take it over, the fragment has no other owner.
    if (!list) delete f;
  }
}

// Each seal after the first is drawn only once the one before it has opened: kind 698 tests flag
// 369, which kind 697 sets.
bool CTBreakObj::IsShown() const { return !(kind > kFirstSeal && kind <= kLastSeal) || TestEventFlag(kind - 329); }

void CTBreakObj::Draw(VtgPacket* packet) {
  if (!IsShown()) return;
  BindFieldLight(packet);
  if (model) VtgModel__Draw(packet, model, nullptr, &worldMatrix, nullptr);
}

void CTBreakObj::DrawOpaque(VtgPacket* packet) {
  // This test and the one in DrawTranslucent exclude each other, so a fading object is drawn in
  // one pass and an object with alpha 0 in neither.
  if (alpha >= 1.0f) Draw(packet);
}
void CTBreakObj::DrawTranslucent(VtgPacket* packet) {
  if (alpha > 0.0f && alpha < 1.0f) Draw(packet);
}

// The crack piece.

namespace {

constexpr uint8_t kCrackFrameSteps[5] = {2, 5, 2, 5, 2};

VtgNodeAttributes* PlaneRecord() {
  // Allocated on first use and then shared by all cracks. A failed allocation is remembered as
  // null, and DrawOpaque then draws with the model's own records.
  static VtgNodeAttributes* record = [] {
    auto* r = static_cast<VtgNodeAttributes*>(GetHeapMng()->Alloc(sizeof(VtgNodeAttributes), 16, 0));
    if (r) new (r) VtgNodeAttributes{};
    return r;
  }();
  return record;
}

VtgChunk* NodeAttributes(const VtgModelFile* model, const char* name) {
  if (!model) return nullptr;
  const int node = VtgModelFile__FindNodeIndex(model, name);
  return node < 0 ? nullptr : VtgNode__GetAttributes(VtgModel__GetNode(&model->root, uint32_t(node)));
}

}  // namespace

CTSealCrack::CTSealCrack(VtgModelFile* m) : CTObj(m) {
  planeAlpha = 1.0f;
  sealIndex = 0;
  frame = 0;
  finished = 0;
  alpha = 0.0f;
  spare = 0.0f;
  traceId = NextWorldObjectId();
}

// Waits for the seal's flag and then runs the states in order: pause, fade in, step through the
// pictures, bring in the second plane, hold and fade out. The fade out begins after roughly 163
// updates, close to the moment the seal's 164-count timer shatters it. Returns 1 when the planes
// are gone.
int32_t CTSealCrack::Update() {
  if (state == 0) {
    state = 1;
    HideNode("Plane02");
    planeAlpha = 1.0f;
  }
  TraceWorldObject(traceId, "crack", VtgVector{worldMatrix.col[3].x, worldMatrix.col[3].y, worldMatrix.col[3].z, 1.0f},
                   state);
  if (!TestEventFlag(369 + sealIndex)) return int32_t(finished);
  switch (state) {
    case 1:
      if (++spare > 90.0f) state = 2;
      break;
    case 2:
      alpha += 0.1f;
      if (alpha >= 1.0f) alpha = 1.0f, state = 3, frame = 0, spare = 0.0f;
      break;
    case 3:
      // The counter must exceed the table value, so a step of 2 lasts 3 updates and all five last
      // 21.
      if (++spare > float(kCrackFrameSteps[frame < 5 ? frame : 4])) {
        spare = 0.0f;
        if (++frame == 5) {
          state = 4;
          ShowNode("Plane02");
          planeAlpha = 0.0f;
        } else {
          char texture[24], picture[24];
          // The texture name always ends in 0 and finds the mesh, while the picture name follows
          // the frame. For index 2 and frame 1 they are monhakai3_0 and monhakai3_1.
          std::snprintf(texture, sizeof texture, "monhakai%d_0", sealIndex + 1);
          std::snprintf(picture, sizeof picture, "monhakai%d_%d", sealIndex + 1, frame);
          const int32_t slot = CMPictureList::FindSlotOrNone(GetWorldHost()->PictureChain(), picture);
          if (slot >= 0 && model) SetMeshValueByTexture(model, texture, uint32_t(slot));
        }
      }
      break;
    case 4:
      planeAlpha += 0.05f;
      if (planeAlpha >= 1.0f) planeAlpha = 1.0f, state = 5, spare = 0.0f;
      break;
    case 5:
      if (++spare > 20.0f) {
        planeAlpha -= 0.1f;
        if (planeAlpha <= 0.0f) planeAlpha = 0.0f, finished = 1;
      }
      break;
    default:
      break;
  }
  return int32_t(finished);
}

void CTSealCrack::DrawOpaque(VtgPacket* packet) {
  if (alpha == 0.0f) return;
  BindLight(packet, nullptr);
  if (!model) return;
  // The first plane joins in from state 5 only. While the second fades in, the first stays solid;
  // later both fade out together through the one shared record.
  VtgChunk* planes[2] = {NodeAttributes(model, "Plane02"), state >= 5 ? NodeAttributes(model, "Plane01") : nullptr};
  Ptr32<uint8_t> kept[2];
  VtgNodeAttributes* shared = planeAlpha < 1.0f ? PlaneRecord() : nullptr;
  if (shared) {
    shared->visible = 1;
    shared->color = {1.0f, 1.0f, 1.0f, planeAlpha};
    for (int i = 0; i < 2; ++i)
      if (planes[i]) kept[i] = planes[i]->data, planes[i]->data = reinterpret_cast<uint8_t*>(shared);
  }
  VtgModel__Draw(packet, model, nullptr, &worldMatrix, nullptr);
  // The attribute pointers belong to the model, so they are put back straight after the draw. Left
  // in place, they would tie the nodes to a record that other cracks overwrite.
  if (shared)
    for (int i = 0; i < 2; ++i)
      if (planes[i]) planes[i]->data = kept[i];
}

}  // namespace field
