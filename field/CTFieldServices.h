// The field's small services: the map-exit test, the direct camera (bosses
// and versus play), the orbit camera of the viewers, the view matrix and the
// listener's direction, map attacks, the ground query, wall planes and the
// effect slots. The field process owns one and answers its host's questions.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CTHitObj;
struct CTHitResult;

// What the services ask of the field, its map data holder and player 1.
class CTFieldHost {
 public:
  virtual ~CTFieldHost() = default;
  // Holder flag bit 5: a versus match.
  virtual bool IsVersus() = 0;
  virtual bool IsLinkHost() = 0;
  // Player 1 (its position, hit sphere, death, state word and input lock) and player 2's position.
  virtual const VtgVector* PlayerPosition() = 0;
  virtual const VtgVector* Player2Position() = 0;
  virtual CTHitObj* PlayerHitSphere() = 0;
  virtual bool IsPlayerDead() = 0;
  virtual int32_t PlayerState() = 0;
  virtual uint8_t GetPlayerInputLock() = 0;
  virtual void SetPlayerInputLock(uint8_t lock) = 0;
  // The entry points of the field's map, in index order.
  virtual int32_t EntryPointCount() = 0;
  virtual VtgVector EntryPoint(int32_t i) = 0;
  // The pad's move vector (x, 0, z).
  virtual VtgVector PadMoveVector() = 0;
  // Main-map part 0, whose status is the map's: the owner of map attacks.
  virtual void* MapPart() = 0;
  virtual void SetMapAttack(int32_t attackKind, int32_t attackId) = 0;
};

// The direct camera's state, one for the program: it outlives fields and
// each field's first step resets it.
struct DirectCameraState {
  VtgVector pointA{0.0f, 0.0f, 0.0f, 0.0f};
  VtgVector pointB{0.0f, 0.0f, 0.0f, 0.0f};
  float distance = 8.0f;
  float targetYaw = 2.27f;
  float yaw = 2.27f;
  float targetHeight = 1.5f;
  float height = 1.5f;
  float lift = 13.0f;
  // The look-at point of the last step (the eye is set back from it).
  VtgVector lookAt{0.0f, 0.0f, 0.0f, 0.0f};
};
DirectCameraState& GetDirectCameraState();
struct OrbitCameraState {
  int32_t pitch = 0;  // whole degrees
  int32_t yaw = 0;
};
OrbitCameraState& GetOrbitCameraState();
uint8_t& ListenerHold();
// Null when guest RAM had no room for it.
const VtgMatrix* MapAttackMatrix();

// Player 1's input lock through the current field's host; 0 with none.
uint8_t FieldGetPlayerInputLock();

inline constexpr int32_t kPlayerStanding = 103;
inline constexpr int32_t kPlayerRunning = 105;

class CTFieldServices {
 public:
  // Publishes itself as the field FieldGetPlayerInputLock asks.
  explicit CTFieldServices(CTFieldHost* host);
  ~CTFieldServices();
  CTFieldServices(const CTFieldServices&) = delete;
  CTFieldServices& operator=(const CTFieldServices&) = delete;

  int32_t TestMapExit();
  void StepDirectCamera(const VtgVector& target, float rate);
  VtgVector OrbitCamera(const VtgVector& target, uint8_t useButtons, uint8_t fast, float lift, float back,
                        float distance);
  void UpdateViewAndListener();
  void SetPlayerInputLock(int32_t lock) { host_->SetPlayerInputLock(uint8_t(lock)); }
  int32_t ProbeCollision(const VtgVector& centre, int32_t specialSlot, int32_t hitKind);
  CTHitObj* MapAttackAt(const VtgVector& centre, int32_t hitKind, int32_t attackKind, int32_t attackId, float radius);
  int32_t GroundQuery(uint32_t mask, const VtgVector* point, CTHitResult* result);
  CTHitObj* AddWallPlane(const VtgVector& point, const VtgVector& normal, int32_t releaseFlag);
  int32_t AddEffectSlot(void* object);
  int32_t RemoveEffectSlot(void* object);
  void EmptyHookA() {}
  void EmptyHookB() {}
  void EmptyHookC() {}

  CTFieldHost* host() { return host_; }

  int32_t exitIndex = 0;
  VtgVector eye{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector viewDirection{0.0f, 0.0f, 1.0f, 0.0f};
  VtgVector upVector{0.0f, 1.0f, 0.0f, 0.0f};
  VtgMatrix viewMatrix{};
  float listenerYaw = 0.0f;
  uint8_t paused = 0;
  int32_t directCameraReset = 1;
  void* effectSlots[4] = {};

 private:
  CTFieldHost* host_;
};
