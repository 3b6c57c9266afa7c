// What drives and watches a run from outside: the --pad-script player and
// the adhoc trace topic, stepped once a frame on the game thread.
#pragma once

#include <string>

struct Options;

namespace devdrive {

// Reads the --pad-script file; false with the message printed.
bool LoadPadScript(const Options& options);
// After the link's frame, before the pad read: this step's buttons into the
// controller.
void StepPadScript();
// After the frame: one adhoc trace line per change.
void TraceAdhoc();
// A probe of the game's state as the script reads it; empty when unknown.
std::string Probe(const std::string& name);

}  // namespace devdrive
