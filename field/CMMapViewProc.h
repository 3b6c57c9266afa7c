// The process manager's map view (process 16): a field without a host over a
// map data holder of the manager's map number, for looking at a map.
#pragma once

#include <cstdint>

#include "flow/CMProc.h"

class CMProcMngImp;

CMProc* MakeMapViewProc(CMProcMngImp& mng);
// The entry point the map view starts at (--map N,E); 0 by default.
void SetMapViewEntry(int32_t entry);
// Development (--facility TYPE,TOWN): at the view's first free-play step,
// open that town facility as the event command does and run it until it
// closes.
void SetMapViewFacility(int32_t type, int32_t town);
