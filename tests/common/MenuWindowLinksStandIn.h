// The menu manager, the data menu and the save image as the toolkit's menus
// see them, for the window tests: values a test sets, and the calls recorded,
// one entry each, in `log`. ResetMenuWindowStandIn binds them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/CMCallLog.h"
#include "ui/CMMenuWindowLinks.h"

struct MenuWindowStandIn {
  CMCallLog log;
  // A requested group reports itself open for `openChecks` IsOpen calls.
  int32_t openChecks = 2;
  int32_t openLeft = 0;
  uint32_t flags = 0;
  // The data menu exists; its polls answer `outcomes` in order, then
  // `outcome`.
  bool dataMenu = false;
  std::vector<int32_t> outcomes;
  int32_t outcome = 1;
  CMSaveImage* image = nullptr;
};
inline MenuWindowStandIn& GetMenuWindowStandIn() {
  static MenuWindowStandIn standIn;
  return standIn;
}

// The links over the stand-in's values.
inline CMMenuWindowLinks MenuWindowLinksStandIn() {
  CMMenuWindowLinks l;
  l.requestGroup = [](int32_t group) {
    MenuWindowStandIn& s = GetMenuWindowStandIn();
    s.log.Add("RequestGroup(%d)", group);
    s.openLeft = group != 0 ? s.openChecks : 0;
  };
  l.isGroupOpen = [] {
    MenuWindowStandIn& s = GetMenuWindowStandIn();
    return s.openLeft > 0 ? (--s.openLeft, true) : false;
  };
  l.testFlags = [](uint32_t bits) { return (GetMenuWindowStandIn().flags & bits) != 0; };
  l.clearFlags = [](uint32_t bits) {
    GetMenuWindowStandIn().log.Add("ClearFlags(%u)", bits);
    GetMenuWindowStandIn().flags &= ~bits;
  };
  l.hasDataMenu = [] { return GetMenuWindowStandIn().dataMenu; };
  l.enterSavingState = [] { GetMenuWindowStandIn().log.Add("EnterSavingState"); };
  l.pollSaveData = [] {
    MenuWindowStandIn& s = GetMenuWindowStandIn();
    if (s.outcomes.empty()) return s.outcome;
    const int32_t v = s.outcomes.front();
    s.outcomes.erase(s.outcomes.begin());
    return v;
  };
  l.enterAfterSaveState = [] { GetMenuWindowStandIn().log.Add("EnterAfterSaveState"); };
  l.saveImage = [] { return GetMenuWindowStandIn().image; };
  return l;
}

// Everything back to the defaults, the log emptied, the links bound.
inline void ResetMenuWindowStandIn() {
  GetMenuWindowStandIn() = MenuWindowStandIn();
  BindMenuWindowLinks(MenuWindowLinksStandIn());
}
