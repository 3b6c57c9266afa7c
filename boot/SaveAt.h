// --save-answers, --save-at and --load-slot: the save screens' work driven
// from the command line, for headless runs and outside checks.
#pragma once

#include <cstdint>

// Sets up the scripted responder; once before the frame loop.
void StartSaveOptions();
// Each logic step before the frame runs.
void StepSaveOptions(uint32_t frame);
// A save the options started is still being written.
bool SaveOptionsBusy();
