// The title world with the menu pages' double bound, for the menu processes'
// tests; the doubles start and end each test at their defaults.
#pragma once

#include "tests/flow/MenuPagesDouble.h"
#include "tests/flow/TitleFixture.h"

namespace titletest {

class MenuPagesWorld : public TitleWorld {
 protected:
  void SetUp() override {
    TitleWorld::SetUp();
    ResetMenuDoubles();
    BindMenuLinks(WithMenuPages({}));
  }
  void TearDown() override {
    ResetMenuDoubles();
    TitleWorld::TearDown();
  }
};

}  // namespace titletest
