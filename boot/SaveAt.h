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
// After the frame loop: says once what the options asked that did not
// happen (a save never made or cut off).
void FinishSaveOptions();
// A save or load the options asked failed or never happened; each said so
// in one line.
bool SaveOptionsFailed();
