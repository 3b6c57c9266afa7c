// The per-map gimmicks of the later maps: doors, lifts, the wheel, the
// barrier and the drifting scenery, all driven by event flags.
#include <cmath>

#include "core/PowerState.h"
#include "core/Random.h"
#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/UnwindAngle.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEffectMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CTEffectKekkai.h"
#include "iface/CTValObj.h"
#include "iface/DefeatFlags.h"
#include "math/MathUtil.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace field {

namespace {

constexpr float kPi = 3.14159265f;

void Se(int32_t id) {
  if (CMSoundMng* sound = GetSoundMng()) sound->PlaySe(id);
}

// Reduces the flag to exactly 0 or 1, so the map handlers can keep the last value they acted on
// and notice a change with a plain inequality.
uint8_t Flag(int32_t n) { return TestEventFlag(n) ? 1 : 0; }

void PlayOnce(CTObj* object, uint32_t motion) {
  if (object && object->motion) object->motion->PlayOnce(motion, 1.0f);
}

// Gives a writable pointer into the motion's local matrices, or null when the motion, its
// matrices, the model or the named node is absent; callers have to test it. A change made through
// it needs RecomputePose afterwards to reach the world matrices.
VtgMatrix* Local(CTObj* bg, const char* name) {
  if (!bg->motion || !bg->motion->localMatrices || !bg->model) return nullptr;
  const int node = VtgModelFile__FindNodeIndex(bg->model, name);
  return node < 0 ? nullptr : &bg->motion->localMatrices[node];
}

// Reads a node from the world matrices as the last pose calculation left them. The result is const
// because the next RecomputePose would overwrite a change made at this level.
const VtgMatrix* Posed(CTObj* bg, const char* name) {
  if (!bg->motion || !bg->motion->worldMatrices || !bg->model) return nullptr;
  const int node = VtgModelFile__FindNodeIndex(bg->model, name);
  return node < 0 ? nullptr : &bg->motion->worldMatrices[node];
}

void RecomputePose(CTObj* bg) {
  if (bg->motion && bg->model && bg->motion->localMatrices && bg->motion->worldMatrices)
    VtgModelFile__CalcWorldMatrices(bg->model, bg->motion->worldMatrices, bg->motion->localMatrices);
}

// Sets the same three values on each call, so two objects that start the shake in one frame
// restart it and do not add to each other. MoveMap26 then polls the amplitude to learn when the
// shake has died down.
void StartShake(COFieldProcImp* field) {
  if (!field) return;
  field->shakeAmplitude = 2.5f;
  field->shakePhase = 0.0f;
  field->shakeStep = 1.0f;
}

}  // namespace

// A door that opens once and stays open. State 0 waits, 1 slides, 2 records the result and 3
// rests. The finished flag and the request flag both lead to state 2, so the defeat flag is set
// whether the door was just opened or was already open when this object began.
void CTBg::SlowDoor(const char* nodeA, const char* nodeB, int32_t done, int32_t request, bool sound, int32_t defeat) {
  switch (state) {
    case 0:
      // The finished flag is tested before the request, which is never cleared here. A door opened
      // earlier therefore jumps straight to its full 30 units and does not replay the slide or its
      // sound.
      if (TestEventFlag(done)) {
        SlideNodePair(nodeA, nodeB, 30, 30);
        state = 2;
      } else if (TestEventFlag(request)) {
        state = 1;
        variantIndex = 0;
        if (sound) Se(298);
      }
      break;
    case 1: {
      const int32_t t = ++variantIndex;
      // variantIndex serves as the frame counter and is raised before the test, so t starts at 1.
      // Frames 1 to 4 move 0.3 each; frames 5 to 119 move 28.5 / 115, about 0.248 each; frame 120
      // moves nothing and ends the slide.
      if (t < 5) {
        SlideNodePair(nodeA, nodeB, 0.3f, 0.3f);
      } else if (t < 120) {
        const float step = (30.0f - 5 * 0.3f) / 115.0f;
        SlideNodePair(nodeA, nodeB, step, step);
      } else {
        // Set at the end of the slide, so if the object is rebuilt halfway through, it finds only
        // the request and slides again from the start.
        SetEventFlag(done);
        state = 2;
      }
      break;
    }
    case 2:
      SetDefeatFlag(defeat, true);
      state = 3;
      break;
    default:
      break;
  }
}

void CTBg::MoveMap13() { SlowDoor("doorL", "doorR", 377, 376, true, 463); }
void CTBg::MoveMap28() { SlowDoor("mon_l", "mon_r", 467, 466, false, 462); }

// A door that can open and close again: 0 closed, 1 opening, 2 just opened, 3 open and waiting, 4
// closing. Flag 464 means open, 468 asks for opening and 386 for closing. Each request is cleared
// when it is taken, so one request gives one movement.
void CTBg::MoveMap23() {
  switch (state) {
    case 0:
      if (TestEventFlag(464)) {
        SlideNodePair("doorL", "doorR", -36, -36);
        state = 2;
      } else if (TestEventFlag(468)) {
        ClearEventFlag(468);
        // Unlike SlowDoor, the open flag is set as the slide begins. A new object that starts in
        // state 0 during the movement would therefore place the door fully open.
        SetEventFlag(464);
        state = 1;
        variantIndex = 0;
        Se(298);
      }
      break;
    case 1:
      if (++variantIndex < 120)
        SlideNodePair("doorL", "doorR", -0.3f, -0.3f);
      else
        state = 2;
      break;
    case 2:
      SetHitSlot(0, false);
      state = 3;
      break;
    case 3:
      // The closing request is read in this state alone. One that arrives while the door is still
      // opening stays set and is taken as soon as the door has come to rest.
      if (TestEventFlag(386)) {
        ClearEventFlag(386);
        state = 4;
        variantIndex = 0;
        SetHitSlot(0, true);
        Se(298);
      }
      break;
    case 4:
      SlideNodePair("doorL", "doorR", 0.3f, 0.3f);
      if (++variantIndex >= 120) {
        state = 0;
        // Cleared together with the return to state 0; if 464 were still set there, the next call
        // would snap the door open again.
        ClearEventFlag(464);
      }
      break;
    default:
      break;
  }
}

// Puts the four hit slots in a fixed arrangement first and then lets a clear flag call the door
// routine with 0. A set flag needs no further call. The values stored in doorOpen are what
// MoveMap17 compares against.
void CTBg::InitMap17() {
  SetHitSlot(0, false);
  SetHitSlot(1, true);
  doorOpen[0] = Flag(450);
  if (!doorOpen[0]) SetSwingDoors(0);
  SetHitSlot(2, false);
  SetHitSlot(3, true);
  doorOpen[1] = Flag(451);
  if (!doorOpen[1]) SetSideDoors(0);
}

void CTBg::MoveMap17() {
  // The assignment inside the argument updates the stored value and passes it on in one step.
  // Without it the doors would be set again on every frame after a change.
  if (Flag(450) != doorOpen[0]) SetSwingDoors(doorOpen[0] = Flag(450));
  if (Flag(451) != doorOpen[1]) SetSideDoors(doorOpen[1] = Flag(451));
}

// Adds two timed movements of the linked object to the doors of MoveMap17, each started by its own
// flag and kept in its own state and timer, so they can overlap.
void CTBg::MoveMap80() {
  MoveMap17();
  if (TestEventFlag(403)) {
    ClearEventFlag(403);
    if (linkedObject) linkedObject->alpha = 1.0f;
    PlayOnce(linkedObject, 0);
    liftState = 1;
    liftTimer = 0;
  }
  // The timer is compared before it is raised. Starting from 0, the test first passes on the 92nd
  // call, when it reads 91; the second phase ends in the same way on its 62nd call.
  if (liftState == 1 && liftTimer++ > 90) {
    liftState = 2;
    liftTimer = 0;
  } else if (liftState == 2 && liftTimer++ > 60) {
    liftState = 0;
  }
  if (TestEventFlag(411)) {
    ClearEventFlag(411);
    PlayOnce(linkedObject, 1);
    lift2State = 1;
    lift2Timer = 0;
  }
  if (lift2State == 1 && lift2Timer++ > 60) lift2State = 0;
}

void CTBg::InitMap16() {
  doorOpen[0] = Flag(419);
  SetNodeShown("door_syojyou", doorOpen[0]);
}

void CTBg::MoveMap16() {
  // InitMap16 reads the flag afresh and stores it, so it can be run again as the change handler.
  if (Flag(419) != doorOpen[0]) InitMap16();
}

void CTBg::InitMap48() { SetDeck(doorOpen[0] = Flag(366)); }

void CTBg::MoveMap48() {
  if (Flag(366) != doorOpen[0]) InitMap48();
}

void CTBg::InitMap25() {
  ApplyDoorFlag(0, 425);
  SetDoorPanels(doorOpen[1] = Flag(363));
}

// Keeps two doors in step with their flags and runs the linked object through liftState: 0 starts
// motion 0, 1 waits, 2 starts motion 1, 3 counts, 4 rests.
void CTBg::MoveMap25() {
  if (Flag(363) != doorOpen[1]) SetDoorPanels(doorOpen[1] = Flag(363));
  // The set piece may be missing although its flag was set after the load.
  if (TestEventFlag(409) && linkedObject) {
    // Taken from any state, and before the switch. If the flag is already set on the first pass,
    // state 0 is skipped together with its motion and sound.
    if (TestEventFlag(405)) {
      ClearEventFlag(405);
      liftState = 2;
      liftTimer = 0;
    }
    switch (liftState) {
      case 0:
        if (linkedObject->motion) linkedObject->motion->Play(0, 1.0f);
        Se(360);
        liftState = 1;
        break;
      case 2:
        PlayOnce(linkedObject, 1);
        liftState = 3;
        break;
      case 3:
        if (liftTimer++ > 210) {
          Se(166);
          liftState = 4;
          liftTimer = 0;
        }
        break;
      default:
        break;
    }
    if (TestEventFlag(415)) linkedObject->alpha = 0.0f;
    VtgModelFile* m = linkedObject->model;
    if (g_powerState.resumed.load()) BindRegistryTextures(m);
  }
  SyncDoorFlag(0, 425);
}

void CTBg::MoveMap21() {
  // Each variant from 1 to 4 has its own flag: variant 3 is shown while flag 371 is set. Other
  // variants leave alpha alone.
  if (variantIndex >= 1 && variantIndex <= 4) alpha = TestEventFlag(368 + variantIndex) ? 1.0f : 0.0f;
}

// One handler for two objects, told apart by their starting state. The object in states 0 to 3
// moves the door node, the player and the platform matrix; the one in 10 to 13 moves its own
// position. Both start on flag 453, and the first tells the second to stop through defeat flag
// 502.
void CTBg::MoveMap26() {
  COFieldProcImp* field = GetFieldInstance();
  auto* moving = static_cast<VtgMatrix*>(record);
  switch (state) {
    case 0:
    case 10:
      if (TestEventFlag(389)) SetEventFlag(453);
      if (TestEventFlag(453)) {
        StartShake(field);
        ++state;
      }
      break;
    case 1:
    case 11:
      // The movement waits until the shake has nearly faded. Without a field there is no amplitude
      // to read, so the wait ends at once.
      if (!field || field->shakeAmplitude < 0.3f) {
        ++state;
        spare = 0.0f;
        if (field) field->floorMoving = 1;
      }
      break;
    case 2: {
      // spare is the speed per frame. It grows by 0.1 and reaches its limit of 1.5 after about
      // fifteen frames, which gives a soft start.
      spare = std::fmin(spare + 0.1f, 1.5f);
      if (VtgMatrix* door = Local(this, "mon_01")) door->col[3].z += spare;
      if (::CTObj* player = GetPlayer()) player->GetPosition()->y -= spare;
      // The platform rises with the player (y grows downward).
      if (moving) moving->col[3].y -= spare;
      // A missing platform matrix ends the ride after its first frame; otherwise no height would
      // ever stop it.
      if (!moving || moving->col[3].y <= -223.0f) {
        StartShake(field);
        SetDefeatFlag(502, true);
        if (field) field->floorMoving = 0;
        ++state;
      }
      RecomputePose(this);
      break;
    }
    case 12:
      spare = std::fmin(spare + 0.1f, 1.5f);
      position.y -= spare;
      matrixDirty = 1;
      // The height is not tested here. This object follows the same speed curve and stops once the
      // other one has set the flag.
      if (TestDefeatFlag(502)) ++state;
      break;
    default:
      break;
  }
}

// Drops the linked object into place along a quarter sine, quick at first and slow at the end.
// Flag 406 is cleared when taken and restarts the drop from any state.
void CTBg::MoveMap36() {
  if (!TestEventFlag(410) || !linkedObject) return;
  if (TestEventFlag(406)) {
    ClearEventFlag(406);
    liftState = 1;
    liftTimer = 0;
  }
  if (liftState == 1) {
    liftState = 2;
    liftTimer = 0;
  } else if (liftState == 2) {
    const int32_t t = liftTimer;
    // s runs from 0 to 1 as t goes from 0 to 15. At t = 5 the sine is 0.5, which puts z at 1416
    // and y at -100, halfway along both axes after a third of the time.
    const float s = std::sin(float(t) / 15.0f * kPi / 2.0f);
    linkedObject->position.z = 1466.0f - 100.0f * s;
    linkedObject->position.y = 200.0f * s - 200.0f;
    linkedObject->matrixDirty = 1;
    liftTimer = int16_t(t + 1);
    if (t >= 15) {
      // Writes the end position outright, x included, so no rounding from the sine remains when
      // the motion starts.
      linkedObject->position = {0.0f, 0.0f, 1366.0f, 0.0f};
      linkedObject->matrixDirty = 1;
      PlayOnce(linkedObject, 0);
      liftState = 3;
    }
  }
}

// The shared cycle for hinged doors: 0 closed, 1 opening, 2 open, 3 closing. The caller supplies
// the geometry through snapOpen and turn, which run before this returns, so lambdas that capture
// by reference are fine. The open flag changes when a movement begins and so names the state the
// door is heading for.
void CTBg::CycleDoor(int32_t slot, int32_t open, int32_t request, int32_t close, int32_t steps, bool sounds,
                     const std::function<void()>& snapOpen, const std::function<void(int32_t, float)>& turn) {
  int16_t& s = doorState[slot];
  int16_t& timer = doorTimer[slot];
  switch (s) {
    case 0:
      if (TestEventFlag(open)) {
        snapOpen();
        s = 2;
      } else if (TestEventFlag(request)) {
        ClearEventFlag(request);
        SetEventFlag(open);
        s = 1;
        timer = 0;
        if (sounds) Se(255);
      }
      break;
    case 2:
      if (TestEventFlag(close)) {
        ClearEventFlag(close);
        ClearEventFlag(open);
        s = 3;
        timer = 0;
        if (sounds) Se(255);
      }
      break;
    case 1:
    case 3: {
      const bool opening = s == 1;
      const int32_t t = ++timer;
      // t starts at 1 and the last count only changes the state, so a cycle of 110 calls turn 109
      // times. Closing runs through the same counts with direction -1 and takes back what opening
      // turned.
      if (t != steps) {
        turn(t, opening ? 1.0f : -1.0f);
      } else {
        s = opening ? 2 : 0;
        if (!opening && sounds) Se(256);
      }
      break;
    }
    default:
      break;
  }
}

void CTBg::TurnDoor(int32_t slot, const char* node, const char* axis, float sign, int32_t open, int32_t request,
                    int32_t close, int32_t steps, int32_t fastBelow, int32_t slowBelow, float snap) {
  // The door starts fast and slows down. With limits of 30 and 60 and 110 steps, it turns 2
  // degrees on counts 1 to 29, 1 degree on 30 to 59 and half a degree on 60 to 109. A closing door
  // also begins with the fast part.
  auto step = [&](int32_t t) { return t < fastBelow ? 2.0f : t < slowBelow ? 1.0f : 0.5f; };
  CycleDoor(
      slot, open, request, close, steps, true, [&] { RotateNodeDegrees(node, axis, sign * snap); },
      [&](int32_t t, float direction) { RotateNodeDegrees(node, axis, direction * sign * step(t)); });
}

void CTBg::MoveMap37() {
  TurnDoor(0, "door_up", "Z", -1.0f, 488, 482, 487, 110, 30, 60, 115.0f);
  // The main gate's two wings turn against each other, unheard.
  auto turn = [&](float degrees) {
    RotateNodeDegrees("door_main01", "Z", degrees);
    RotateNodeDegrees("door_main02", "Z", -degrees);
  };
  CycleDoor(
      1, 490, 486, 489, 135, false, [&] { turn(90.0f); },
      [&](int32_t t, float direction) { turn(direction * (t < 45 ? 1.0f : 0.5f)); });
}

void CTBg::RunTwinDoors(int32_t openA, int32_t requestA, int32_t closeA, int32_t openB, int32_t requestB,
                        int32_t closeB) {
  TurnDoor(0, "door_up", "Z", -1.0f, openA, requestA, closeA, 110, 30, 60, 115.0f);
  TurnDoor(1, "door_down", "Z", 1.0f, openB, requestB, closeB, 110, 30, 60, 115.0f);
}

void CTBg::MoveMap39() {
  // Each row holds open, request and close for the upper door, then the same three for the lower
  // one. The numbers follow no formula: the row for map 54 jumps from 511 to 350.
  static const int32_t kFlags[5][6] = {{493, 491, 492, 496, 494, 495},
                                       {499, 497, 498, 502, 500, 501},
                                       {505, 503, 504, 508, 506, 507},
                                       {511, 509, 510, 350, 512, 513},
                                       {353, 351, 352, 356, 354, 355}};
  // Map 39 uses row 0 and maps 52 to 55 use rows 1 to 4, so map 53 takes row 2 and its upper door
  // opens on request 503. Any other map has no row and is left alone.
  const int32_t row = handlerMap == 39 ? 0 : handlerMap >= 52 && handlerMap <= 55 ? handlerMap - 51 : -1;
  if (row < 0) return;
  const int32_t* f = kFlags[row];
  RunTwinDoors(f[0], f[1], f[2], f[3], f[4], f[5]);
}

void CTBg::MoveMap43() { Move("sortOn__kouka"); }

void CTBg::MoveMap44() {
  if (TestEventFlag(368)) alpha = 1.0f;
  if (variantIndex != 0) Move("sortOn__Material #2427");
}

// Builds the barrier effect while flag 374 is set. If flag 375 says it is already broken, the
// effect is only hidden and faded, and the parts are not prepared; RunBarrier returns before its
// loop in that case.
void CTBg::InitMap46() {
  if (!TestEventFlag(374)) return;
  CMEffectMng* effects = CMEffectMng::Get();
  const VtgVector origin{0.0f, 0.0f, 0.0f, 1.0f};
  // The checked cast leaves null if the effect is of another type. That is what allows the later
  // uses of barrierEffect to cast it without a check.
  barrierEffect = effects ? dynamic_cast<CTEffectKekkai*>(effects->CreateEffect(147, &origin, 0)) : nullptr;
  auto* barrier = static_cast<CTEffectKekkai*>(barrierEffect);
  if (barrier) barrier->SetPosition(0.0f, -23.0f, 0.0f);
  if (TestEventFlag(375)) {
    // Broken on an earlier visit.
    if (barrier) {
      for (int32_t i = 0; i < 5; ++i) barrier->SetPartVisible(i, 0);
      barrier->FadeOut();
    }
    return;
  }
  static const char* const kStones[5] = {"mon_02", "mon_03", "mon_04", "mon_05", "mon_01"};
  for (int32_t i = 0; i < 5; ++i) {
    if (const VtgMatrix* rest = GetNodeMatrix(kStones[i])) {
      // A copy: the rest matrix belongs to the model.
      VtgVector at = rest->col[3];
      const float length = std::sqrt(at.x * at.x + at.z * at.z);
      // Moves the point 5 units towards the model's vertical axis. A stone at x 30, z 40 has
      // length 50 and gives 27 and 36. A stone on the axis itself has no direction and would
      // divide by zero.
      if (length > 0.0f) {
        at.x -= at.x / length * 5.0f;
        at.z -= at.z / length * 5.0f;
      }
      if (barrier) barrier->SetPartPosition(i, at.x, at.y - 20.0f, at.z);
    }
    gateState[i] = 0;
  }
  // Slot 5 holds the sound of the barrier as a whole, and slots 0 to 4 those of the single parts.
  // RunBarrier needs the handle to stop it.
  if (CMSoundMng* sound = GetSoundMng()) seHandles[5] = sound->PlaySe(139);
}

void CTBg::MoveMap46() {
  TurnDoor(0, "door_tf3", "X", 1.0f, 359, 360, 361, 120, 30, 45, 110.0f);
  RunBarrier();
}

// Flag 374 means the barrier exists, 375 that all stones are broken, and 380 asks for the final
// release. Until 375 is set, each part goes through its own states: delay, switch on, run, and 5
// for finished.
void CTBg::RunBarrier() {
  if (!TestEventFlag(374)) return;
  auto* barrier = static_cast<CTEffectKekkai*>(barrierEffect);
  CMSoundMng* sound = GetSoundMng();
  if (TestEventFlag(375)) {
    if (!TestEventFlag(380)) return;
    ClearEventFlag(380);
    // Clearing 374 makes the release happen once, since later calls return on the first line.
    ClearEventFlag(374);
    if (barrier) {
      barrier->ReleaseStrands();
      barrier->FadeOut();
    }
    SetDefeatFlag(464, true);
    Se(344);
    return;
  }
  // Turns the stone slot into the part number used by InitMap46, which placed its parts in the
  // order mon_02 to mon_05 and then mon_01. Slot 0 therefore controls part 4, the one at mon_01.
  static const int32_t kPart[5] = {4, 0, 1, 2, 3};
  static const int32_t kElement[5] = {1, 3, 0, 2, 4};
  auto broken = [](CTObj* stone) { return stone && stone->status && stone->status->GetHp() <= 0; };
  for (int32_t i = 0; i < 5; ++i) {
    CTObj* stone = gimmickSlots[i];
    CTObj* prop = propSlots[i];
    switch (gateState[i]) {
      case 0:
        if (gateTimer[i]++ >= 4) gateState[i] = 1;
        break;
      case 1:
        gateState[i] = 2;
        if (barrier) barrier->SetPartVisible(kPart[i], 1);
        // Heard where its stone stands.
        if (sound) seHandles[i] = sound->PlaySe(140);
        if (stone && stone->status) stone->status->ChangeElement(kElement[i], false);
        break;
      case 2:
        for (CTObj* o : {stone, prop}) {
          if (!o) continue;
          o->rotation.y = UnwindAngle(o->rotation.y + 0.0087266f);
          o->matrixDirty = 1;
        }
        // A missing stone also ends its part here. The broken test above treats it the other way
        // round, so flag 375 needs all five stones present with no hit points left.
        if (!stone || !stone->status || stone->status->GetHp() <= 0) {
          gateState[i] = 5;
          if (sound) sound->StopSe(seHandles[i]);
          if (barrier) barrier->SetPartVisible(kPart[i], 0);
        }
        break;
      default:
        break;
    }
    bool all = true;
    for (CTObj* s : gimmickSlots) all = all && broken(s);
    // This may come true on an early pass of the outer loop. The remaining passes still run and
    // stop their own sounds, which matters because the next call returns before the loop. The flag
    // test keeps the stop from being repeated.
    if (all && !TestEventFlag(375)) {
      if (sound) sound->StopSe(seHandles[5]);
      SetEventFlag(375);
    }
  }
}

void CTBg::MoveMap49() {
  if (state != 0 || !TestEventFlag(479)) return;
  if (VtgMatrix* m = Local(this, "mon_sp")) {
    // Along the node's own Y axis.
    m->col[3].x += m->col[1].x * 25.0f;
    m->col[3].y += m->col[1].y * 25.0f;
    m->col[3].z += m->col[1].z * 25.0f;
    RecomputePose(this);
  }
  // Set even when the node was not found, so the offset of 25 is applied at most once and the
  // lookup is not repeated.
  state = 1;
}

// Hides everything at the start. Entry 0 of linkedObjects is the centre piece, and entries 1 to 10
// are the movers that MoveMap61 sends across.
void CTBg::InitMap61() {
  moversShown = Flag(431);
  for (int32_t i = 0; i <= 10; ++i) {
    if (linkedObjects[i]) linkedObjects[i]->alpha = 0.0f;
    moverSpeed[i] = 0.0f;
  }
  linkedShown = Flag(430);
  if (!linkedShown && linkedObject) linkedObject->alpha = 0.0f;
}

// Each mover goes through 0 reset, 1 idle, 2 launch, 3 travel and 4 hide. While flag 431 is clear
// the movers stop where they are and are only hidden, so those under way reappear and carry on
// when it is set again.
void CTBg::MoveMap61() {
  if (Flag(431) != moversShown) {
    const bool shown = Flag(431);
    for (int32_t k = 1; k <= 10; ++k) {
      if (!linkedObjects[k]) continue;
      if (!shown)
        linkedObjects[k]->alpha = 0.0f;
      else if (moverState[k] == 2 || moverState[k] == 3)
        linkedObjects[k]->alpha = 1.0f;
    }
    moversShown = Flag(431);
  }
  if (TestEventFlag(431)) {
    // On frames that are not a multiple of 30, about one in three picks a mover at random. Picking
    // one that is not idle has no effect.
    if (frameCounter % 30 != 0 && GetRandom(0) % 3 == 0) {
      const uint32_t k = 1 + GetRandom(0) % 10;
      if (moverState[k] == 1) moverState[k] = 2;
    }
    for (int32_t k = 1; k <= 10; ++k) {
      CTObj* mover = linkedObjects[k];
      switch (moverState[k]) {
        case 0:
          moverState[k] = 1;
          break;
        case 2: {
          // One random number sets both the speed and the lane. With r = 250 the mover goes at
          // -1.5 per frame and starts at z 2077.27 or -1890.18, depending on the second draw.
          const uint32_t r = GetRandom(0) % 500;
          moverSpeed[k] = -1.0f - float(r) / 500.0f;
          const bool odd = GetRandom(0) & 1;
          if (mover) {
            mover->matrixDirty = 1;
            mover->position = odd ? VtgVector{4890.08f, 0.76f, 2327.27f - float(r), mover->position.w}
                                  : VtgVector{5034.48f, 0.76f, float(r) - 2140.18f, mover->position.w};
            mover->alpha = 1.0f;
          }
          moverState[k] = 3;
          [[fallthrough]];
        }
        case 3:
          if (mover) {
            mover->matrixDirty = 1;
            mover->position.x += moverSpeed[k];
          }
          // The trip is about 10000 units long, so a mover at -1.5 needs some 6670 frames. An
          // empty entry goes straight on and is recycled.
          if (!mover || mover->position.x <= -5109.86f) moverState[k] = 4;
          break;
        case 4:
          if (mover) mover->alpha = 0.0f;
          moverState[k] = 0;
          break;
        default:
          break;
      }
    }
  }
  if (TestEventFlag(381) && linkedObjects[0]) {
    CTObj* centre = linkedObjects[0];
    centre->alpha = 1.0f;
    centre->scale = {0.1f, 0.1f, 0.1f, centre->scale.w};
    centre->position = {4890.08f, 0.76f, 1327.27f, centre->position.w};
    centre->matrixDirty = 1;
  }
  if (Flag(430) != linkedShown) {
    linkedShown = Flag(430);
    if (linkedObject) linkedObject->alpha = linkedShown ? 1.0f : 0.0f;
  }
}

// Runs three things side by side: the turning wheel in gateState[0], fourteen swinging parts in
// entries 1 to 14, and a door with the linked object in doorState[0].
void CTBg::MoveMap78() {
  constexpr float kWheelStep = -0.0022689f;
  switch (gateState[0]) {
    case 0:
      RotateNode("mon_01", 'Z', kWheelStep);
      wheelAngle = UnwindAngle(wheelAngle + kWheelStep);
      if (!TestEventFlag(378))
        gateState[0] = 2;
      else if (TestEventFlag(379))
        gateState[0] = 1;
      break;
    case 1: {
      // wheelAngle is kept beside the node so that the distance to a quarter turn can be measured.
      // A negative distance turns the wheel by a thousandth of it. Otherwise the steady step goes
      // on until d is below 0.001, that is, a distance under 1 radian.
      const float d = 0.001f * GetAngleDelta(wheelAngle, -kPi / 2);
      if (d < 0.0f) {
        RotateNode("mon_01", 'Z', d);
        wheelAngle += d;
      } else {
        RotateNode("mon_01", 'Z', kWheelStep);
        wheelAngle += kWheelStep;
        // The wheel and all fourteen parts stop together.
        if (d < 0.001f)
          for (int16_t& s : gateState) s = 2;
      }
      wheelAngle = UnwindAngle(wheelAngle);
      break;
    }
    default:
      break;
  }
  static const float kAmp[15] = {0, 10, 8, 1, 9, 6, 10, 0, 8, 1, 7, 0, 1, 9, 5};
  char name[6] = "mon_A";
  bool moved = false;
  for (int32_t i = 1; i <= 14; ++i) {
    if (gateState[i] == 0) {
      gateState[i] = 1;
      gateTimer[i] = 0;
    } else if (gateState[i] == 1) {
      const int32_t t = ++gateTimer[i];
      // Each part has its own tempo. Part 1 has a rate of 32.5 and completes a swing in 975
      // frames; part 3 has 37.5 and needs 375, because the angle is also multiplied by i.
      const float rate = (1950.0f + 150.0f * float(i - 1)) / 60.0f;
      auto w = [&](int32_t x) { return float(x) / rate * kPi * float(i) / 15.0f; };
      name[4] = char('A' + i - 1);
      if (VtgMatrix* m = Local(this, name)) {
        // Adds just the change since the last frame. The differences sum to kAmp times the sine of
        // w(t), so the node swings about its rest height without that height being stored. Parts 7
        // and 11 have amplitude 0 and stay still.
        m->col[3].z += kAmp[i] * (std::sin(w(t)) - std::sin(w(t - 1)));
        moved = true;
      }
    }
  }
  // One rebuild serves all the parts, and it comes before the door below reads a world matrix.
  if (moved) RecomputePose(this);
  int16_t& door = doorState[0];
  switch (door) {
    case 0:
      // Decided on the first call only. If flag 365 is clear then, the door goes to its final
      // state and ignores the flag afterwards.
      if (TestEventFlag(365)) {
        RotateNode("door", 'Z', kPi);
        door = 1;
      } else {
        door = 3;
      }
      break;
    case 1:
      if (TestEventFlag(382)) {
        const VtgMatrix* m = Posed(this, "door");
        if (linkedObject && m) {
          linkedObject->position = {m->col[3].x, m->col[3].y + 26.5f, m->col[3].z, linkedObject->position.w};
          linkedObject->rotation.y = UnwindAngle(linkedObject->rotation.y + kPi);
        }
        door = 2;
      }
      break;
    case 2:
      RotateNode("door", 'Z', -0.0087266f);
      if (linkedObject) linkedObject->rotation.y = UnwindAngle(linkedObject->rotation.y + 0.0087266f);
      if (doorTimer[0]++ == 361) door = 3;
      break;
    default:
      break;
  }
}

}  // namespace field
