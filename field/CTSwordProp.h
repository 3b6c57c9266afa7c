// The player's thrown sword after it struck: stuck in an actor, a boss or a
// seal, or bouncing off and tumbling down; the event sword scripts show on an
// actor; and the ring model around a character while an element beast is
// activated.
#pragma once

#include <cstdint>
#include <memory>

#include "field/CTObj.h"
#include "field/DiscOwner.h"
#include "field/PropTarget.h"
#include "field/WorldHost.h"
#include "particles/CTParticle.h"

class CMPictureList;

namespace field {

class CTSwordProp final : public CTObj {
 public:
  enum : int32_t { kPlaced = 0, kFalling = 1 };

  explicit CTSwordProp(VtgModelFile* model);
  ~CTSwordProp() override;

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket*) override {}

  // The props the thrown sword leaves where it struck (field/SwordStrike.cpp
  // sorts the strike), appended to the main list. Stuck: at the strike, in a
  // seal (its matrix), a boss's bone or an actor's body (scale 10 when its
  // record names a spine node); run once, turned to the flight's yaw, the
  // thrower told it stuck in the struck record, run again. Bouncing: 12.0
  // above the target, thrown back along the flight, tumbling; run once.
  static CTSwordProp* MakeStuck(VtgModelFile* model, CTDiscOwner* thrower, const VtgVector& at, float yaw,
                                const VtgMatrix* sealMatrix, CTPropTarget* target, int8_t bone, bool bodyScale,
                                CTHitObj* struck = nullptr);
  static CTSwordProp* MakeBouncing(VtgModelFile* model, CTDiscOwner* thrower, const VtgVector& targetAt,
                                   const VtgVector& drift, float yaw);
  // A seal's matrix is copied when the sword sticks: the seal frees it when it
  // shatters, and it never moves after the seal's first step.
  void AttachToMatrix(const VtgMatrix& sealMatrix);

  VtgVector anchor{};
  VtgVector fallVelocity{};
  bool hasAttachMatrix = false;
  VtgMatrix attachMatrix{};
  CTRef<CTPropTarget> attachTarget;
  bool hadTarget = false;  // set with attachTarget: a target that went ends the sword
  ParticleRef glowParticle;
  uint16_t timer = 180;
  int8_t bone = -1;
  uint8_t isEvent = 0;
  CTRef<CTDiscOwner> thrower;
  uint32_t traceId = 0;
  // The target as the sword's own adapter (the event sword's actor), kept
  // for the sword's life; attachTarget refers to it.
  std::unique_ptr<CTPropTarget> heldTarget;

 private:
  void Glow(float tipZ, float hiltZ, bool fromHilt);
  void Kill();
  int32_t End(bool clearStuck);
};

class CTActivationModel final : public CTObj {
 public:
  CTActivationModel(VtgModelFile* model, CMPictureList* pictures, CMPackage* chain);

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket*) override {}

  // The rings the level shows (node i = ring i).
  static bool RingShown(int32_t level, int32_t ring);

  const VtgVector* followPoint = nullptr;  // read while the owner lives
  int32_t kind = 0;
  float nodeAlpha[10] = {};
  uint8_t level = 0;
  CTRef<CTDiscOwner> activeOwner;
  uint32_t traceId = 0;
  // The owner as the rings' own adapter, kept for their life; activeOwner
  // refers to it. It answers state -1 once its actor has gone.
  std::unique_ptr<CTDiscOwner> heldOwner;
};

}  // namespace field
