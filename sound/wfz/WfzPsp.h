// The platform back end's services that every unit uses: the library lock and
// the calling thread's id. The synthesiser, decoders and output threads join
// this unit with the host audio.
#pragma once

#include <cstdint>

int wfzPspInit(const char* text);
void wfzPspTerm();
void wfzPspUpdate();
// Waits until every ATRAC3 decode slot is idle.
void wfzPspWaitIdle();

// The library lock guards every record the game shares with the back end's
// threads. It is not re-entrant: a debug build stops on a second lock from the
// same thread, so a missed unlocked form shows at once.
void wfzPspLock();
void wfzPspUnlock();
int32_t wfzPspGetThreadId();
