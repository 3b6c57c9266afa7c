// The hero shown in a window of a menu screen: it plays lists of technique
// ids one after another on an endless floor under its own camera, in a
// viewport that opens and closes. It lives outside the field's lists: the
// menu page owns it, steps it with Update and draws it.
#pragma once

#include <cstdint>

#include "actors/CTValObj.h"
#include "vtg/VtgState.h"

class CMPackage;
struct VtgCameraDesc;
struct VtgContext;

namespace actors {

enum : int32_t {
  kMenuSetup = 100,
  kMenuIdle = 101,
  kMenuList = 102,
};

inline constexpr uint32_t kMenuModelFlags = uint32_t(AF_PLAYER) | uint32_t(AF_MENU_MODEL) | uint32_t(AF_NO_CULL);
inline constexpr int32_t kMenuIdleMotion = 17;
inline constexpr int32_t kMenuTechniqueBase = 90;
inline constexpr int32_t kMenuListLength = 10;
// Positions wrap by this much, so the model never walks off the floor.
inline constexpr float kMenuWrap = 4000.0f;

class CTMenuModel : public CTValObj {
 public:
  // The model of the name from chain, playing the motions of player's motion
  // player (null: player 1's; none: only its own one).
  CTMenuModel(const char* modelName, const char* prefix, CMPackage* chain, CTValObj* player = nullptr);
  ~CTMenuModel() override;

  int32_t Think(ActorRecord&) override { return 0; }
  void RunClassState(ActorRecord& r) override;
  // list: technique ids, -1 ends it; kept by address. An empty list returns to idle.
  void PlayMotionList(const int32_t* list);
  void RestoreHandShapes();
  // The window's step of a frame; false once it is hidden (nothing to draw).
  bool StepWindow();
  // The camera's focus step and the eye and look point it gives.
  void StepCamera(VtgVector* eye, VtgVector* look);
  // The window's camera record: its frustum follows the window's size.
  void FillCamera(VtgCameraDesc* out) const;
  // Where floor tile (i 0..8, j 0..7) lies: the floor follows the model in whole tiles.
  void FloorTile(int32_t i, int32_t j, float* x, float* z) const;
  // The window's step, then the model upright without the field's lights;
  // the packet and its camera are the caller's.
  void DrawInWindow(VtgPacket* packet);
  // The window in a packet of its own at sortKey: alpha fill, the menu
  // light, the window's camera, the floor, the model with its trail and
  // sword, the particles under this camera and the discs it keeps.
  void Draw(VtgContext* context, float sortKey);
  // The endless floor: the field's "grid" picture on the tiles around the model.
  void DrawFloor(VtgPacket* packet);
  // The model upright in the menu light, its sword trail and its sword on
  // the sword node.
  void DrawFigure(VtgPacket* packet);

  void StateMenuSetup(ActorRecord& r);
  void StateMotionList(ActorRecord& r);
  // Shifts the position and everything that follows it by (dx, dz).
  void Shift(float dx, float dz);

  VtgVector focus{0, 0, 0, 0};
  float screenOffset[2] = {-12.0f, -8.0f};
  float viewRect[4] = {292.0f, 132.0f, 480.0f, 132.0f};  // x0, y0, x1, y1
  uint8_t shown = 0;
  const int32_t* motionList = nullptr;
  int32_t motionListLength = kMenuListLength;
  int32_t stateStep = 0;
  uint8_t savedLeftHandShape = 0, savedRightHandShape = 0;
  VtgVector listener{0, 0, 0, 0};  // where the sound listener is put while a list plays
  // The slash discs thrown during a list: an object list of the field's
  // (actors/CTDiscWorld.h), stepped and drawn by Draw.
  void* menuObjects = nullptr;
  // The menu light: one directional light over a half ambient.
  VtgDirLight menuLight{{-1.0f, -1.2f, -0.7f, 0.0f}, {0.8f, 0.8f, 0.8f, 1.0f}};

 private:
  // Entry i of the list, or -1 at or past the length or past its end.
  int32_t Entry(int32_t i) const;
  void ToIdle(ActorRecord& r);
  void PutListener();
  CTValObj* swordSource_ = nullptr;  // the player whose sword the setup copies
};

}  // namespace actors
