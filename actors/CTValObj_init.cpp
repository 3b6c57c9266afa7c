// What the common init sets up beside the record: the body nodes, the ground
// shadows, the hand bones and shapes, the character lighting; the draw with
// its hidden nodes; the motion selectors and the sword props in the hand.
#include <cstdio>
#include <cstring>
#include <new>

#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "core/CMHeapMng.h"
#include "core/HeapAllocOrAbort.h"
#include "graphics/CMPackage.h"
#include "graphics/CMTexRegistry.h"
#include "math/MathUtil.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace actors {

namespace {

// While this is set, CommonInit spawns no ground shadows. InitCharacterLighting turns it off
// again.
bool g_menuModelSwitch = false;
// With no query set, DrawModel gets neither an own-light answer nor a field light and leaves the
// packet's lights as they are.
FieldLightQuery g_fieldLights = nullptr;
MapNumberQuery g_mapNumber = nullptr;
InputLockQuery g_inputLock = nullptr;
TextureReloadQuery g_textureReload = nullptr;

// Program-wide records read through guest addresses: the lighting record and
// the two node attribute records of the hand shapes and the hidden nodes.
struct Shared {
  // After InitCharacterLighting desc.dirs holds the address of light, so the two must stay
  // together in memory that does not move.
  VtgLightDesc desc;
  VtgDirLight light;
  VtgNodeAttributes shown;
  VtgNodeAttributes hidden;
};
Shared* g_shared = nullptr;

// Built on first use. Model chunks and the light description keep raw pointers into this block, so
// it must stay at its address while any of them is in use.
Shared& SharedRecords() {
  if (!g_shared) {
    g_shared = new (HeapAllocOrAbort(uint32_t(sizeof(Shared)), "actor")) Shared{};
    g_shared->shown.color = {1, 1, 1, 1};
    g_shared->hidden.color = {1, 1, 1, 1};
    g_shared->shown.visible = 1;
    g_shared->hidden.visible = 0;
    VtgLight__InitDesc(&g_shared->desc);
  }
  return *g_shared;
}

// Null for a missing model, a negative node or an index past the node count, so callers can pass a
// failed search result of -1 straight in.
VtgChunk* NodeAttributes(const VtgModelFile* model, int32_t node) {
  if (!model || node < 0 || uint32_t(node) >= VtgModelFile__GetNodeCount(model)) return nullptr;
  return VtgNode__GetAttributes(VtgModel__GetNode(&model->root, uint32_t(node)));
}

// Swaps the chunk's data pointer instead of writing into the attributes. The chunk belongs to the
// model, so the change lasts until someone points it elsewhere.
void PointAt(const VtgModelFile* model, int32_t node, VtgNodeAttributes* record) {
  if (VtgChunk* a = NodeAttributes(model, node)) a->data = reinterpret_cast<uint8_t*>(record);
}

// The last node whose name contains part; -1 when none.
int16_t LastNodeContaining(const VtgModelFile* model, const char* part) {
  int16_t found = -1;
  const uint32_t n = model ? VtgModelFile__GetNodeCount(model) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    const char* name = VtgModelFile__GetNodeName(model, i);
    if (name && std::strstr(name, part)) found = int16_t(i);
  }
  return found;
}

// A particle following a point with the actor's alpha; its flag word or null.
uint32_t* Follow(CTValObj& a, int32_t kind, int32_t textureSet, const VtgVector* point, bool withAlpha) {
  CTParticleRequest p = FollowingRequest(kind, textureSet, point, withAlpha ? &a.alpha : nullptr, &a);
  uint32_t* word = nullptr;
  // The spawn reports the particle's flag word through this local, which is read only after a
  // successful spawn.
  p.flagWord = &word;
  return SpawnParticle(p) ? word : nullptr;
}

// Shows the nth of three alternative nodes and hides the other two. With nodes {12, -1, 14} and n
// = 0, node 12 is shown, the missing one skipped and 14 hidden. An n outside 0 to 2 hides all that
// exist.
void ApplyShape(const VtgModelFile* model, const int16_t* nodes, int32_t n) {
  Shared& s = SharedRecords();
  for (int32_t i = 0; i < 3; ++i)
    if (nodes[i] >= 0) PointAt(model, nodes[i], i == n ? &s.shown : &s.hidden);
}

}  // namespace

void SetMenuModelSwitch(bool on) { g_menuModelSwitch = on; }
bool MenuModelSwitch() { return g_menuModelSwitch; }

// Fills the shared record that DrawModel uses for actors lit on their own. The ambient set here is
// a starting value, since DrawModel overwrites it from the actor's brightness before use.
void InitCharacterLighting() {
  Shared& s = SharedRecords();
  s.light.direction = {-1.0f, -1.2f, -0.7f, 0.0f};
  s.light.color = {0.6f, 0.6f, 0.6f, 0.0f};
  s.desc.ambient = {0.3f, 0.3f, 0.3f, 1.0f};
  s.desc.dirCount = 1;
  s.desc.dirs = &s.light;
  g_menuModelSwitch = false;
}

void SetFieldLightQuery(FieldLightQuery query) { g_fieldLights = query; }
void SetMapNumberQuery(MapNumberQuery query) { g_mapNumber = query; }
// Without a query the answer is -1, which matches neither of the map numbers GetWalkMotion tests.
int32_t FieldMapNumber() { return g_mapNumber ? g_mapNumber() : -1; }
void SetPlayerInputLockQuery(InputLockQuery query) { g_inputLock = query; }
bool PlayerInputLocked() { return g_inputLock && g_inputLock(); }
void SetTextureReloadQuery(TextureReloadQuery query) { g_textureReload = query; }

void CTValObj::RebindEnemyTextures() {
  if (!(rec.flags & AF_ENEMY) || !g_textureReload || !g_textureReload()) return;
  BindRegistryTextures(model);
}

// Expects the calf nodes to have been looked up already. It ends by raising AF_INIT_PENDING, which
// the spawn state lowers when it has finished its own part.
void CTValObj::CommonInit() {
  // The search below fills the list from the front, so -1 has to mark the unused tail first.
  for (int8_t& b : bodyNodes) b = -1;
  if (model) {
    shieldNode = int16_t(VtgModelFile__FindNodeIndex(model, "tate"));
    spineNode = int16_t(VtgModelFile__FindNodeIndex(model, "Bip01 Spine1"));
    int32_t k = 0;
    const uint32_t n = VtgModelFile__GetNodeCount(model);
    // Keeps the first 32 matches in node order. The match is by substring, so hand shape nodes
    // such as body_te_lg count as body nodes too.
    for (uint32_t i = 0; i < n && k < 32; ++i) {
      const char* name = VtgModelFile__GetNodeName(model, i);
      if (name && std::strstr(name, "body")) bodyNodes[k++] = int8_t(i);
    }
    InitHandShapes();
  }
  if (!g_menuModelSwitch) {
    if (leftCalfNode >= 0) shadows[0] = Follow(*this, 4, 1, &leftCalfPos, true);
    if (rightCalfNode >= 0) shadows[1] = Follow(*this, 4, 1, &rightCalfPos, true);
    // The third shadow follows the actor's position and needs its own size and parameter, which
    // Follow cannot take, so the request is built here.
    CTParticleRequest p = FollowingRequest(4, 1, &position, &alpha, this);
    p.size = {9.0f, 14.0f, 14.0f, 0.0f};
    p.parameter = 0.7f;
    uint32_t* word = nullptr;
    p.flagWord = &word;
    if (SpawnParticle(p)) shadows[2] = word;
  }
  rec.flags |= AF_INIT_PENDING;
}

// Clears bit 0 of each flag word and forgets the pointer at once, so a second call writes to no
// word that may have changed hands.
void CTValObj::KillParticles() {
  for (uint32_t*& s : shadows) {
    if (s) *s &= ~1u;
    s = nullptr;
  }
  if (footParticlesOn)
    for (uint32_t*& h : handParticles) {
      if (h) *h &= ~1u;
      h = nullptr;
    }
}

// May be called again: particles already held are kept. Those in handParticles follow the record's
// two foot positions, while handBones are looked up separately.
void CTValObj::InitHandBones() {
  footParticlesOn = 1;
  static const char* const kNames[4] = {"Bip01 L Hand", "Bip01 R Hand", "Bip01 L ForeArmd", "Bip01 R ForeArm"};
  for (int32_t i = 0; i < 4; ++i) handBones[i] = model ? int16_t(VtgModelFile__FindNodeIndex(model, kNames[i])) : -1;
  if (!handParticles[0]) handParticles[0] = Follow(*this, 48, 28, &rec.leftFootPos, false);
  if (!handParticles[1]) handParticles[1] = Follow(*this, 48, 28, &rec.rightFootPos, false);
}

// Entries 0 to 2 are the left hand and 3 to 5 the right, the split on which the two setters rely.
// The nodes must be found before the setters run.
void CTValObj::InitHandShapes() {
  static const char* const kNames[6] = {"body_te_lg", "body_te_lc", "body_te_lp",
                                        "body_te_rg", "body_te_rc", "body_te_rp"};
  for (int32_t i = 0; i < 6; ++i) handShapeNodes[i] = LastNodeContaining(model, kNames[i]);
  SetRightHandShape(0);
  SetLeftHandShape(0);
}

void CTValObj::SetLeftHandShape(int32_t n) {
  leftHandShape = uint8_t(n);
  ApplyShape(model, &handShapeNodes[0], n);
}

void CTValObj::SetRightHandShape(int32_t n) {
  rightHandShape = uint8_t(n);
  ApplyShape(model, &handShapeNodes[3], n);
}

// Hides this actor's nodes, picks the lights, draws the body, restores the nodes and then draws
// both swords from the same pose. Without a pose there are no node matrices, so nothing is drawn.
void CTValObj::DrawModel(VtgPacket* packet) {
  if (!model || hidden || !motion.worldMatrices) return;
  // The hidden nodes are this actor's: the model may be shared, so they are
  // put back after the draw.
  Shared& s = SharedRecords();
  VtgChunk* swapped[2] = {nullptr, nullptr};
  Ptr32<uint8_t> kept[2];
  const int16_t nodes[2] = {hiddenNode1, hiddenNode2};
  for (int32_t i = 0; i < 2; ++i) {
    // Node 0 means that nothing is to be hidden. A skipped entry leaves swapped null, which the
    // restoring loop tests.
    if (nodes[i] == 0 || !(swapped[i] = NodeAttributes(model, nodes[i]))) continue;
    kept[i] = swapped[i]->data;
    swapped[i]->data = reinterpret_cast<uint8_t*>(&s.hidden);
  }
  bool own = false;
  const VtgLightDesc* current = g_fieldLights ? g_fieldLights(&own) : nullptr;
  if (VtgContext* ctx = packet ? packet->context.get() : nullptr) {
    // The actor's own light wins when the query asks for it. Otherwise the field's description is
    // used if there is one, and failing both the packet keeps its lights.
    if (own && !fixedUpright && s.desc.dirCount) {
      // The record is shared by the actors, so the ambient is rewritten right before the set is
      // created from it.
      s.desc.ambient = {brightness, brightness, brightness, alpha};
      VtgPacket__SetLights(packet, VtgLight__CreateSet(ctx, &s.desc));
    } else if (current) {
      VtgPacket__SetLights(packet, VtgLight__CreateSet(ctx, current));
    }
  }
  VtgModel__Draw(packet, model, motion.worldMatrices, &world, nullptr);
  for (int32_t i = 0; i < 2; ++i)
    if (swapped[i]) swapped[i]->data = kept[i];
  if (rec.handNode >= 0) sword.Draw(packet, world, motion.worldMatrices[rec.handNode]);
  if (secondSwordNode >= 0) secondSword.Draw(packet, world, motion.worldMatrices[secondSwordNode]);
}

// The result is a slot for PlaySlot, not a motion number, as with the other selectors here.
int32_t CTValObj::GetRunMotion() {
  if (!sword.model) return 2;
  return SwordInHand() && !(rec.flags & AF_SHEATHED) ? 2 : 37;
}

// AF_SHEATHED alone selects 36. A sword neither in hand nor sheathed still walks with slot 1,
// while GetRunMotion gives 37 for that case.
int32_t CTValObj::GetWalkMotion() {
  if (!sword.model) return 0;
  const int32_t map = FieldMapNumber();
  if (PlayerInputLocked() && (map == 26 || map == 33)) return 0;
  if (SwordInHand() && !(rec.flags & AF_SHEATHED)) return 1;
  return (rec.flags & AF_SHEATHED) ? 36 : 1;
}

int32_t CTValObj::GetStopMotion() {
  if (!sword.model) return 13;
  return SwordInHand() && !(rec.flags & AF_SHEATHED) ? 3 : 38;
}

// The top bit of statusType is masked off before comparing. A dead spawned actor gets slot 30,
// except for types 10 and 13, which keep 0.
int32_t CTValObj::GetIdleMotion() {
  if (!sword.model || (rec.flags & AF_SHEATHED)) return 28;
  if ((rec.flags & AF_SPAWNED) && IsDead()) {
    const uint32_t t = statusType & 0x7FFFFFFF;
    return t == 10 || t == 13 ? 0 : 30;
  }
  return 0;
}

int32_t CTValObj::GetLandMotion() {
  if (!sword.model) return 13;
  return (rec.flags & AF_SHEATHED) ? 41 : 22;
}

// PlayNamedMotion loads into the two slots behind the regular motions: with motionCount 50 these
// are 50 and 51. A slot there does not count when it holds the same motion as a regular one, which
// the loop finds by comparing the entries.
bool CTValObj::IsScriptedMotionPlaying() {
  const uint32_t m = motion.GetMotion();
  if (m != motionCount && m != motionCount + 1u) return false;
  if (motionCount == 0) return true;
  if (!motion.motions || m >= motion.motionCount) return false;
  for (uint32_t i = 0; i < motionCount && i < motion.motionCount; ++i)
    if (motion.motions[i] == motion.motions[m]) return false;
  return true;
}

// Adds half of the root's step since the last call to the velocity, so callers set x and z
// beforehand. It moves rootPrev up to the current root, so a second call in the same step would
// add nothing.
void CTValObj::AddRootMotionVelocity(ActorRecord& r) {
  if (axisDirty) {
    axisDirty = 0;
    MakeAxisMatrix(&axisMatrix, &scale);
  }
  const VtgVector& now = motion.rootPosition;
  const VtgVector delta{rootPrev.x - now.x, rootPrev.y - now.y, rootPrev.z - now.z, 0.0f};
  VtgVector d;
  VtgMath__MtxApplyVec4(&d, &axisMatrix, &delta);
  RotateXY(&d, -yaw);
  // After the axis matrix the ground plane lies in x and y, which is why d.y feeds the velocity's
  // z.
  r.velocity.x += 0.5f * d.x;
  r.velocity.z += 0.5f * d.y;
  rootPrev = now;
}

void CTValObj::EquipSwordProp(int32_t n) {
  if (n < 0) {
    // The prop leaves the hand and goes; the blade row stays for its trail.
    sword.shown = 0;
    sword.model = nullptr;
    sword.row = -1;
    return;
  }
  if (SetSword(n)) sword.shown = 1;
}

void CTValObj::SetSecondSword(int32_t n) {
  if (n < 0) {
    secondSword.model = nullptr;
    secondSword.shown = 0;
    secondSword.row = -1;
    return;
  }
  // A row past the table is refused with a message, and the second sword stays as it was.
  if (n >= kBladeRows) {
    std::fprintf(stderr, "actor: second sword row %d beyond the blade table, kept %d\n", n, secondSword.row);
    return;
  }
  auto* found = packageChain ? static_cast<VtgModelFile*>(CMPackage::FindData(packageChain, GetSwordModelName(n)))
                             : nullptr;
  // A model that the packages do not hold also leaves the previous model, row and visibility
  // untouched.
  if (!found) return;
  secondSword.model = found;
  secondSword.row = n;
  secondSword.shown = 1;
}

}  // namespace actors
