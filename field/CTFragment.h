// A piece of a broken object or of an enemy's equipment: a small model on a
// rigid box of eight corners kept in shape by 22 distance constraints, that
// flies, tumbles, bounces on the ground and off walls, rests and fades.
#pragma once

#include <cstdint>

#include "field/CTObj.h"
#include "field/ObjList.h"

class CMPictureList;

namespace field {

struct FragmentBox {
  static constexpr int32_t kCorners = 8, kConstraints = 22;
  static constexpr uint32_t kQueryMask = 0x74F04000u;

  VtgVector corners[kCorners];
  VtgVector cornerVelocity[kCorners];
  VtgVector previous[kCorners];
  float restLength[kConstraints];
  uint8_t grounded[kCorners];
  uint32_t noGround;
  VtgVector halfSize;  // w: the floor height given at set-up
  VtgVector centre;
  VtgVector centreMotion;
  float axisX[3], axisY[3], axisZ[3];
  HitObjList* registry;  // null: the flat floor floorY only
  int32_t active;        // 0: asleep
  VtgMatrix* targetMatrix;
  float floorY;
  float radius;
  uint8_t touched;

  // From a matrix and a half size with the floor height in w.
  void SetUp(VtgMatrix* m, const VtgVector& half);
  // One step; the centre's displacement, -1.0 while asleep.
  float Step();
  // The ground and wall queries made so far by every box (for tests).
  static uint32_t& GroundQueries();
  static uint32_t& WallQueries();
};

// One piece of a breakable object's fragment table (48 bytes).
struct FragmentPlacement {
  VtgVector local;   // x, y, z, 1 in the object's model space
  VtgVector half;    // the box's half size, w 0
  VtgVector offset;  // the model's offset from the box centre, w 0
};
static_assert(sizeof(FragmentPlacement) == 48);

class CTFragment final : public CTObj {
 public:
  CTFragment(VtgModelFile* model, CMPictureList* pictures, void* owner, float scale);

  // Thrown off by an enemy: the half size from the size table entry stepCount.
  void Launch(float scale, float floorY);
  // A breakable object struck by a blow, and one that breaks by itself.
  void LaunchPlaced(const FragmentPlacement& placement, float floorY);
  void DropPlaced(const FragmentPlacement& placement, float floorY);
  float Physics() { return box.Step(); }

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket* packet) override;

  VtgVector launchVelocity{};
  float modelOffset[3] = {};
  uint8_t life = 30;
  uint8_t restSteps = 0;
  uint8_t stepCount = 0;
  uint8_t startDelay = 3;
  uint8_t keepTimer = 127;
  uint8_t splashed = 0;
  uint8_t opaqueFade = 0;
  uint8_t quickFade = 0;
  FragmentBox box{};
  uint32_t traceId = 0;

 private:
  void Draw(VtgPacket* packet);
  void Placed(const FragmentPlacement& placement, float floorY, float all, float one, bool scaleLaunch);
};

}  // namespace field
