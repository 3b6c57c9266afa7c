// A test of one field made from a map holder: the power state and the field's
// globals start fresh, and the field goes, before what the test released with
// it, when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "platform/Power.h"

class FreshFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_powerState.Reset();
    GetFieldGlobals() = FieldGlobals{};
  }
  void TearDown() override {
    delete field_;
    Release();
    GetFieldGlobals() = FieldGlobals{};
    g_powerState.Reset();
  }
  // What the test hangs on the field, let go once the field is gone.
  virtual void Release() {}
  CMMapDataImp holder_;
  COFieldProcImp* field_ = nullptr;
};
