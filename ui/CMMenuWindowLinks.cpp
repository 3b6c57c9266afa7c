// Where the start-up binds the menus' links of the toolkit's windows.
#include "ui/CMMenuWindowLinks.h"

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

template <typename T>
void Keep(T& hook, T bound) {
  if (bound) hook = bound;
}

}  // namespace

void BindMenuWindowLinks(const CMMenuWindowLinks& b) {
  CMMenuWindowLinks l = Unbound();
  Keep(l.requestGroup, b.requestGroup);
  Keep(l.isGroupOpen, b.isGroupOpen);
  Keep(l.testFlags, b.testFlags);
  Keep(l.clearFlags, b.clearFlags);
  Keep(l.hasDataMenu, b.hasDataMenu);
  Keep(l.enterSavingState, b.enterSavingState);
  Keep(l.pollSaveData, b.pollSaveData);
  Keep(l.enterAfterSaveState, b.enterAfterSaveState);
  Keep(l.saveImage, b.saveImage);
  g_links = l;
}

const CMMenuWindowLinks& GetMenuWindowLinks() { return g_links; }
