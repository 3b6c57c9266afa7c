// The relaunch request a script command makes and the game thread carries out.
#pragma once

// Quits the game so that the game thread re-executes into the browser module.
void RequestBrowserLaunch();
const char* GetRelaunchPath();  // empty when no relaunch is asked for
void ClearRelaunchRequest();
