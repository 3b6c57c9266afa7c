// Where the start-up binds the menus' links of the toolkit's windows.
#include "ui/CMMenuWindowLinks.h"

#include "core/FillHook.h"

namespace {

// Before the start-up binds the menus: no group opens, no flag is set, no
// data menu exists, a save fails, and there is no save image.
CMMenuWindowLinks Unbound() {
  CMMenuWindowLinks l;
  l.requestGroup = [](int32_t) {};
  l.isGroupOpen = [] { return false; };
  l.testFlags = [](uint32_t) { return false; };
  l.clearFlags = [](uint32_t) {};
  l.hasDataMenu = [] { return false; };
  l.enterSavingState = [] {};
  l.pollSaveData = [] { return int32_t{2}; };
  l.enterAfterSaveState = [] {};
  l.saveImage = []() -> CMSaveImage* { return nullptr; };
  return l;
}

CMMenuWindowLinks g_links = Unbound();

}  // namespace

void BindMenuWindowLinks(const CMMenuWindowLinks& b) {
  CMMenuWindowLinks l = b;
  const CMMenuWindowLinks u = Unbound();
  FillHook(l.requestGroup, u.requestGroup);
  FillHook(l.isGroupOpen, u.isGroupOpen);
  FillHook(l.testFlags, u.testFlags);
  FillHook(l.clearFlags, u.clearFlags);
  FillHook(l.hasDataMenu, u.hasDataMenu);
  FillHook(l.enterSavingState, u.enterSavingState);
  FillHook(l.pollSaveData, u.pollSaveData);
  FillHook(l.enterAfterSaveState, u.enterAfterSaveState);
  FillHook(l.saveImage, u.saveImage);
  g_links = l;
}

const CMMenuWindowLinks& GetMenuWindowLinks() { return g_links; }
