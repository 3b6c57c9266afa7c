// A test of one field made from a map holder: the power state and the field's
// globals start fresh, and the field goes, before what the test released with
// it and the save block it asked for, when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "actors/CTPartyChar.h"
#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "platform/Power.h"
#include "rules/CMSaveBlock.h"

class FreshFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_powerState.Reset();
    GetFieldGlobals() = FieldGlobals{};
  }
  void TearDown() override {
    delete field_;
    Release();
    if (saveBlock_) FreeSaveBlock();
    GetFieldGlobals() = FieldGlobals{};
    g_powerState.Reset();
  }
  // What the test hangs on the field, let go once the field is gone.
  virtual void Release() {}
  // A save block for the field to read, freed after Release.
  void WithSaveBlock() {
    CreateSaveBlock();
    saveBlock_ = true;
  }
  // The field of `map` from the holder as the test set it.
  COFieldProcImp* MakeField(uint16_t map, int32_t kind = 0) {
    holder_.GetFieldPosition()->mapNo = map;
    field_ = field::CreateField(kind, &holder_);
    return field_;
  }
  // The party member the field made, if any.
  actors::CTPartyChar* Companion() {
    for (ObjList::Node* n = field_->objectList.First(); n != field_->objectList.End(); n = n->next.get())
      if (auto* e = dynamic_cast<field::CTActorSlot*>(n->value.get()))
        if (auto* c = dynamic_cast<actors::CTPartyChar*>(e->actor)) return c;
    return nullptr;
  }
  CMMapDataImp holder_;
  COFieldProcImp* field_ = nullptr;

 private:
  bool saveBlock_ = false;
};
