// An object that is only a position: no alpha, scale, refresh mark, world
// matrix, motion or nodes. Over the object interface or one built on it.
#pragma once

#include <cstdint>

#include "iface/CTObj.h"
#include "vtg/VtgMath.h"

template <class Base>
struct PointObjOf : Base {
  VtgVector* GetPosition() override { return &at; }
  void SetAlpha(float) override {}
  void SetScale(float, float, float) override {}
  void SetRefreshMark(uint8_t) override {}
  VtgMatrix* GetWorldMatrix() override { return nullptr; }
  CTMotionPlayer* GetMotionPlayer() override { return nullptr; }
  void ShowNode(const char*) override {}
  void HideNode(const char*) override {}
  VtgVector at{0, 0, 0, 0};
};
