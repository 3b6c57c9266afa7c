// STAND-IN (field): a bare model that keeps its position, matrices and motion
// player and records every call as text, for the event scene code's tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/CMCallLog.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CTObj.h"
#include "vtg/VtgMath.h"

class CTObjStandIn final : public CTObj {
 public:
  // motions: how many placeholder motions the motion player can play.
  explicit CTObjStandIn(const char* name = "", uint32_t motions = 0);

  VtgVector* GetPosition() override { return &position; }
  void SetAlpha(float a) override;
  void SetScale(float x, float y, float z) override;
  void SetRefreshMark(uint8_t mark) override;
  VtgMatrix* GetWorldMatrix() override { return &world; }
  CTMotionPlayer* GetMotionPlayer() override { return &motion; }
  void ShowNode(const char* name) override;
  void HideNode(const char* name) override;

  VtgVector position{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector scale{1.0f, 1.0f, 1.0f, 0.0f};
  float alpha = 1.0f;
  uint8_t refreshMark = 0;
  VtgMatrix world{};
  CTMotionPlayer motion;
  CMCallLog* log = nullptr;

 private:
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  std::string prefix_;
};
