// A page that owns its panel: the page's constructor makes it, and it goes
// with the page.
#pragma once

#include "menu/CMMenuPage.h"

template <class Panel>
class CMPanelPage : public CMMenuPage {
 public:
  ~CMPanelPage() override { delete panel; }

  Panel* panel = nullptr;
};
