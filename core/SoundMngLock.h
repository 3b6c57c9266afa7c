// The one lock around the sound manager's lifetime and its music-fade state.
// The VBlank thread holds it while it checks for the manager and runs the fade
// step; the game thread holds it while it creates or destroys the manager and
// while it changes the fade fields.
#pragma once

#include <mutex>

std::mutex& GetSoundMngLock();
