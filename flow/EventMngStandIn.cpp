// STAND-IN (scripts): no event manager exists yet. The event system replaces
// this file.
#include "flow/CMEventMng.h"

CMEventMng* GetEventMng() { return nullptr; }
