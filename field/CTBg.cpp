/*
 * Runs map scenery: an update advances the motion, calls the handler chosen by handlerMap and
 * rebuilds the world matrix if it was marked dirty. Handlers poll event flags and respond by
 * sliding or turning model nodes, showing or hiding them, and switching hit records on or off.
 * Slides edit the motion player's local matrices and then recompute its world matrices, so they
 * have no effect on an object without a motion. Progress is kept in members such as state,
 * doorOpen and gateState, which stop a handler from repeating a move every frame.
 */
#include "field/CTBg.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "field/CTHitObj.h"
#include "field/UnwindAngle.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMSoundMng.h"
#include "iface/CTValObj.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"

namespace field {

namespace {

constexpr float kPi = 3.14159265f;

// Must follow any edit of the local matrices, because DrawModel reads only the world matrices.
void Recompute(CTMotionPlayer* motion, const VtgModelFile* model) {
  if (motion && model && motion->localMatrices && motion->worldMatrices)
    VtgModelFile__CalcWorldMatrices(model, motion->worldMatrices, motion->localMatrices);
}

// Returns a pointer into the motion's own array, so callers edit the node in place. Any missing
// part, including an unknown node name, gives null.
VtgMatrix* LocalNode(CTMotionPlayer* motion, const VtgModelFile* model, const char* name) {
  if (!motion || !model || !motion->localMatrices || !name) return nullptr;
  const int node = VtgModelFile__FindNodeIndex(model, name);
  return node < 0 ? nullptr : &motion->localMatrices[node];
}

}  // namespace

CTBg::CTBg(VtgModelFile* m, void*) : CTObj(m) { InitMembers(); }

CTBg::CTBg(VtgModelFile* m, int32_t ignored, CMPackage* chain, const char* const* motionNames)
    : CTObj(m, ignored, chain, motionNames) {
  InitMembers();
}

CTBg::~CTBg() {
  // The effect manager stops the barrier with the effects.
  barrierEffect = nullptr;
}

// Resets the gimmick state and drops the object pointers without freeing them. It leaves
// handlerSwitch, handlerMap, posedNodeFlag and uvOffset alone; because handlerPhase returns to 0,
// a later call makes the init handler run again.
void CTBg::InitMembers() {
  handlerPhase = frameCounter = state = 0;
  variantIndex = 0;
  barrierEffect = nullptr;
  linkedObject = nullptr;
  linkedShown = 0;
  updateResult = 0;
  liftState = liftTimer = lift2State = lift2Timer = 0;
  litFlag = 0;
  for (int i = 0; i < 3; ++i) doorState[i] = doorTimer[i] = 0, doorOpen[i] = 0;
  for (int i = 0; i < 15; ++i) gateState[i] = gateTimer[i] = 0;
  for (CTObj*& s : gimmickSlots) s = nullptr;
  for (CTObj*& s : propSlots) s = nullptr;
  for (CTObj*& s : linkedObjects) s = nullptr;
  for (uint16_t& s : moverState) s = 0;
  for (float& s : moverSpeed) s = 0;
  moversShown = 0;
  for (int32_t& s : seHandles) s = 0;
  for (CTHitObj*& s : hitSlots) s = nullptr;
  wheelAngle = UnwindAngle(-kPi / 2);
}

void CTBg::SetLinkedObject(CTObj* object, int32_t index) {
  if (index >= 0 && index < 11) linkedObjects[index] = object;
}

int32_t CTBg::Update() {
  if (motion) motion->Update();
  // The tables have 82 entries and are indexed without further checks, so the map number must be
  // tested here.
  if (handlerSwitch && handlerMap >= 0 && handlerMap < kHandlerMaps) {
    if (handlerPhase == 0) {
      if (Handler h = kInitHandlers[handlerMap]) (this->*h)();
      // Set even when the map has no init handler, so a move handler first runs on the second
      // update.
      handlerPhase = 1;
    } else if (Handler h = kMoveHandlers[handlerMap]) {
      (this->*h)();
    }
  }
  // Comes after the handler, so an object that a handler moves and marks dirty is rebuilt in the
  // same frame.
  if (matrixDirty) BuildWorldMatrix();
  // Counts from 0 to 60001 and then starts again at 0.
  frameCounter = frameCounter > 60000 ? 0 : frameCounter + 1;
  return updateResult;
}

void CTBg::DrawModel(VtgPacket* packet) {
  if (!model) return;
  if (litFlag)
    BindLight(packet, nullptr);
  else
    BindFieldLight(packet);
  const VtgMatrix* nodes = posedNodeFlag && motion ? motion->worldMatrices : nullptr;
  VtgModel__Draw(packet, model, nodes, &worldMatrix, nullptr);
}

void CTBg::DrawOpaque(VtgPacket* packet) {
  // Splits the work with DrawTranslucent so a piece is drawn in one pass at most: alpha 1 here,
  // 0.5 there, and 0 in neither.
  if (alpha >= 1.0f) DrawModel(packet);
}

void CTBg::DrawTranslucent(VtgPacket* packet) {
  if (alpha > 0.0f && alpha < 1.0f) DrawModel(packet);
}

void CTBg::Move(const char* materialName) {
  VtgChunk* material = model && materialName ? VtgModel__FindMaterial(&model->root, materialName) : nullptr;
  if (!material) {
    std::printf("CTBg::Move Not found material \"%s\"\n", materialName ? materialName : "");
    return;  // nothing to scroll
  }
  if (VtgMaterial__GetLayerCount(material) == 0) {
    std::printf("Not found Layer %d\n", 0);
    return;
  }
  uvOffset[1] -= 0.0007f;
  // Keeps the offset within one texture repeat: 0.0003 becomes -0.0004 and then 0.9996. The offset
  // belongs to the object, so scrolling two materials through it advances both by the shared
  // amount.
  if (uvOffset[1] < 0.0f) uvOffset[1] += 1.0f;
  VtgLayer__SetUvOffsetData(VtgMaterial__GetLayer(material, 0), uvOffset);
}

void CTBg::SlideNodePair(const char* nameA, const char* nameB, float stepA, float stepB) {
  VtgMatrix* a = LocalNode(motion, model, nameA);
  // A missing first node cancels the whole slide, while a missing second one is merely skipped.
  if (!a) return;
  const char* names[2] = {nameA, nameB};
  const float steps[2] = {stepA, stepB};
  for (int i = 0; i < 2; ++i) {
    VtgMatrix* m = i == 0 ? a : LocalNode(motion, model, names[i]);
    if (!m) continue;
    // The node's own -X axis.
    m->col[3].x -= m->col[0].x * steps[i];
    m->col[3].y -= m->col[0].y * steps[i];
    m->col[3].z -= m->col[0].z * steps[i];
  }
  Recompute(motion, model);
}

void CTBg::RotateNodeDegrees(const char* name, const char* axis, float degrees) {
  VtgMatrix* local = LocalNode(motion, model, name);
  if (!local || !axis) return;
  const float radians = degrees * 0.0174533f;
  VtgMatrix identity, rotation;
  VtgMath__MtxIdentity(&identity);
  // Axis names are upper case only; any other text returns before the node is touched.
  if (std::strcmp(axis, "X") == 0)
    VtgMath__MtxRotateX(&rotation, &identity, radians);
  else if (std::strcmp(axis, "Y") == 0)
    VtgMath__MtxRotateY(&rotation, &identity, radians);
  else if (std::strcmp(axis, "Z") == 0)
    VtgMath__MtxRotateZ(&rotation, &identity, radians);
  else
    return;
  // The node's matrix is both an input and the destination of the multiplication, so the input is
  // copied first.
  const VtgMatrix before = *local;
  VtgMath__MtxMul(local, &before, &rotation);
  Recompute(motion, model);
}

// Switches a record through its kHitIgnored bit and leaves its other flags alone. A slot outside 0
// to 3, or an empty one, is ignored.
void CTBg::SetHitSlot(int32_t slot, bool on) {
  CTHitObj* r = slot >= 0 && slot < 4 ? hitSlots[slot] : nullptr;
  if (!r) return;
  if (on)
    r->flags &= ~uint32_t(kHitIgnored);
  else
    r->flags |= kHitIgnored;
}

// Closing applies the opposite quarter turns of opening: door_s_-90 gets +90 degrees to open and
// -90 to close. The leaves have separate collision for each pose, slot 0 for shut and slot 1 for
// open, so exactly one of the two is switched on.
void CTBg::SetSwingDoors(uint8_t open) {
  const float s = open ? 1.0f : -1.0f;
  RotateNode("door_s_-90", 'Z', s * kPi / 2);
  RotateNode("door_s_90", 'Z', -s * kPi / 2);
  RotateNode("door_n_-90", 'Z', -s * kPi / 2);
  RotateNode("door_n_90", 'Z', s * kPi / 2);
  SetHitSlot(0, !open);
  SetHitSlot(1, open);
}

void CTBg::SetSideDoors(uint8_t open) {
  const float s = open ? 1.0f : -1.0f;
  RotateNode("door_sh_-90", 'Z', -s * kPi / 2);
  RotateNode("door_sh_90", 'Z', s * kPi / 2);
  SetHitSlot(2, !open);
  SetHitSlot(3, open);
}

void CTBg::SetNodeShown(const char* name, bool shown) {
  if (shown)
    ShowNode(name);
  else
    HideNode(name);
}

// Opening hides both panels instead of moving them, so their collision in slot 1 has to be
// switched off as well.
void CTBg::SetDoorPanels(uint8_t open) {
  SetNodeShown("doorL", !open);
  SetNodeShown("doorR", !open);
  SetHitSlot(1, !open);
}

void CTBg::SetDeck(uint8_t open) {
  SetNodeShown("mon_cdeck", !open);
  SetNodeShown("mon_odeck", open);
  SetHitSlot(0, !open);
}

// The slot indexes both hitSlots and doorOpen. A set flag means the passage is open, so its
// collision goes off, and doorOpen remembers the state for SyncDoorFlag.
void CTBg::ApplyDoorFlag(int32_t slot, int32_t flag) {
  if (slot < 0 || slot >= 3) return;
  const bool set = TestEventFlag(flag);
  SetHitSlot(slot, !set);
  doorOpen[slot] = set ? 1 : 0;
}

void CTBg::SyncDoorFlag(int32_t slot, int32_t flag) {
  if (slot < 0 || slot >= 3) return;
  // Acts only on a change: when flag 422 becomes set while doorOpen[0] is 0, slot 0 goes off once
  // and later frames find 1 equal to 1.
  if ((TestEventFlag(flag) ? 1 : 0) != doorOpen[slot]) ApplyDoorFlag(slot, flag);
}

void CTBg::InitMap0() { ApplyDoorFlag(0, 422); }
void CTBg::MoveMap0() { SyncDoorFlag(0, 422); }
void CTBg::InitMap7() { ApplyDoorFlag(0, 428); }
void CTBg::MoveMap7() { SyncDoorFlag(0, 428); }
void CTBg::InitMap12() { ApplyDoorFlag(0, 423); }
void CTBg::MoveMap12() { SyncDoorFlag(0, 423); }
void CTBg::InitMap14() { ApplyDoorFlag(0, 424); }
void CTBg::MoveMap14() { SyncDoorFlag(0, 424); }
void CTBg::InitMap63() { ApplyDoorFlag(0, 429); }
void CTBg::MoveMap63() { SyncDoorFlag(0, 429); }
void CTBg::InitMap81() { ApplyDoorFlag(0, 426); }
void CTBg::MoveMap81() { SyncDoorFlag(0, 426); }
void CTBg::InitMap32() { ApplyDoorFlag(0, 427); }

// Slides are relative, so state records whether the gate has moved: 18 and 17 are applied once
// when the flag is set and taken back once when it clears.
void CTBg::FollowGate(int32_t flag) {
  if (state == 0 && TestEventFlag(flag)) {
    state = 1;
    SlideNodePair("mon_L", "mon_R", 18, 17);
  } else if (state == 1 && !TestEventFlag(flag)) {
    state = 0;
    SlideNodePair("mon_L", "mon_R", -18, -17);
  }
}

void CTBg::MoveMap2() { FollowGate(461); }
void CTBg::MoveMap5() { FollowGate(471); }
void CTBg::MoveMap9() { FollowGate(459); }
void CTBg::MoveMap20() { FollowGate(476); }
void CTBg::MoveMap32() {
  MoveMap2();
  SyncDoorFlag(0, 427);
}

// Steps through gateState[0]: 0 waits, 1 slides a little each frame, 2 sets the defeat flag and 3
// rests.
void CTBg::TimedGate(int32_t done, int32_t request, float snapA, float snapB, float stepA, float stepB,
                     int32_t defeat) {
  switch (gateState[0]) {
    case 0:
      // Tested before the request, so a gate opened earlier jumps to its open place with no sound
      // or slide.
      if (TestEventFlag(done)) {
        gateState[0] = 2;
        SlideNodePair("mon_L", "mon_R", snapA, snapB);  // the gate starts open
      } else if (TestEventFlag(request)) {
        if (CMSoundMng* sound = GetSoundMng()) sound->PlaySe(298);
        gateState[0] = 1;
        gateTimer[0] = 0;
      }
      break;
    case 1:
      SlideNodePair("mon_L", "mon_R", stepA, stepB);
      if (++gateTimer[0] >= 61) {
        // Records the opening, so an object created later takes the jump in state 0.
        SetEventFlag(done);
        gateState[0] = 2;
      }
      break;
    case 2:
      // Both ways of opening pass through here, and state 3 keeps the flag from being set again
      // every frame.
      SetDefeatFlag(defeat, true);
      gateState[0] = 3;
      break;
    default:
      break;
  }
}

void CTBg::MoveMap1() { TimedGate(457, 414, 17, 17, 0.3f, 0.2833333f, 466); }
void CTBg::MoveMap8() { TimedGate(462, 420, 34, 17, 0.5666667f, 0.2833333f, 468); }
void CTBg::MoveMap24() { TimedGate(460, 413, 17, 17, 0.3f, 0.2833333f, 465); }
void CTBg::MoveMap3() {
  // For this map, state selects the object's role, 1 being the part over the player. TimedGate
  // keeps its progress in gateState, so the two do not clash.
  if (state == 1) {
    // This part fades out while player 1 stands under it.
    ::CTObj* player = GetPlayer();
    VtgVector* at = player ? player->GetPosition() : nullptr;
    // The switch is immediate: a player at x 600, y 20 gives alpha 0, while x 574 exactly gives 1.
    // With no player or position the part stays visible.
    alpha = at && at->x > 574.0f && at->x < 1627.0f && at->y > 10.0f ? 0.0f : 1.0f;
    return;
  }
  TimedGate(456, 421, 18, 17, 0.3f, 0.2833333f, 469);
}

namespace {

// Maps without an entry have no handler.
struct HandlerTables {
  CTBg::Handler init[CTBg::kHandlerMaps] = {};
  CTBg::Handler move[CTBg::kHandlerMaps] = {};
  HandlerTables() {
    init[0] = &CTBg::InitMap0, move[0] = &CTBg::MoveMap0;
    init[7] = &CTBg::InitMap7, move[7] = &CTBg::MoveMap7;
    init[12] = &CTBg::InitMap12, move[12] = &CTBg::MoveMap12;
    init[14] = &CTBg::InitMap14, move[14] = &CTBg::MoveMap14;
    init[63] = &CTBg::InitMap63, move[63] = &CTBg::MoveMap63;
    init[81] = &CTBg::InitMap81, move[81] = &CTBg::MoveMap81;
    init[32] = &CTBg::InitMap32, move[32] = &CTBg::MoveMap32;
    move[1] = &CTBg::MoveMap1;
    move[3] = &CTBg::MoveMap3;
    move[8] = move[60] = &CTBg::MoveMap8;
    move[24] = &CTBg::MoveMap24;
    move[2] = &CTBg::MoveMap2;
    move[5] = &CTBg::MoveMap5;
    move[9] = &CTBg::MoveMap9;
    move[20] = move[70] = &CTBg::MoveMap20;
    move[13] = &CTBg::MoveMap13;
    move[28] = &CTBg::MoveMap28;
    move[23] = &CTBg::MoveMap23;
    for (int32_t m : {17, 34, 80}) init[m] = &CTBg::InitMap17, move[m] = &CTBg::MoveMap17;
    // Must come after the loop above, which gives map 80 MoveMap17; the map keeps InitMap17 but
    // gets its own move handler.
    move[80] = &CTBg::MoveMap80;
    init[16] = init[73] = &CTBg::InitMap16, move[16] = move[73] = &CTBg::MoveMap16;
    init[48] = &CTBg::InitMap48, move[48] = &CTBg::MoveMap48;
    init[25] = &CTBg::InitMap25, move[25] = &CTBg::MoveMap25;
    move[21] = &CTBg::MoveMap21;
    move[26] = move[56] = &CTBg::MoveMap26;
    move[36] = move[57] = &CTBg::MoveMap36;
    move[37] = &CTBg::MoveMap37;
    for (int32_t m : {39, 52, 53, 54, 55}) move[m] = &CTBg::MoveMap39;
    move[43] = &CTBg::MoveMap43;
    move[44] = &CTBg::MoveMap44;
    init[46] = &CTBg::InitMap46, move[46] = &CTBg::MoveMap46;
    move[49] = &CTBg::MoveMap49;
    init[61] = &CTBg::InitMap61, move[61] = &CTBg::MoveMap61;
    move[78] = &CTBg::MoveMap78;
  }
};
const HandlerTables kTables;

}  // namespace

// Points into kTables, which lasts for the whole program; entries for maps without a handler are
// null, which Update checks for.
const CTBg::Handler* const CTBg::kInitHandlers = kTables.init;
const CTBg::Handler* const CTBg::kMoveHandlers = kTables.move;

}  // namespace field
