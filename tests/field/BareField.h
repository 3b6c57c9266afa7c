// A field of map 10 (no phase pack, no gimmicks) over the world-host
// stand-in, with a save block and player 1's head at the origin: the tests
// of the field's makers put into it what they need.
#pragma once

#include <gtest/gtest.h>

#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "rules/CMSaveBlock.h"
#include "tests/common/WorldHostStandIn.h"

class BareField : public ::testing::Test {
 protected:
  void SetUp() override {
    g_powerState.Reset();
    GetFieldGlobals() = FieldGlobals{};
    CreateSaveBlock();
    holder_.GetFieldPosition()->mapNo = 10;
    field_ = field::CreateField(0, &holder_);
    host_.useField = false;
    host_.positions[0] = &player_;
    field::SetWorldHost(&host_);
  }
  void TearDown() override {
    delete field_;
    field_ = nullptr;
    field::SetWorldHost(nullptr);
    FreeSaveBlock();
    GetFieldGlobals() = FieldGlobals{};
    g_powerState.Reset();
  }
  CMMapDataImp holder_;
  COFieldProcImp* field_ = nullptr;
  field::CTWorldHostStandIn host_;
  VtgVector player_{0.0f, 0.0f, 0.0f, 1.0f};
};
