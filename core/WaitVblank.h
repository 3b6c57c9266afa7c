// The vertical-blank wait that every blocking loop of the game uses.
#pragma once

// Waits for the next vertical blank; the calling thread's callbacks may run.
void WaitVblank();
