/*
 * Answers what the enemy code asks of the field and carries out what it requests, looking up the
 * current field afresh in each call that needs one, so that no field pointer outlives its field
 * here. Without a field, requests do nothing and questions get a null, zero or otherwise harmless
 * answer. Enemies enter the field's object list wrapped in slots, and the item drops and the trace
 * find them again by slot type. Bodies, companions, disc links and beams are handed out as opaque
 * handles, which the caller gives back through the matching end or free method.
 */
#include "field/EnemyWorldImp.h"

#include "actors/CTPlayer.h"
#include "actors/CTVoiceTable.h"
#include "core/Trace.h"
#include "enemies/EnemyState.h"
#include "enemies/EnemyTrace.h"
#include "field/ActorDiscOwner.h"
#include "field/AttackerStatus.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "field/CTEnemySlot.h"
#include "field/CTFieldServices.h"
#include "field/CTFragment.h"
#include "field/CTHitObj.h"
#include "field/CTItemChest.h"
#include "field/CTMoonDisc.h"
#include "field/CTRef.h"
#include "field/CTThrowObj.h"
#include "field/CTTutProp.h"
#include "field/ObjList.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "vtg/VtgModel.h"
#include "rules/CTCharStatus.h"
#include "sound/CMSoundStacks.h"

namespace field {

namespace {

// The overlay a common enemy wears, posed from the enemy's own pose.
struct Companion final : CTTutHost {
  // The actor is a plain pointer that the overrides follow unchecked, so the companion has to be
  // ended before its enemy is deleted.
  explicit Companion(actors::CTValObj* a) : actor(a) {}
  float GetFadeGlow() override { return actor->fadeGlow; }
  float GetBrightness() override { return actor->brightness; }
  const VtgMatrix* GetWorldMatrix() override { return &actor->world; }
  // Both figures share the enemies' skeleton: node for node.
  void Pose(CTMotionPlayer* prop, const VtgModelFile* model) override {
    // The actor's model is needed for its node count, so an enemy without one leaves the overlay's
    // pose as it was.
    if (!prop || !prop->worldMatrices || !actor->motion.worldMatrices || !actor->model) return;
    uint32_t n = VtgModelFile__GetNodeCount(model);
    const uint32_t own = VtgModelFile__GetNodeCount(actor->model);
    // The smaller count bounds the copy, so neither matrix array is overrun: an enemy of 40 nodes
    // with an overlay of 25 copies 25.
    if (own < n) n = own;
    for (uint32_t i = 0; i < n; ++i) prop->worldMatrices[i] = actor->motion.worldMatrices[i];
  }
  actors::CTValObj* actor;
  CTRef<CTTutProp> prop;
};

// The field's slot that holds the enemy, brought up to date with it, drops
// the enemy's items at its place.
template <class Slot, class Held>
void DropFromSlot(Held* Slot::*held, ::CTObj* enemy, int32_t keep) {
  // An enemy with no slot in the list drops nothing, and only the first matching slot drops.
  COFieldProcImp* f = GetFieldInstance();
  if (!f) return;
  ObjList* list = f->GetObjectList();
  for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get())
    if (auto* slot = dynamic_cast<Slot*>(n->value.get()); slot && slot->*held == enemy) {
      // Mirror goes first because DropItems works from the slot, not from the enemy. The return
      // straight after the drop means the walk does not go on over a list that the drop may have
      // changed.
      slot->Mirror();
      slot->DropItems(0, keep);
      return;
    }
}

class EnemyWorldImp final : public CMEnemyWorld {
 public:
  // No pose of the player's sets the special-pose byte, so a new enemy always fades in.
  bool PlayerSpecialPose() override { return false; }
  const VtgVector* PlayerPosition() override {
    actors::CTPlayer* p = actors::GetPlayer1();
    // Null without a field even when a player exists, so callers have to check it.
    return GetFieldInstance() && p ? p->GetPosition() : nullptr;
  }
  float PlayerFacingYawFrom(const VtgVector& point) override {
    actors::CTPlayer* p = actors::GetPlayer1();
    // Without a player the point's own w comes back as the yaw, so it should hold a usable angle.
    return p ? p->GetFacingYawFrom(point) : point.w;
  }
  int32_t CountLiveEnemies(int32_t mode, int32_t kind) override {
    COFieldProcImp* f = GetFieldInstance();
    // The global live count answers mode 0, and also every other mode while there is no field. The
    // kind matters only for modes other than 0, 1 and 2.
    if (mode == 0 || !f) return enemies::GetEnemyState().liveCount;
    if (mode == 1) return f->CountActiveLargeEnemies();
    if (mode == 2) return f->CountActiveCommonEnemies();
    return f->CountObjectsOfKind(kind);
  }
  void MakeChest(const VtgVector& position, float yaw, uint16_t parameter, uint16_t flag) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return;
    // The cast gives null for a failed load as well as for a gimmick of another type, and then
    // nothing is filled in.
    if (auto* chest = dynamic_cast<CTItemChest*>(f->LoadGimmicks(707, &position, yaw))) {
      chest->itemNo = parameter;
      chest->SetContent(flag);
    }
  }
  void MakeBarrier(const VtgVector& position, const VtgVector& direction, uint16_t flag) override {
    COFieldProcImp* f = GetFieldInstance();
    if (f && f->services) f->services->AddWallPlane(position, direction, flag);
  }
  CMPackage* PackageChain() override {
    COFieldProcImp* f = GetFieldInstance();
    return f ? f->packageChain : nullptr;
  }
  void LoadPackage(const char* path) override {
    if (COFieldProcImp* f = GetFieldInstance()) f->LoadPackageWithTextures(path, f->packageChain, 0);
  }
  // The boss list is the object list until the bosses come.
  void AdoptEnemy(::CTObj* enemy, bool) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return;
    // The two families need different slot types, which DropFromSlot and TraceEnemiesOf later
    // search for. An object of neither family is not added.
    if (auto* actor = dynamic_cast<actors::CTValObj*>(enemy))
      f->GetObjectList()->Append(new CTActorSlot(actor));
    else if (auto* large = dynamic_cast<enemies::CTLargeEnemy*>(enemy))
      f->GetObjectList()->Append(new CTEnemySlot(large));
  }
  ::CTObj* PlayerObject() override { return actors::GetPlayer1(); }
  const VtgVector* CameraEye() override {
    COFieldProcImp* f = GetFieldInstance();
    // Points into the field itself, as the view direction below does: it shows later camera
    // changes and must not be kept past the field's life.
    return f ? &f->eye : nullptr;
  }
  const VtgVector* CameraDirection() override {
    COFieldProcImp* f = GetFieldInstance();
    return f ? &f->viewDirection : nullptr;
  }
  void AddSoundBanks(const uint16_t* banks, int32_t count) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f || !f->seBanks || !banks) return;
    for (int32_t i = 0; i < count; ++i) f->seBanks->AddFromPackage(banks[i]);
  }
  uint8_t* ActorSoundGate(int32_t n) override { return actors::VoiceGuardByte(n); }
  const VtgVector* Lure() override {
    COFieldProcImp* f = GetFieldInstance();
    // itemBlock decides whether there is a lure at all; the position alone cannot tell, so null is
    // the only sign of none.
    return f && f->itemBlock ? &f->lurePosition : nullptr;
  }
  bool SpecialSequence() override {
    COFieldProcImp* f = GetFieldInstance();
    return f && f->specialSequence != 0;
  }
  // A boss camera's word is the field's camera choice (1: the camera
  // manager's; 0: the direct camera); its view holds the direct camera off
  // for the step.
  void SetBossCameraWord(int32_t word) override {
    if (COFieldProcImp* f = GetFieldInstance()) f->followCameraManager = word;
  }
  // The void pointer must really be a CTHitObj, since a static cast cannot check it.
  CTCharStatus* AttackerStatus(void* sphere) override { return StrikerStatus(static_cast<CTHitObj*>(sphere)); }
  void SetBossCamera(const VtgVector& eye, const VtgVector& direction) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return;
    f->holdDirectCamera = 1;
    *f->GetEye() = eye;
    *f->GetViewDirection() = direction;
  }
  // The field's shadow probe over the point: a segment from 300 above it to
  // 12 below, so that the feet under a probe raised by 10 are covered.
  bool InShadowArea(const VtgVector& point) override {
    // Heights grow downwards, so subtracting 300 starts above the point. The second vector is a
    // length, not an end point: for a point at y 50 the segment starts at -250 and ends at 62.
    const VtgVector start{point.x, point.y - 300.0f, point.z, 0}, down{0, 312.0f, 0, 0};
    CTHitResult hit{};
    return CTHitObj::QuerySegment(CTHitObj::FieldRecord(), 0x08004000u, &start, &down, &hit) != 0;
  }
  void DropLargeEnemyItems(::CTObj* enemy, CTCharStatus*, const VtgVector&, bool boss) override {
    // The status and the position passed in are not used, because the slot takes its own from the
    // enemy when it is mirrored.
    DropFromSlot(&CTEnemySlot::enemy, enemy, boss ? 1 : 0);
  }
  // The fists' bodies: fragment boxes over the field's registry.
  struct Body {
    // SetUp is given the address of the matrix beside the box, and StepBody reads the pose back
    // from there, so a Body must stay where it was allocated and not be copied.
    FragmentBox box{};
    VtgMatrix matrix;
  };
  void* MakeBody(const VtgMatrix& at, const VtgVector& half, const VtgVector velocities[8]) override {
    if (!GetFieldInstance()) return nullptr;
    auto* b = new Body;
    b->matrix = at;
    b->box.registry = CTHitObj::Registry();
    // The floor height only stops a body that falls through every map.
    b->box.SetUp(&b->matrix, {half.x, half.y, half.z, at.col[3].y + 1000.0f});
    // One velocity per corner: the caller's array must hold kCorners of them.
    for (int i = 0; i < FragmentBox::kCorners; ++i) b->box.cornerVelocity[i] = velocities[i];
    return b;
  }
  bool StepBody(void* body, VtgMatrix* matrix, VtgVector* centre) override {
    // A null handle, as MakeBody gives without a field, returns false and leaves both outputs
    // untouched.
    if (!body) return false;
    auto* b = static_cast<Body*>(body);
    b->box.Step();
    *matrix = b->matrix;
    *centre = b->box.centre;
    // True says only that the step was made. The body never reports an end, so the caller decides
    // when to free it.
    return true;
  }
  // The cast restores the real type, which delete needs; a null handle is harmless.
  void FreeBody(void* body) override { delete static_cast<Body*>(body); }
  // The copying form of Lure, for callers that must not hold a pointer into the field; out is left
  // alone when there is no lure.
  bool HoldPoint(VtgVector* out) override {
    const VtgVector* lure = Lure();
    if (!lure) return false;
    *out = *lure;
    return true;
  }
  // Gates 8 to 11 map to enemyTimers 0 to 3, so n 10 gives timer 2; other numbers have no gate
  // here and get null.
  uint8_t* SoundGate(int32_t n) override { return n >= 8 && n < 12 ? &GetFieldGlobals().enemyTimers[n - 8] : nullptr; }
  bool GroundAt(uint32_t mask, const VtgVector& point, float* groundY) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f || !f->services) return false;
    CTHitResult hit{};
    // groundY is written only on a hit, so its old value survives a miss.
    if (!f->services->GroundQuery(mask, &point, &hit)) return false;
    *groundY = hit.HitPoint().y;
    return true;
  }
  bool TargetUnhittable(::CTObj* target) override {
    auto* actor = dynamic_cast<actors::CTValObj*>(target);
    if (actor && (actor->SphereFlags() & 0x2000)) return true;
    actors::CTPlayer* p = actors::GetPlayer1();
    // The player's input lock makes every target unhittable, whether or not the target is the
    // player.
    return p && p->inputLock != 0;
  }
  int32_t MapNumber() override {
    COFieldProcImp* f = GetFieldInstance();
    // 0 is also a real map number, so it does not tell a caller that there is no field.
    return f ? int32_t(f->mapNo) : 0;
  }
  // The new total includes this defeat: the first call returns 1.
  int32_t CountCommonDefeat() override { return ++commonDefeats; }
  uint32_t FrameCounter() override { return GetFieldGlobals().activeSteps; }
  // An actor's grab byte is its state counter, which its held state reads.
  uint8_t* GrabByte(::CTObj* victim) override {
    auto* actor = dynamic_cast<actors::CTValObj*>(victim);
    // Points into the actor's record, so it is good only while the actor lives.
    return actor ? &actor->rec.stateCounter : nullptr;
  }
  void SetExitCode(int32_t code) override {
    if (COFieldProcImp* f = GetFieldInstance()) f->SetExitCode(code);
  }
  void ShakeScreen(float amplitude, float phase, float step) override {
    if (COFieldProcImp* f = GetFieldInstance()) f->SetScreenShake(amplitude, phase, step);
  }
  void BreakOffPart(const char* model, int32_t mode, const VtgMatrix& at, const VtgVector& velocity,
                    const VtgVector&, float scale, float floorY) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return;
    // A missing name gives a null model, and the fragment is made and launched all the same.
    auto* m = static_cast<VtgModelFile*>(model ? CMPackage::FindData(f->packageChain, model) : nullptr);
    auto* part = new CTFragment(m, nullptr, nullptr, 0.1f);
    part->launchVelocity = velocity;
    // Only the low 8 bits of the mode are kept, so it has to lie in 0 to 255.
    part->stepCount = uint8_t(mode);
    part->position = {at.col[3].x, at.col[3].y, at.col[3].z, 1.0f};
    VtgQuat q;
    VtgQuat__FromMatrix(&q, &at);
    part->rotation = {q.x, q.y, q.z, q.w};
    part->box.registry = CTHitObj::Registry();
    // Launch follows once velocity, pose and registry are set, and the fragment joins the list
    // only after that.
    part->Launch(scale, floorY);
    f->GetObjectList()->Append(part);
  }
  void ThrowBomb(const VtgVector& at, float yaw, const VtgVector& velocity, int32_t mode, ::CTObj*) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return;
    void* m = CMPackage::FindDataAlt(f->packageChain, "bomb_00.vtr");
    auto* bomb = new CTThrowObj(static_cast<VtgModelFile*>(m), nullptr);
    bomb->kind = CTThrowObj::kItem22;
    bomb->position = {at.x, at.y, at.z, 1.0f};
    // The flight velocity is assigned after Start, so the value chosen below is the one that
    // stands.
    bomb->Start(yaw);
    // A dropped one just falls from the hand.
    bomb->flightVelocity = mode == 0 ? velocity : VtgVector{0, 0, 0, 0};
    f->GetObjectList()->Append(bomb);
  }
  void* MakeCompanion(::CTObj* owner, void* model) override {
    COFieldProcImp* f = GetFieldInstance();
    auto* actor = dynamic_cast<actors::CTValObj*>(owner);
    if (!f || !actor) return nullptr;
    auto* c = new Companion(actor);
    auto* prop = new CTTutProp(static_cast<VtgModelFile*>(model));
    prop->host = c;
    // Held by reference, so that it reads as null if the prop goes before the handle is ended.
    c->prop = prop;
    f->GetObjectList()->Append(prop);
    return c;
  }
  void EndCompanion(void* handle) override {
    // Takes only a handle that MakeCompanion really made, not its null result.
    auto* c = static_cast<Companion*>(handle);
    if (CTTutProp* prop = c->prop.Get()) prop->removeWord = 1;
    delete c;  // the prop forgets its host
  }
  void DropEnemyItems(::CTObj* enemy) override { DropFromSlot(&CTActorSlot::actor, enemy, 0); }
  void* MakeFadingDisc(const char* model, const VtgMatrix& turn, const VtgVector& at, float scale,
                       const VtgVector* follow) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return nullptr;
    auto* d = new CTMoonDisc(static_cast<VtgModelFile*>(CMPackage::FindDataAlt(f->packageChain, model)));
    d->kind = 14;
    // The disc reads the point only while its owner lives: the link is that
    // owner, and ending it leaves the disc where it is.
    ActorDiscOwner* link = follow ? new ActorDiscOwner() : nullptr;
    d->target = follow;
    d->SetOwner(link);
    d->baseMatrix = turn;
    d->position = {at.x, at.y, at.z, 1.0f};
    d->scale = {scale, scale, scale, d->scale.w};
    // The disc takes one step here, with all its fields set, before it joins the list.
    d->Update();
    f->GetObjectList()->Append(d);
    // Null when nothing is followed, although the disc was made, so null does not mean failure.
    return link;
  }
  void EndFadingDiscFollow(void* link) override { delete static_cast<ActorDiscOwner*>(link); }
  ::CTObj* LoadPartyMember(uint32_t idWord, const VtgVector& at, float yaw) override {
    COFieldProcImp* f = GetFieldInstance();
    return f ? f->LoadPartyMembers(idWord, &at, 0, yaw) : nullptr;
  }
  // The beam reads the followed point only while its link lives, and the
  // handle keeps the beam by reference: either may go first.
  struct SwordBeam {
    // Held by value, so the link ends exactly when the handle is deleted.
    ActorDiscOwner link;
    CTRef<CTMoonDisc> disc;
  };
  void* MakeSwordBeam(const char* model, const VtgMatrix& turn, const VtgVector* follow, float scale) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return nullptr;
    auto* d = new CTMoonDisc(static_cast<VtgModelFile*>(CMPackage::FindDataAlt(f->packageChain, model)));
    auto* beam = new SwordBeam;
    d->kind = 16;
    d->baseMatrix = turn;
    d->target = follow;
    d->SetOwner(follow ? &beam->link : nullptr);
    if (follow) d->position = {follow->x, follow->y, follow->z, 1.0f};
    d->scale = {scale, scale, scale, d->scale.w};
    d->Update();
    f->GetObjectList()->Append(d);
    beam->disc = d;
    return beam;
  }
  void TurnSwordBeam(void* handle, const VtgMatrix& turn) override {
    // A null handle and a beam that has already gone are both ignored.
    if (CTMoonDisc* d = handle ? static_cast<SwordBeam*>(handle)->disc.Get() : nullptr) d->baseMatrix = turn;
  }
  void EndSwordBeam(void* handle) override {
    if (!handle) return;
    auto* beam = static_cast<SwordBeam*>(handle);
    if (CTMoonDisc* d = beam->disc.Get()) d->slot = 1;  // the end word: it fades and removes itself
    // Deleting the handle ends its link, so the disc no longer reads the followed point while it
    // fades.
    delete beam;
  }
  int32_t BossCameraWord() override {
    COFieldProcImp* f = GetFieldInstance();
    return f ? f->followCameraManager : 0;
  }
  // Runs on across fields: the one world object is static, and nothing here sets the count back.
  int32_t commonDefeats = 0;
};

}  // namespace

void TraceEnemiesOf(const ObjList& list) {
  if (!TraceOn(TraceTopic::kEnemies)) return;
  for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get()) {
    // An actor slot may hold someone who is not an enemy, so its flag is checked too; a large
    // enemy's slot needs no such test.
    if (auto* large = dynamic_cast<CTEnemySlot*>(n->value.get()))
      enemies::TraceEnemy(large->enemy);
    else if (auto* slot = dynamic_cast<CTActorSlot*>(n->value.get()); slot && (slot->actor->rec.flags & actors::AF_ENEMY))
      enemies::TraceEnemy(slot->actor);
  }
}

CMEnemyWorld* GetEnemyWorldImp() {
  // Built on the first call and kept until the program ends, so the pointer can be held across
  // fields.
  static EnemyWorldImp world;
  return &world;
}

}  // namespace field
