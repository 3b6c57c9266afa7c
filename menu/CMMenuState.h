// One place that resets the program-wide state of the menus, the HUD, the
// facilities and the ad-hoc layer (the manager, the page table, the notice,
// the exchange and the link), so that two runs in one program start alike.
#pragma once

using CMMenuResetFn = void (*)();

// Resets run in the order they were registered; registering one twice runs
// it once.
void RegisterMenuReset(CMMenuResetFn fn);
void ResetMenuState();
