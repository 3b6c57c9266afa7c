// Option A of the options page shows and hides the field's navigation map at
// once.
#include <gtest/gtest.h>

#include "SystemMenuFixture.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "menu/CMOptionsPage.h"

namespace {

using menutest::SystemMenuTest;
using NaviMapOptionTest = SystemMenuTest;

TEST_F(NaviMapOptionTest, TogglingOptionAShowsAndHidesTheMapOfTheField) {
  GetSystemConfig()->SetOptionA(1);
  CMMapDataImp holder;
  holder.GetFieldPosition()->mapNo = 10;  // no phase pack, no gimmicks
  COFieldProcImp* field = field::CreateField(0, &holder);
  ASSERT_NE(field, nullptr);
  CMWindow* map = field->GetNaviMapWindow();
  ASSERT_NE(map, nullptr);
  map->SetVisible(true);
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    OpenEntry(3);
    Press(kPadRight);  // row 0 to its other choice
    Press(kPadConfirm);
    EXPECT_EQ(GetSystemConfig()->GetOptionA(), shown);
    EXPECT_EQ(map->IsVisible(), shown);
    CMMenuMng::Close();
  }
  delete field;
  GetSystemConfig()->SetOptionA(0);  // no field: nothing to show
}

}  // namespace
