// A bare model that keeps its position, matrices and motion player and
// records every call as text, for the event scene code's tests.
#pragma once

#include <cstdint>

#include "graphics/CTMotionPlayer.h"
#include "iface/CTObj.h"
#include "tests/common/PrefixedCallLog.h"
#include "vtg/VtgMath.h"

class CTObjStandIn final : public CTObj, public PrefixedCallLog {
 public:
  // motions: how many placeholder motions the motion player can play.
  explicit CTObjStandIn(const char* name = "", uint32_t motions = 0) : PrefixedCallLog(name) {
    VtgMath__MtxIdentity(&world);
    motion.AllocBuffers(nullptr, motions);
    VtgMath__MtxIdentity(&motion.worldMatrices[0]);
    // Play takes any non-null motion; nothing reads it here.
    static uint32_t placeholder = 0;
    for (uint32_t i = 0; i < motions; ++i) {
      motion.motions[i] = reinterpret_cast<VtgMotion*>(&placeholder);
      motion.lengths[i] = 30.0f;
    }
  }

  VtgVector* GetPosition() override { return &position; }
  void SetAlpha(float a) override {
    alpha = a;
    Log("SetAlpha(%g)", a);
  }
  void SetScale(float x, float y, float z) override {
    scale = {x, y, z, 0.0f};
    Log("SetScale(%g,%g,%g)", x, y, z);
  }
  void SetRefreshMark(uint8_t mark) override {
    refreshMark = mark;
    Log("SetRefreshMark(%d)", mark);
  }
  VtgMatrix* GetWorldMatrix() override { return &world; }
  CTMotionPlayer* GetMotionPlayer() override { return &motion; }
  void ShowNode(const char* name) override { Log("ShowNode(%s)", name); }
  void HideNode(const char* name) override { Log("HideNode(%s)", name); }

  VtgVector position{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector scale{1.0f, 1.0f, 1.0f, 0.0f};
  float alpha = 1.0f;
  uint8_t refreshMark = 0;
  VtgMatrix world{};
  CTMotionPlayer motion;
};
