// The game's vertical-blank wait over the host clock.
#include "core/WaitVblank.h"

#include "platform/Time.h"

void WaitVblank() { hosttime::WaitVblankCB(); }
