// Sound handles: the calls the system and resource units make into the sound
// unit.
#pragma once

int wfzSndInit(const char* text);
void wfzSndTerm();
// Latches the game's requests and register changes since the last update.
void wfzSndUpdateBegin();
// Fades and each sound's handler for dt seconds.
void wfzSndUpdateHandlers(float dt);
// Derives each sound's status and finishes the sounds that ended.
void wfzSndUpdateStatus();
// Stops every sound, or those playing from one resource; release 0 stops at once.
void wfzSndStopAll(int release);
void wfzSndStopResource(int res, int release);
// The output mode changed: every sound's levels are worked out again.
void wfzSndRefreshLevels();
