// What the command menu and the save confirmation dialog ask of the
// subsystems above the toolkit: the menu manager's page groups and flags, the
// data menu's save-data states and the process manager's save image. The
// start-up binds every hook; before it, no group opens, no data menu exists
// and a save fails.
#pragma once

#include <cstdint>

class CMSaveImage;

struct CMMenuWindowLinks {
  // The menu manager.
  void (*requestGroup)(int32_t group) = nullptr;  // opens page group 1 to 8
  bool (*isGroupOpen)() = nullptr;
  bool (*testFlags)(uint32_t bits) = nullptr;
  void (*clearFlags)(uint32_t bits) = nullptr;

  // The data menu constructed last: false without one.
  bool (*hasDataMenu)() = nullptr;
  void (*enterSavingState)() = nullptr;
  // 0 still running, 1 saved, 2 failed, any other value: keep waiting.
  int32_t (*pollSaveData)() = nullptr;
  void (*enterAfterSaveState)() = nullptr;

  // The save image the cleared-game save goes through; null without one.
  CMSaveImage* (*saveImage)() = nullptr;
};

// Binds the links; a null hook keeps the unbound answer.
void BindMenuWindowLinks(const CMMenuWindowLinks& links);
// The bound links with every hook filled in.
const CMMenuWindowLinks& GetMenuWindowLinks();
