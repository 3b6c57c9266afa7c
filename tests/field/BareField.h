// A field of map 10 (no phase pack, no gimmicks) over the world-host
// stand-in, with a save block and player 1's head at the origin: the tests
// of the field's makers put into it what they need.
#pragma once

#include <gtest/gtest.h>

#include "tests/common/WorldHostStandIn.h"
#include "tests/field/FreshFieldTest.h"

class BareField : public FreshFieldTest {
 protected:
  void SetUp() override {
    FreshFieldTest::SetUp();
    WithSaveBlock();
    MakeField(10);
    host_.useField = false;
    host_.positions[0] = &player_;
    field::SetWorldHost(&host_);
  }
  void Release() override { field::SetWorldHost(nullptr); }
  field::CTWorldHostStandIn host_;
  VtgVector player_{0.0f, 0.0f, 0.0f, 1.0f};
};
