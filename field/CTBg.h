// Map scenery: main map parts, the sky, overlays, set pieces and the extra
// models the per-map gimmicks need, with the state those gimmicks keep.
#pragma once

#include <cstdint>
#include <functional>

#include "field/CTObj.h"

class CTHitObj;
struct VtgModelFile;
struct VtgPacket;

namespace field {

class CTBg : public CTObj {
 public:
  using Handler = void (CTBg::*)();
  static constexpr int32_t kHandlerMaps = 82;

  // The picture chain callers pass is not used.
  explicit CTBg(VtgModelFile* model, void* pictureChain = nullptr);
  // With a motion player bound to the named motions of the chain.
  CTBg(VtgModelFile* model, int32_t ignored, CMPackage* chain, const char* const* motionNames);
  ~CTBg() override;

  static CTBg* WithMotion(VtgModelFile* model, CMPackage* chain, const char* const* motionNames) {
    return new CTBg(model, 0, chain, motionNames);
  }

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket* packet) override;

  void InitMembers();
  void SetLinkedObject(CTObj* object, int32_t index);
  // Scrolls layer 0 of the material by 0.0007 per call, wrapping at 0.
  void Move(const char* materialName);
  void SlideNodePair(const char* nameA, const char* nameB, float stepA, float stepB);
  void RotateNodeDegrees(const char* name, const char* axis, float degrees);
  void SetSwingDoors(uint8_t open);
  void SetSideDoors(uint8_t open);
  void SetDoorPanels(uint8_t open);
  void SetDeck(uint8_t open);
  void ApplyDoorFlag(int32_t slot, int32_t flag);
  void SyncDoorFlag(int32_t slot, int32_t flag);

  // The per-map init and move handlers, by map number (empty: none).
  static const Handler* const kInitHandlers;
  static const Handler* const kMoveHandlers;

  CTObj* linkedObjects[11] = {};
  float wheelAngle = 0;
  CTObj* linkedObject = nullptr;
  uint8_t linkedShown = 0;
  CTHitObj* hitSlots[4] = {};
  int16_t liftState = 0, liftTimer = 0;
  int16_t lift2State = 0, lift2Timer = 0;
  int32_t seHandles[6] = {};
  uint8_t litFlag = 0;
  uint8_t posedNodeFlag = 0;
  uint8_t handlerSwitch = 0;
  int32_t handlerMap = 0;
  float uvOffset[4] = {};
  int16_t variantIndex = 0;
  int32_t updateResult = 0;
  int32_t handlerPhase = 0;
  int32_t frameCounter = 0;
  int16_t doorState[3] = {};
  int16_t doorTimer[3] = {};
  uint8_t doorOpen[3] = {};
  int16_t gateState[15] = {};
  int16_t gateTimer[15] = {};
  CTObj* gimmickSlots[5] = {};
  CTObj* propSlots[5] = {};
  void* barrierEffect = nullptr;
  uint16_t moverState[11] = {};
  float moverSpeed[11] = {};
  uint8_t moversShown = 0;

  // Passage flags: hit slot 0 is off while the map's flag is set.
  void InitMap0();
  void MoveMap0();
  void InitMap7();
  void MoveMap7();
  void InitMap12();
  void MoveMap12();
  void InitMap14();
  void MoveMap14();
  void InitMap63();
  void MoveMap63();
  void InitMap81();
  void MoveMap81();
  // Gates that follow a flag.
  void MoveMap2();
  void MoveMap5();
  void MoveMap9();
  void MoveMap20();
  void InitMap32();
  void MoveMap32();
  // Timed gates: 61 slides once requested, then a defeat flag.
  void MoveMap1();
  void MoveMap3();
  void MoveMap8();
  void MoveMap24();
  // Doors that slow down, and map 23's doors that open and close.
  void MoveMap13();
  void MoveMap28();
  void MoveMap23();
  // Swing and side doors, and map 80's set piece.
  void InitMap17();
  void MoveMap17();
  void MoveMap80();
  // Shown nodes and decks.
  void InitMap16();
  void MoveMap16();
  void InitMap48();
  void MoveMap48();
  void InitMap25();
  void MoveMap25();
  void MoveMap21();
  // Lifts.
  void MoveMap26();
  void MoveMap36();
  // Doors turned about their axes.
  void MoveMap37();
  void MoveMap39();
  void RunTwinDoors(int32_t openA, int32_t requestA, int32_t closeA, int32_t openB, int32_t requestB, int32_t closeB);
  // Scrolling water.
  void MoveMap43();
  void MoveMap44();
  void InitMap46();
  void MoveMap46();
  void RunBarrier();
  void MoveMap49();
  // Drifting scenery.
  void InitMap61();
  void MoveMap61();
  // The wheel, its bobbing parts and the door.
  void MoveMap78();

 private:
  void SlowDoor(const char* nodeA, const char* nodeB, int32_t done, int32_t request, bool sound, int32_t defeat);
  // A door turned by degrees that opens on request and closes on its flag;
  // sign -1 turns the other way.
  void TurnDoor(int32_t slot, const char* node, const char* axis, float sign, int32_t open, int32_t request,
                int32_t close, int32_t steps, int32_t fastBelow, int32_t slowBelow, float snap);
  // The states of a door worked by event flags: 0 shut (found open when the
  // open flag is set, else opening on a request, which sets it), 1 opening,
  // 2 open (closing on its flag, which clears both), 3 closing; a swing takes
  // steps frames. turn(t, direction) moves it by frame t's part of the swing,
  // direction 1 opening and -1 closing. sounds: the door is heard moving.
  void CycleDoor(int32_t slot, int32_t open, int32_t request, int32_t close, int32_t steps, bool sounds,
                 const std::function<void()>& snapOpen, const std::function<void(int32_t, float)>& turn);
  void FollowGate(int32_t flag);
  void TimedGate(int32_t done, int32_t request, float snapA, float snapB, float stepA, float stepB, int32_t defeat);
  void DrawModel(VtgPacket* packet);
  void SetHitSlot(int32_t slot, bool on);
  void SetNodeShown(const char* name, bool shown);
};

}  // namespace field
