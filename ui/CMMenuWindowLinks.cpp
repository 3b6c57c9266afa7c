// Where the start-up binds the menus' links of the toolkit's windows.
#include "ui/CMMenuWindowLinks.h"

#include "core/HookFallback.h"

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
  const CMMenuWindowLinks d = Unbound();
  KeepHookOrFallback(l.requestGroup, d.requestGroup);
  KeepHookOrFallback(l.isGroupOpen, d.isGroupOpen);
  KeepHookOrFallback(l.testFlags, d.testFlags);
  KeepHookOrFallback(l.clearFlags, d.clearFlags);
  KeepHookOrFallback(l.hasDataMenu, d.hasDataMenu);
  KeepHookOrFallback(l.enterSavingState, d.enterSavingState);
  KeepHookOrFallback(l.pollSaveData, d.pollSaveData);
  KeepHookOrFallback(l.enterAfterSaveState, d.enterAfterSaveState);
  KeepHookOrFallback(l.saveImage, d.saveImage);
  g_links = l;
}

const CMMenuWindowLinks& GetMenuWindowLinks() { return g_links; }
